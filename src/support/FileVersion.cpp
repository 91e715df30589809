#include "FileVersion.h"

#include <string>

String VersionText(std::uint32_t fileVersionMS, std::uint32_t fileVersionLS) {
  return DecimalText(fileVersionMS >> 16) + L"." + DecimalText(fileVersionMS & 0xFFFFu) + L"." +
         DecimalText(fileVersionLS >> 16) + L"." + DecimalText(fileVersionLS & 0xFFFFu);
}
