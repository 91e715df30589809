#include "CompanionOutput.h"

#include <windows.h>

namespace {

// Writes to one standard handle: WriteConsoleW for a console, UTF-8 bytes
// otherwise. Line ends become CR LF in both, as Windows programs write them.
void WriteTo(DWORD which, const String& text) {
  HANDLE handle = ::GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  String crlf;
  crlf.reserve(text.size());
  for (const wchar_t c : text) {
    if (c == L'\n') crlf += L'\r';
    crlf += c;
  }
  DWORD mode = 0;
  if (::GetConsoleMode(handle, &mode)) {
    DWORD written = 0;
    ::WriteConsoleW(handle, crlf.data(), static_cast<DWORD>(crlf.size()), &written, nullptr);
    return;
  }
  const std::string bytes = WideToUtf8(crlf);
  DWORD written = 0;
  ::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

class ConsoleOutput : public ICompanionOutput {
 public:
  void Out(const String& text) override { WriteTo(STD_OUTPUT_HANDLE, text); }
  void Err(const String& text) override { WriteTo(STD_ERROR_HANDLE, text); }
};

}  // namespace

ICompanionOutput& ProcessOutput() {
  static ConsoleOutput output;
  return output;
}
