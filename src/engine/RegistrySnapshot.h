// A copy of a registry key of the current user's hive as an operation found
// it, so that the operation can put it back exactly: every value with its
// type and bytes in enumeration order, and (for a whole tree) every subkey.
// It travels in the operation's journal as plain fields.
#pragma once

#include <cstdint>
#include <vector>

#include "RecordLines.h"
#include "Strings.h"

struct RegistryValueCopy {
  String name;
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
};

struct RegistryKeyCopy {
  String relative;  // below the snapshot's key ("" for the key itself), names joined by backslashes
  std::vector<RegistryValueCopy> values;
};

struct RegistrySnapshot {
  String keyPath;            // absolute in the current user's hive ("\Software\...")
  bool wholeTree = false;    // subkeys included; else the key's values only
  bool present = false;      // the key existed
  std::vector<RegistryKeyCopy> keys;  // each key before its subkeys
};

// Takes the key's tree (wholeTree) or its values.
RegistrySnapshot TakeRegistrySnapshot(const String& keyPath, bool wholeTree);
// True when both hold the same keys and values in the same order.
bool SameContent(const RegistrySnapshot& a, const RegistrySnapshot& b);
// Makes the key as it was (nothing when it is): a whole tree is deleted and written again (or left
// deleted when it was absent); for values only, values that were added go and
// every value that differs is written back in place. Raises ERegistryException when
// a key cannot be deleted or created or a value not written.
void RestoreRegistrySnapshot(const RegistrySnapshot& snapshot);

// The snapshot as record fields, and back; false for fields that are not one.
void AppendSnapshotFields(const RegistrySnapshot& snapshot, RecordFields& fields);
bool ReadSnapshotFields(const RecordFields& fields, std::size_t first, RegistrySnapshot& snapshot);
