// The registry facility: one connection to a hive that holds at most one open
// key. On Windows it sits on advapi32; the portable build keeps an in-memory
// store with the same observable behaviour (see RegistryMemoryStore.h).
// Errors of reads and writes are raised as ERegistryException; opens and
// deletions report through their boolean result. Value writes and deletions
// of values and keys ask the fault-injection seam first (FaultInjection.h).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Exceptions.h"
#include "Strings.h"

// The predefined hive handle value (0x80000000 ...), as an integer so that the
// portable build can use it too.
using HiveHandle = std::uint32_t;

// Access masks, with the Windows values.
constexpr std::uint32_t kKeyQueryValue = 0x0001;
constexpr std::uint32_t kKeySetValue = 0x0002;
constexpr std::uint32_t kKeyCreateSubKey = 0x0004;
constexpr std::uint32_t kKeyEnumerateSubKeys = 0x0008;
constexpr std::uint32_t kStandardRightsRead = 0x20000;
constexpr std::uint32_t kKeyRead = 0x20019;
constexpr std::uint32_t kKeyAllAccess = 0xF003F;

// Predefined hive handle values.
constexpr HiveHandle kHkeyClassesRoot = 0x80000000u;
constexpr HiveHandle kHkeyCurrentUser = 0x80000001u;
constexpr HiveHandle kHkeyLocalMachine = 0x80000002u;
constexpr HiveHandle kHkeyUsers = 0x80000003u;
constexpr HiveHandle kHkeyCurrentConfig = 0x80000005u;
constexpr HiveHandle kHkeyDynData = 0x80000006u;

class TRegistry {
 public:
  explicit TRegistry(std::uint32_t access = kKeyAllAccess);
  ~TRegistry();  // closes the open key
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  void SetRootKey(HiveHandle root);  // closes an open key first
  void SetLazyWrite(bool lazy);
  void SetAccess(std::uint32_t access);
  std::uint32_t Access() const;

  // One leading backslash is dropped; an empty path opens the hive itself.
  // Never raises.
  bool OpenKey(const String& key, bool canCreate);
  // Tries read access, then query+enumerate, then query alone. Never raises.
  bool OpenKeyReadOnly(const String& key);

  bool ValueExists(const String& name);

  // REG_SZ / REG_EXPAND_SZ text up to the first null; "" when missing or empty.
  // Other types raise "Invalid data type for '%s'".
  String ReadString(const String& name);
  // A 4-byte REG_DWORD; other types raise "Invalid data type for '%s'", a
  // longer value "Failed to get data for '%s'".
  std::int32_t ReadInteger(const String& name);
  // Raise "Failed to set data for '%s'" when the write is refused.
  void WriteString(const String& name, const String& value);
  // A value exactly as stored: its type code (1 REG_SZ, 2 REG_EXPAND_SZ, 3
  // REG_BINARY, 4 REG_DWORD, any other) and its bytes. False when the value
  // is missing or no key is open.
  bool ReadRawValue(const String& name, std::uint32_t& type, std::vector<std::uint8_t>& data);
  // Stores bytes under a type code as they are; raises "Failed to set data
  // for '%s'" when the write is refused.
  void WriteRawValue(const String& name, std::uint32_t type, const std::vector<std::uint8_t>& data);

  // Value names of the open key in enumeration order; the default value is "".
  // The list is emptied first; it stays empty when no key is open.
  void GetValueNames(std::vector<String>& list);
  // Names of the open key's direct subkeys, as spelt when they were created.
  void GetKeyNames(std::vector<String>& list);
  bool DeleteValue(const String& name);
  // Deletes a key with its whole subtree: the subkeys of each key from the last
  // index down to the first, then the key. A path with a leading backslash is
  // taken from the hive; otherwise it is relative to the open key (or the hive
  // when none is open). An empty path (after dropping the backslash) is
  // refused with false: it names the hive or the open key itself, and would
  // otherwise reach all of its subkeys. Never raises.
  bool DeleteKey(const String& key);
  bool KeyExists(const String& key);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
