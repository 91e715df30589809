/*
 * Implements the platform-shared probes: reading an IDE setting from the current user's hive, file
 * versions, the user account control decision from the local machine's policy, and administrator
 * membership. The per-platform files supply the Windows version and the group check.
 */
#include "Probes.h"

#include "FileVersion.h"
#include "Registry.h"
#include "RegistryEx.h"

namespace {

constexpr RootKeyCode kCurrentUser = 1;

}  // namespace

const wchar_t* const kUacPolicyKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
const wchar_t* const kUacPolicyValue = L"EnableLUA";

String ReadIdeSetting(const String& keyPath, const String& valueName) {
  String value;
  RegistryEx::ReadString(kCurrentUser, keyPath, valueName, value, false);
  return value;
}

String GetFileVersionText(const String& fileName) { return ApplicationEx::GetFileVersion(fileName); }

bool IsUacEnabledOnWindowsVersion(unsigned majorVersion) {
  // User account control arrived with Windows Vista (6.0).
  if (majorVersion < 6) return false;
  TRegistry registry;  // closes its key on every way out
  registry.SetRootKey(kHkeyLocalMachine);
  if (!registry.OpenKeyReadOnly(kUacPolicyKey)) return false;
  // A missing value counts as switched off, and ReadInteger is reached only when the value exists.
  return registry.ValueExists(kUacPolicyValue) && registry.ReadInteger(kUacPolicyValue) != 0;
}

bool IsAdministrator() { return IsMemberOfBuiltinGroup(kAdministratorsGroupRid); }
