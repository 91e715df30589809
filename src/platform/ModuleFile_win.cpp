#include "ModuleFile.h"

#include <windows.h>

#include <cwchar>

std::optional<String> QueryModuleFileName() {
  wchar_t buffer[256];
  const DWORD length = ::GetModuleFileNameW(nullptr, buffer, 256);
  if (length == 0) return std::nullopt;
  // Older systems leave a cut name without its terminating null.
  return String(buffer, ::wcsnlen(buffer, 256));
}
