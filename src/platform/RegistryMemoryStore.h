// Test controls for the in-memory registry store behind TRegistry in the
// portable (non-Windows) build. The store is process-wide: every TRegistry of
// the process sees the same hives, keys and values, as with the real registry.
//
// It keeps the Windows rules that callers can observe: key names are compared
// without regard to case (letters a-z only) and keep the spelling they were
// created with; a path with an empty component in the middle ("A\\B") means
// "A\B", a trailing backslash is accepted, a leading one (after TRegistry has
// dropped its own) is refused; a key name longer than 255 characters cannot be
// created and a value name longer than 16383 characters cannot be written;
// values keep their insertion order, a replaced value its place; a key handle
// whose key was deleted reads as empty and refuses writes. Valid hives are
// 0x80000000 to 0x80000003 and 0x80000005; others cannot be opened.
//
// Paths given to the functions below are hive-relative ("Software\\X"; one
// leading backslash is ignored) and matched without regard to case. A mark
// holds for the path whether or not the key exists yet, until Reset().
#pragma once

#ifdef _WIN32
#error "RegistryMemoryStore is the portable build's registry; Windows uses the real one"
#endif

#include "Registry.h"  // HiveHandle
#include "Strings.h"

namespace RegistryMemoryStore {

// Empties every hive and drops every mark.
void Reset();

// Every value write to the key (WriteString, WriteRawValue) raises
// ERegistryException "Failed to set data for '<name>'", and DeleteValue on it
// fails, as with a key whose security denies setting values.
void RefuseWrites(HiveHandle hive, const String& keyPath);

// Only writes and deletions of the one named value of the key are refused.
void RefuseValueWrite(HiveHandle hive, const String& keyPath, const String& valueName);

// The key, and every key below it, can be neither opened nor created nor
// deleted; KeyExists reports false for it.
void RefuseOpen(HiveHandle hive, const String& keyPath);

// The number of keys currently held open by TRegistry objects of the process;
// lets tests see that a connection was closed on every way out.
int OpenKeyCount();

}  // namespace RegistryMemoryStore
