#include "FileVersion.h"

#include <string>

String VersionText(std::uint32_t fileVersionMS, std::uint32_t fileVersionLS) {
  return std::to_wstring(fileVersionMS >> 16) + L"." + std::to_wstring(fileVersionMS & 0xFFFFu) + L"." +
         std::to_wstring(fileVersionLS >> 16) + L"." + std::to_wstring(fileVersionLS & 0xFFFFu);
}
