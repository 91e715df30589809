#include <unistd.h>

#include "Probes.h"

// The portable build runs on no Windows; it answers as the nearest meaning
// allows, so the callers' logic stays testable.

bool IsWin64() {
  // Not a 32-bit process under WOW64.
  return false;
}

bool IsUacEnabled() {
  // As on a current Windows: the policy value in the registry store decides.
  constexpr unsigned kCurrentWindowsMajorVersion = 10;
  return IsUacEnabledOnWindowsVersion(kCurrentWindowsMajorVersion);
}

bool IsMemberOfBuiltinGroup(std::uint32_t relativeId) {
  // The administrators' counterpart is the superuser; no other built-in
  // group has one.
  return relativeId == kAdministratorsGroupRid && ::geteuid() == 0;
}
