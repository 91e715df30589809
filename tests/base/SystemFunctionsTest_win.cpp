// The run-time bound system functions: every DLL of the list comes from the
// system folder (comctl32 from the side-by-side store, as the manifest of the
// shipped window selects version 6; this test program has no such manifest,
// so its comctl32 is the system folder's), and the functions that every
// supported Windows has are found.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "Strings.h"
#include "SystemFunctions.h"

namespace {

String ModulePath(HMODULE module) {
  wchar_t path[MAX_PATH * 2] = {};
  const DWORD n = GetModuleFileNameW(module, path, MAX_PATH * 2);
  return String(path, n);
}

TEST(SystemFunctions, DllsComeFromTheSystemFolder) {
  wchar_t folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  ASSERT_GT(length, 0u);
  const String system = AsciiUpperCase(String(folder, length) + L"\\");
  const SystemDll always[] = {SystemDll::kernel32, SystemDll::user32, SystemDll::gdi32, SystemDll::comctl32,
                              SystemDll::uxtheme,  SystemDll::ole32,  SystemDll::oleaut32};
  for (const SystemDll dll : always) {
    SCOPED_TRACE(WideToUtf8(SystemDllName(dll)));
    const HMODULE module = SystemModule(dll);
    ASSERT_NE(module, nullptr);
    const String path = AsciiUpperCase(ModulePath(module));
    EXPECT_EQ(path, system + AsciiUpperCase(SystemDllName(dll))) << WideToUtf8(path);
  }
}

TEST(SystemFunctions, FunctionsOfEverySupportedWindowsAreBound) {
  EXPECT_NE(SystemFunctions::CreateToolhelp32Snapshot(), nullptr);
  EXPECT_NE(SystemFunctions::GetNativeSystemInfo(), nullptr);
  EXPECT_NE(SystemFunctions::GdiAlphaBlend(), nullptr);
  EXPECT_NE(SystemFunctions::InitCommonControlsEx(), nullptr);
  EXPECT_NE(SystemFunctions::DefSubclassProc(), nullptr);
  EXPECT_NE(SystemFunctions::SetWindowTheme(), nullptr);
  EXPECT_NE(SystemFunctions::CoCreateInstance(), nullptr);
  EXPECT_NE(SystemFunctions::SysAllocString(), nullptr);
  // The same address as the system's own export.
  EXPECT_EQ(reinterpret_cast<void*>(SystemFunctions::GdiAlphaBlend()),
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"gdi32.dll"), "GdiAlphaBlend")));
}

}  // namespace
