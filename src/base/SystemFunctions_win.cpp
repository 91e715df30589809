#include "SystemFunctions.h"

#include <cstddef>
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

const wchar_t* const kSystemDllNames[] = {
#define LUMIVAR_SYSTEM_DLL_NAME(name) L"" #name ".dll",
    LUMIVAR_SYSTEM_DLLS(LUMIVAR_SYSTEM_DLL_NAME)
#undef LUMIVAR_SYSTEM_DLL_NAME
};
constexpr std::size_t kSystemDllCount = sizeof(kSystemDllNames) / sizeof(kSystemDllNames[0]);

}  // namespace

const wchar_t* SystemDllName(SystemDll dll) noexcept {
  const auto index = static_cast<std::size_t>(dll);
  return index < kSystemDllCount ? kSystemDllNames[index] : L"";
}

HMODULE SystemModule(SystemDll dll) noexcept {
  // Loaded once each; the programs bind from one thread.
  static HMODULE modules[kSystemDllCount];
  static bool tried[kSystemDllCount];
  const auto index = static_cast<std::size_t>(dll);
  if (index >= kSystemDllCount) return nullptr;
  if (!tried[index]) {
    tried[index] = true;
    modules[index] = LoadFromSystemFolder(kSystemDllNames[index]);
  }
  return modules[index];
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
