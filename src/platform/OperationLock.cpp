#include "OperationLock.h"

#include <cstdint>

String OperationLockName(const String& realRootPath) {
  // FNV-1a, 64 bits, over the folded path's characters without trailing
  // delimiters, so "C:\IDE" and "c:\ide\" name one lock.
  String folded = AsciiUpperCase(realRootPath);
  while (folded.size() > 1 && (folded.back() == L'\\' || folded.back() == L'/')) folded.pop_back();
  std::uint64_t hash = 14695981039346656037ull;
  for (const wchar_t c : folded) {
    auto unit = static_cast<std::uint32_t>(c);
    for (int byte = 0; byte < 4; ++byte, unit >>= 8) {
      hash ^= unit & 0xFFu;
      hash *= 1099511628211ull;
    }
  }
  static const wchar_t digits[] = L"0123456789abcdef";
  String name = L"Global\\Lumivar-operation-";
  for (int shift = 60; shift >= 0; shift -= 4) name += digits[(hash >> shift) & 0xFu];
  return name;
}
