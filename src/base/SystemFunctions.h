// The system functions that are bound at run time, in one list: each with the
// DLL that exports it and its type, the type of the SDK's own declaration
// (decltype(&Function)), or of the declaration in SystemApi below for the few
// that are newer than the Windows 7 level the build targets.
//
// Why at run time: whatever a program imports is loaded, with the imports of
// those DLLs, before its first statement runs, and a DLL that is not one of
// the system's KnownDLLs is looked for in the program's own folder first. The
// tool lies in a downloaded folder, so the programs import KnownDLLs only and
// bind everything else here, after their first statement has limited the DLL
// search to the system folder (RestrictDllSearchToSystemFolder).
//
// A DLL of the list is loaded from the system folder only
// (LOAD_LIBRARY_SEARCH_SYSTEM32; where the system does not know that flag, by
// its full path in the system folder) on the first use of one of its
// functions, and stays loaded. A function the system does not have is null.
// No other file looks a function up or writes a signature of its own.
#pragma once

#ifdef _WIN32

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <oleauto.h>
#include <tlhelp32.h>
#include <uxtheme.h>

// Functions and values newer than the Windows 7 SDK level, declared as the
// Windows SDK declares them (handles and enumerations by their underlying
// types). They are never defined: only their types are used.
namespace SystemApi {
// user32, Windows 10.
BOOL WINAPI SetProcessDpiAwarenessContext(HANDLE value);
UINT WINAPI GetDpiForWindow(HWND hwnd);
BOOL WINAPI AdjustWindowRectExForDpi(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle, UINT dpi);
BOOL WINAPI SystemParametersInfoForDpi(UINT action, UINT param, PVOID value, UINT winIni, UINT dpi);
// shcore, Windows 8.1.
HRESULT WINAPI SetProcessDpiAwareness(int value);
HRESULT WINAPI GetDpiForMonitor(HMONITOR monitor, int dpiType, UINT* dpiX, UINT* dpiY);

// DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 and _PER_MONITOR_AWARE.
inline HANDLE DpiAwarenessContextPerMonitorV2() { return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)); }
inline HANDLE DpiAwarenessContextPerMonitor() { return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-3)); }
// PROCESS_PER_MONITOR_DPI_AWARE, MDT_EFFECTIVE_DPI.
constexpr int kProcessPerMonitorDpiAware = 2;
constexpr int kEffectiveDpi = 0;
}  // namespace SystemApi

// The DLLs the list binds from, by their file names in the system folder.
#define LUMIVAR_SYSTEM_DLLS(X) \
  X(kernel32)                  \
  X(user32)                    \
  X(gdi32)                     \
  X(comctl32)                  \
  X(uxtheme)                   \
  X(shcore)                    \
  X(ole32)                     \
  X(oleaut32)

