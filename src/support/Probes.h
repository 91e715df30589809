// The probes of the start-up checks: a text value of the current user's hive
// (the caller names the IDE's key and value), a file's version, and what the
// tool learns about Windows and the user (64-bit system, user account
// control, administrator rights).
#pragma once

#include <cstdint>

#include "Strings.h"

// The text of the value under the key in the current user's hive; "" when the
// key or the value is missing (nothing is created). A value of a non-text type
// raises the registry's ERegistryException.
String ReadIdeSetting(const String& keyPath, const String& valueName);

// ApplicationEx::GetFileVersion of the file.
String GetFileVersionText(const String& fileName);

// True for this 32-bit program on 64-bit Windows with an x64 or Itanium
// processor (it runs under WOW64); false otherwise, also when a query fails.
bool IsWin64();

// True when user account control is switched on: Windows 6.0 or later and
// the local machine's policy value "EnableLUA" is a nonzero REG_DWORD. A
// policy value of another type raises the registry's ERegistryException.
bool IsUacEnabled();
// The same decision for the given Windows major version.
bool IsUacEnabledOnWindowsVersion(unsigned majorVersion);

// True when the built-in group S-1-5-32-<rid> is enabled in the calling
// thread's effective token; false when that cannot be asked.
bool IsMemberOfBuiltinGroup(std::uint32_t relativeId);

// Membership of the Administrators group (544): under user account control
// only an elevated process has it.
bool IsAdministrator();

// Relative id of the built-in Administrators group (DOMAIN_ALIAS_RID_ADMINS).
constexpr std::uint32_t kAdministratorsGroupRid = 544;
// The local machine's user account control policy key and value.
extern const wchar_t* const kUacPolicyKey;
extern const wchar_t* const kUacPolicyValue;
