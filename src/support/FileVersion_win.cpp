#include <windows.h>

#include <cstring>
#include <vector>

#include "FileVersion.h"

String ApplicationEx::GetFileVersion(const String& fileName) {
  // The name goes through a fixed 256-unit buffer; a longer one cannot be
  // passed on whole, so it has no version rather than a cut-off name's.
  if (fileName.size() > kMaxVersionFileName) return String();
  wchar_t name[kMaxVersionFileName + 1] = {};
  std::memcpy(name, fileName.c_str(), fileName.size() * sizeof(wchar_t));

  // The size is kept in 16 bits: a block size whose low 16 bits are zero
  // counts as no version information, a larger one is read cut short.
  DWORD ignored = 0;
  const std::uint16_t size = static_cast<std::uint16_t>(::GetFileVersionInfoSizeW(name, &ignored));
  if (size == 0) return String();

  try {
    std::vector<std::uint8_t> block(size);
    // A block that cannot be read holds nothing defined: no version.
    if (!::GetFileVersionInfoW(name, 0, size, block.data())) return String();
    void* value = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(block.data(), L"\\", &value, &length) || value == nullptr ||
        length < sizeof(VS_FIXEDFILEINFO)) {
      return String();
    }
    VS_FIXEDFILEINFO info;
    std::memcpy(&info, value, sizeof info);
    return VersionText(info.dwFileVersionMS, info.dwFileVersionLS);
  } catch (...) {
    return L"-1";
  }
}
