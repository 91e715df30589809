/*
 * Provides UTF-8 to wide conversion and back, written for both 2-byte and 4-byte wchar_t; on
 * 2-byte wchar_t, surrogate pairs carry code points above U+FFFF. It also holds ASCII-only case
 * mapping, "%s" formatting and trimming of control characters and blanks.
 */
#include "Strings.h"

#include <cstdint>

namespace {

// Example on 2-byte wchar_t: U+1F600 minus 0x10000 is 0xF600. The high half is 0xD800+0x3D=0xD83D
// and the low half is 0xDC00+0x200=0xDE00.
void AppendCodePoint(String& out, char32_t cp) {
  if constexpr (sizeof(wchar_t) == 2) {
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
      return;
    }
  }
  out.push_back(static_cast<wchar_t>(cp));
}

}  // namespace

String Utf8ToWide(std::string_view in) {
  String out;
  out.reserve(in.size());
  std::size_t i = 0;
  while (i < in.size()) {
    const auto b0 = static_cast<unsigned char>(in[i]);
    std::size_t extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    // The lead byte sets how many continuation bytes follow and the smallest code point that
    // length may encode. A stray continuation byte, or a lead byte of 0xF8 or above, becomes
    // U+FFFD.
    if (b0 < 0x80) { cp = b0; }
    else if ((b0 & 0xE0) == 0xC0) { cp = b0 & 0x1F; extra = 1; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { cp = b0 & 0x0F; extra = 2; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { cp = b0 & 0x07; extra = 3; min = 0x10000; }
    else { AppendCodePoint(out, 0xFFFD); ++i; continue; }
    // The last continuation byte sits at i+extra, so that index must lie inside the input.
    bool ok = i + extra < in.size();  // enough bytes left
    for (std::size_t k = 1; ok && k <= extra; ++k) {
      const auto b = static_cast<unsigned char>(in[i + k]);
      if ((b & 0xC0) != 0x80) { ok = false; break; }
      cp = (cp << 6) | (b & 0x3F);
    }
    // This rejects overlong forms (C0 80 decodes to 0, below 0x80), values above U+10FFFF, and
    // surrogates. Only one byte is skipped, so the bytes after it are decoded again as fresh
    // leads.
    if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      AppendCodePoint(out, 0xFFFD);
      ++i;
      continue;
    }
    AppendCodePoint(out, cp);
    i += extra + 1;
  }
  return out;
}

std::string WideToUtf8(std::wstring_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    // The unsigned cast keeps a negative wchar_t from sign-extending into a huge code point.
    char32_t cp = static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(in[i]));
    if constexpr (sizeof(wchar_t) == 2) {
      // A high surrogate joins the following low one. An unpaired surrogate falls through and
      // becomes U+FFFD below.
      if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < in.size()) {
        const char32_t lo = static_cast<char32_t>(static_cast<std::uint16_t>(in[i + 1]));
        if (lo >= 0xDC00 && lo <= 0xDFFF) {
          cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          ++i;
        }
      }
    }
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    // Example: U+00E9 is below 0x800, so it gives 0xC0|3=0xC3 and 0x80|0x29=0xA9.
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

String AsciiUpperCase(std::wstring_view s) {
  String out(s);
  for (auto& c : out)
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  return out;
}

String AsciiLowerCase(std::wstring_view s) {
  String out(s);
  for (auto& c : out)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return out;
}

// A "%s" with no argument left writes nothing. Other sequences such as "%d", and a "%" at the very
// end, are copied unchanged.
String FormatText(std::wstring_view fmt, std::initializer_list<std::wstring_view> args) {
  String out;
  auto next = args.begin();
  for (std::size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] == L'%' && i + 1 < fmt.size()) {
      if (fmt[i + 1] == L's') {
        if (next != args.end()) out.append(*next++);
        ++i;
        continue;
      }
      if (fmt[i + 1] == L'%') {
        out.push_back(L'%');
        ++i;
        continue;
      }
    }
    out.push_back(fmt[i]);
  }
  return out;
}

// Codes up to 0x20 cover NUL, tab, CR, LF and space. A string made only of these comes back empty.
String TrimControlAndBlank(std::wstring_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<std::uint32_t>(s[b]) <= 0x20) ++b;
  while (e > b && static_cast<std::uint32_t>(s[e - 1]) <= 0x20) --e;
  return String(s.substr(b, e - b));
}
