#include "SystemFunctions.h"

#include <string>

namespace {

// LoadLibraryExW limited to the system folder. Windows 7 without the update
// that brought the LOAD_LIBRARY_SEARCH flags rejects the flag as an invalid
// parameter; there the DLL is loaded by its full path in the system folder.
HMODULE LoadFromSystemFolder(const wchar_t* name) noexcept {
  HMODULE module = ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module != nullptr || ::GetLastError() != ERROR_INVALID_PARAMETER) return module;
  wchar_t folder[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  try {
    const std::wstring path = std::wstring(folder, length) + L"\\" + name;
    return ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

const wchar_t* SystemDllName(SystemDll dll) noexcept {
  switch (dll) {
#define LUMIVAR_SYSTEM_DLL_NAME(name) \
  case SystemDll::name:               \
    return L"" #name ".dll";
    LUMIVAR_SYSTEM_DLLS(LUMIVAR_SYSTEM_DLL_NAME)
#undef LUMIVAR_SYSTEM_DLL_NAME
  }
  return L"";
}

HMODULE SystemModule(SystemDll dll) noexcept {
  switch (dll) {
#define LUMIVAR_SYSTEM_DLL_MODULE(name)                                          \
  case SystemDll::name: {                                                        \
    static const HMODULE module = LoadFromSystemFolder(SystemDllName(dll));      \
    return module;                                                               \
  }
    LUMIVAR_SYSTEM_DLLS(LUMIVAR_SYSTEM_DLL_MODULE)
#undef LUMIVAR_SYSTEM_DLL_MODULE
  }
  return nullptr;
}

void* SystemFunctionAddress(SystemDll dll, const char* name) noexcept {
  const HMODULE module = SystemModule(dll);
  // A null module would make GetProcAddress search the program itself.
  if (module == nullptr) return nullptr;
  return reinterpret_cast<void*>(::GetProcAddress(module, name));
}

bool RestrictDllSearchToSystemFolder() noexcept {
  if (const auto setDefault = SystemFunctions::SetDefaultDllDirectories())
    if (setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return true;
  ::SetDllDirectoryW(L"");
  return false;
}
