// Rules shared by both registry facility implementations: the value-type
// codes (the Windows values), the facility's error raising and how a key path
// picks its base.
#pragma once

#include <cstdint>

#include "Registry.h"

namespace registry_rules {

constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;
constexpr std::uint32_t kRegDword = 4;

// Raises the facility's error, fmt filled with the value name.
[[noreturn]] inline void Raise(const wchar_t* fmt, const String& name) {
  throw ERegistryException(FormatText(fmt, {name}));
}

// A path is taken from the hive when it begins with a backslash; that
// backslash is not part of the name handed to the registry. Returns true for
// a path relative to the open key.
inline bool SplitRelative(const String& key, String& rest) {
  const bool relative = key.empty() || key[0] != L'\\';
  rest = relative ? key : key.substr(1);
  return relative;
}

}  // namespace registry_rules