// The list: DLL, function, type.
#define LUMIVAR_SYSTEM_FUNCTIONS(X)                                                              \
  /* The DLL search order; the toolhelp snapshot; the 64-bit probe. */                            \
  X(kernel32, SetDefaultDllDirectories, decltype(&::SetDefaultDllDirectories))                   \
  X(kernel32, CreateToolhelp32Snapshot, decltype(&::CreateToolhelp32Snapshot))                   \
  X(kernel32, Process32FirstW, decltype(&::Process32FirstW))                                     \
  X(kernel32, Process32NextW, decltype(&::Process32NextW))                                       \
  X(kernel32, IsWow64Process, decltype(&::IsWow64Process))                                       \
  X(kernel32, GetNativeSystemInfo, decltype(&::GetNativeSystemInfo))                             \
  /* Renaming a log file through its open handle (Vista). */                                       \
  X(kernel32, SetFileInformationByHandle, decltype(&::SetFileInformationByHandle))               \
  /* Per-monitor DPI (Windows 10). */                                                             \
  X(user32, SetProcessDpiAwarenessContext, decltype(&SystemApi::SetProcessDpiAwarenessContext))  \
  X(user32, GetDpiForWindow, decltype(&SystemApi::GetDpiForWindow))                              \
  X(user32, AdjustWindowRectExForDpi, decltype(&SystemApi::AdjustWindowRectExForDpi))            \
  X(user32, SystemParametersInfoForDpi, decltype(&SystemApi::SystemParametersInfoForDpi))        \
  /* Drawing with alpha: gdi32's own entry point, not msimg32's AlphaBlend. */                   \
  X(gdi32, GdiAlphaBlend, decltype(&::GdiAlphaBlend))                                            \
  /* Common controls (version 6 through the manifest) and the visual-style switch. */            \
  X(comctl32, InitCommonControlsEx, decltype(&::InitCommonControlsEx))                           \
  X(comctl32, SetWindowSubclass, decltype(&::SetWindowSubclass))                                 \
  X(comctl32, RemoveWindowSubclass, decltype(&::RemoveWindowSubclass))                           \
  X(comctl32, DefSubclassProc, decltype(&::DefSubclassProc))                                     \
  X(uxtheme, SetWindowTheme, decltype(&::SetWindowTheme))                                        \
  /* Per-monitor DPI (Windows 8.1). */                                                            \
  X(shcore, SetProcessDpiAwareness, decltype(&SystemApi::SetProcessDpiAwareness))                \
  X(shcore, GetDpiForMonitor, decltype(&SystemApi::GetDpiForMonitor))                            \
  /* The desktop shell's objects, for opening a link as the signed-in user. */                   \
  X(ole32, CoInitializeEx, decltype(&::CoInitializeEx))                                          \
  X(ole32, CoUninitialize, decltype(&::CoUninitialize))                                          \
  X(ole32, CoCreateInstance, decltype(&::CoCreateInstance))                                      \
  X(oleaut32, SysAllocString, decltype(&::SysAllocString))                                       \
  X(oleaut32, SysFreeString, decltype(&::SysFreeString))                                         \
  X(oleaut32, VariantClear, decltype(&::VariantClear))

enum class SystemDll {
#define LUMIVAR_SYSTEM_DLL_ENUMERATOR(dll) dll,
  LUMIVAR_SYSTEM_DLLS(LUMIVAR_SYSTEM_DLL_ENUMERATOR)
#undef LUMIVAR_SYSTEM_DLL_ENUMERATOR
};

// The DLL, loaded from the system folder on the first call (null when it
// cannot be loaded, e.g. shcore before Windows 8.1).
HMODULE SystemModule(SystemDll dll) noexcept;

// The file name of a DLL of the list ("comctl32.dll").
const wchar_t* SystemDllName(SystemDll dll) noexcept;

// The address of the function the DLL exports under that name; null when the
// DLL cannot be loaded or does not export it.
void* SystemFunctionAddress(SystemDll dll, const char* name) noexcept;

// The first statement of each program: DLLs are looked for in the system
// folder only, never in the program's folder or the current one
// (SetDefaultDllDirectories; where the system lacks it, SetDllDirectoryW(L"")
// takes the current folder out of the search and the list above still loads
// by full path). True when SetDefaultDllDirectories took effect.
bool RestrictDllSearchToSystemFolder() noexcept;

// One accessor per function: SystemFunctions::SetWindowTheme() is the
// function's address, or null.
namespace SystemFunctions {
#define LUMIVAR_SYSTEM_FUNCTION_ACCESSOR(dll, name, type)                                           \
  inline type name() noexcept {                                                                     \
    static const type bound = reinterpret_cast<type>(::SystemFunctionAddress(::SystemDll::dll, #name)); \
    return bound;                                                                                   \
  }
LUMIVAR_SYSTEM_FUNCTIONS(LUMIVAR_SYSTEM_FUNCTION_ACCESSOR)
#undef LUMIVAR_SYSTEM_FUNCTION_ACCESSOR
}  // namespace SystemFunctions

#endif  // _WIN32
