// Registry access by root-key code. Each operation opens its own registry
// connection for the one call (full access, lazy write on: no flush when the key
// closes; default view) and closes it on every way out.
#pragma once

#include <cstdint>
#include <vector>

#include "Registry.h"  // HiveHandle
#include "Strings.h"

// One byte naming a hive: 0 HKCR, 1 HKCU, 2 HKLM, 3 HKU, 4 HKCC, 5 and above HKDD.
using RootKeyCode = std::uint8_t;

class RegistryEx {
 public:
  RegistryEx() = delete;

  static HiveHandle RootKeyOf(RootKeyCode code);
  // Opens (creating) the key, then deletes the value, or the whole key when the
  // trimmed value name is empty. True when the key could be opened or created.
  static bool DeleteKeyOrValue(RootKeyCode code, const String& keyPath, const String& valueName);
  // Fills list (emptied first) with the key's value names in enumeration order;
  // the default value appears as an empty name. Never raises.
  static bool ReadValueNames(RootKeyCode code, const String& keyPath, std::vector<String>& list);
  // Writes data as REG_SZ under the trimmed value name, creating the key when
  // needed. Raises ERegistryException "Failed to set data for '%s'" on refusal.
  static bool WriteString(RootKeyCode code, const String& keyPath, const String& valueName, const String& data);
  // Reads a text value into value ("" when key or value is missing). Raises
  // ERegistryException for a value of a non-text type.
  static bool ReadString(RootKeyCode code, const String& keyPath, const String& valueName, String& value,
                         bool createIfMissing);
};
