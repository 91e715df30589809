// The IDE's per-user registry settings that the two localization operations
// change: the locale values and three pieces of the saved window layout. The
// plan lists them once (what is there when it is made); the run changes only
// what the plan lists, so the preview and the run are one list: an entry
// made after planning is left alone, and one gone since is not made again.
#pragma once

#include <vector>

#include "Strings.h"

// One registry entry an operation changes, in the current user's hive.
struct RegistryItem {
  String key;             // absolute ("\Software\...")
  String value;           // the value's name ("" is the key's default value)
  bool wholeKey = false;  // the key itself with everything below it, not a value
};

// Every value of "\Software\Embarcadero\Locales" as it is now, in the order
// the key lists them; none when the key is missing or cannot be read.
std::vector<RegistryItem> LocaleValues();
// The pieces of the saved layout (IdeLayout::kLayoutEntries): the "Toolbars"
// key, the "Collapsed Categories" value of "ToolForm" and the
// "ToolForm\Mapping" key of the IDE's settings, whether they exist or not.
std::vector<RegistryItem> LayoutEntries();

// Writes code ("CHS" or "EN") into each of the values that is still there, as
// a string; a value gone since it was listed is not made again (the locales
// key never gets a value of the tool's own). A refused write raises the
// registry layer's error after the values before it were written.
void SetIdeLocale(const std::vector<RegistryItem>& values, const String& code);
// Deletes each entry, a key with everything below it or a value. Never raises:
// what is missing, or cannot be deleted, stays as it is.
void ResetIdeLayout(const std::vector<RegistryItem>& entries);
