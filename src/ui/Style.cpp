// Style texts: parsing, the system-colour default, the style in use.
#include "Style.h"

#include <cstring>

namespace {

String StyleError(int line, const String& what) {
  // Messages carry the 1-based line number in the style text.
  return L"Style line " + DecimalText(line) + L": " + what;
}

int HexDigit(wchar_t c) {
  // Returns -1 for any character that is not a hex digit, in either case.
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// Each key names a TStyle field through a pointer to member, so Parse can set fields straight from
// the tables.
struct ColorKey {
  const wchar_t* key;
  COLORREF TStyle::*field;
};
struct MetricKey {
  const wchar_t* key;
  int TStyle::*field;
};

const ColorKey kColors[] = {
    {L"Window", &TStyle::Window},
    {L"WindowText", &TStyle::WindowText},
    {L"Accent", &TStyle::Accent},
    {L"AccentHot", &TStyle::AccentHot},
    {L"AccentPressed", &TStyle::AccentPressed},
    {L"AccentText", &TStyle::AccentText},
    {L"DisabledFace", &TStyle::DisabledFace},
    {L"DisabledText", &TStyle::DisabledText},
    {L"Border", &TStyle::Border},
    {L"EditFace", &TStyle::EditFace},
    {L"EditText", &TStyle::EditText},
    {L"StatusFace", &TStyle::StatusFace},
    {L"StatusText", &TStyle::StatusText},
    {L"ProgressTrack", &TStyle::ProgressTrack},
};
const MetricKey kMetrics[] = {
    {L"ButtonBorderWidth", &TStyle::ButtonBorderWidth},
    {L"FocusInset", &TStyle::FocusInset},
};

// Callback for EnumResourceNamesW. param is the vector of names, and integer resource IDs are
// stored as "#" followed by the decimal ID.
BOOL CALLBACK CollectName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) {
  auto* names = reinterpret_cast<std::vector<String>*>(param);
  try {
    if (IS_INTRESOURCE(name)) names->push_back(L"#" + DecimalText(reinterpret_cast<ULONG_PTR>(name)));
    else names->push_back(name);
  } catch (...) {
    return FALSE;  // never unwind through the system's enumeration
  }
  return TRUE;
}

}  // namespace

TStyle TStyle::Default() {
  // Built from system colours. Parse starts from this, so any key a style text leaves out keeps
  // its system colour.
  TStyle s;
  s.Window = GetSysColor(COLOR_BTNFACE);
  s.WindowText = GetSysColor(COLOR_WINDOWTEXT);
  s.Accent = GetSysColor(COLOR_HIGHLIGHT);
  s.AccentHot = GetSysColor(COLOR_HIGHLIGHT);
  s.AccentPressed = GetSysColor(COLOR_HIGHLIGHT);
  s.AccentText = GetSysColor(COLOR_HIGHLIGHTTEXT);
  s.DisabledFace = GetSysColor(COLOR_BTNFACE);
  s.DisabledText = GetSysColor(COLOR_GRAYTEXT);
  s.Border = GetSysColor(COLOR_BTNSHADOW);
  s.EditFace = GetSysColor(COLOR_BTNFACE);  // a read-only edit shows the face colour
  s.EditText = GetSysColor(COLOR_WINDOWTEXT);
  s.StatusFace = GetSysColor(COLOR_BTNFACE);
  s.StatusText = GetSysColor(COLOR_BTNTEXT);
  s.ProgressTrack = GetSysColor(COLOR_BTNFACE);
  s.ButtonBorderWidth = 1;
  s.FocusInset = 3;
  return s;
}

TStyle TStyle::Parse(std::string_view utf8Text) {
  TStyle s = Default();
  bool named = false;
  // A leading UTF-8 byte-order mark is dropped before conversion.
  if (utf8Text.substr(0, 3) == "\xEF\xBB\xBF") utf8Text.remove_prefix(3);
  const String text = Utf8ToWide(utf8Text);
  size_t pos = 0;
  int lineNo = 0;
  // Using <= processes a final line that has no newline. A text that ends with a newline yields
  // one last empty line, which is skipped.
  while (pos <= text.size()) {
    size_t end = text.find(L'\n', pos);
    if (end == String::npos) end = text.size();
    // Trimming also removes the CR of CRLF line ends.
    String line = TrimControlAndBlank(std::wstring_view(text).substr(pos, end - pos));
    pos = end + 1;
    ++lineNo;
    // Blank lines and # comments are skipped but still counted, so error line numbers match the
    // text.
    if (line.empty() || line[0] == L'#') continue;
    // Only the first '=' splits the line, so a value may itself contain '='.
    size_t eq = line.find(L'=');
    if (eq == String::npos) throw EStyleError(StyleError(lineNo, L"'=' expected"));
    const String key = TrimControlAndBlank(std::wstring_view(line).substr(0, eq));
    const String value = TrimControlAndBlank(std::wstring_view(line).substr(eq + 1));
    if (key == L"Name" || key == L"FontName") {
      if (value.empty()) throw EStyleError(StyleError(lineNo, key + L" is empty"));
      (key == L"Name" ? s.Name : s.FontName) = value;
      named = named || key == L"Name";
      continue;
    }
    bool known = false;
    for (const auto& c : kColors) {
      if (key != c.key) continue;
      known = true;
      // Colours must be exactly #RRGGBB, with hex digits in either case. For example, #0A10FF
      // becomes RGB(10, 16, 255).
      if (value.size() != 7 || value[0] != L'#') throw EStyleError(StyleError(lineNo, L"colour #RRGGBB expected for " + key));
      int d[6];
      for (int i = 0; i < 6; ++i)
        if ((d[i] = HexDigit(value[static_cast<size_t>(i) + 1])) < 0)
          throw EStyleError(StyleError(lineNo, L"colour #RRGGBB expected for " + key));
      s.*c.field = RGB(d[0] * 16 + d[1], d[2] * 16 + d[3], d[4] * 16 + d[5]);
    }
    for (const auto& m : kMetrics) {
      if (key != m.key) continue;
      known = true;
      // Metrics are decimal 0 to 999, at most three digits, so std::stoi cannot overflow.
      if (value.empty() || value.size() > 3 || value.find_first_not_of(L"0123456789") != String::npos)
        throw EStyleError(StyleError(lineNo, L"number 0-999 expected for " + key));
      s.*m.field = std::stoi(value);
    }
    if (!known) throw EStyleError(StyleError(lineNo, L"unknown key '" + key + L"'"));
  }
  // Name is required, while FontName is optional.
  if (!named) throw EStyleError(L"Style text without Name");
  return s;
}

std::vector<String> StyleResourceNames(HMODULE module) {
  std::vector<String> names;
  // Returns whatever names the callback collected before the enumeration stopped.
  EnumResourceNamesW(module, L"VCLSTYLE", CollectName, reinterpret_cast<LONG_PTR>(&names));
  return names;
}
