#include <windows.h>

#include "Probes.h"
#include "SystemFunctions.h"
#include "UniqueHandle.h"

bool IsWin64() {
  // Both entry points are looked up at run time: older systems lack them.
  const auto isWow64Process = SystemFunctions::IsWow64Process();
  const auto getNativeSystemInfo = SystemFunctions::GetNativeSystemInfo();
  if (isWow64Process == nullptr) return false;
  BOOL wow64 = FALSE;
  if (!isWow64Process(::GetCurrentProcess(), &wow64) || !wow64 || getNativeSystemInfo == nullptr) return false;
  SYSTEM_INFO info = {};
  getNativeSystemInfo(&info);
  return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
         info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64;
}

bool IsUacEnabled() {
  // The version this process is shown (compatibility settings apply).
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof version;
  if (!::GetVersionExW(&version)) return false;
  return IsUacEnabledOnWindowsVersion(version.dwMajorVersion);
}

bool IsMemberOfBuiltinGroup(std::uint32_t relativeId) {
  SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
  PSID raw = nullptr;
  if (!::AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, relativeId, 0, 0, 0, 0, 0, 0,
                                  &raw)) {
    return false;
  }
  const UniqueSid group(raw);
  // No token: the thread's impersonation token, else the process token.
  BOOL member = FALSE;
  if (!::CheckTokenMembership(nullptr, group.Get(), &member)) return false;
  return member != FALSE;
}
