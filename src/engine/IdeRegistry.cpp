/*
 * Lists the locale values and layout pieces in the current user's hive, then writes or deletes
 * exactly those. TRegistry is used only to test whether a value is present, and RegistryEx makes
 * the changes.
 */
#include "IdeRegistry.h"

#include "IdeLayout.h"
#include "Registry.h"
#include "RegistryEx.h"

namespace {

constexpr RootKeyCode kCurrentUser = 1;

}  // namespace

std::vector<RegistryItem> LocaleValues() {
  std::vector<String> names;
  RegistryEx::ReadValueNames(kCurrentUser, IdeLayout::kLocalesKey, names);
  std::vector<RegistryItem> values;
  for (auto& name : names) values.push_back({IdeLayout::kLocalesKey, std::move(name), false});
  return values;
}

std::vector<RegistryItem> LayoutEntries() {
  std::vector<RegistryItem> entries;
  for (const auto& e : IdeLayout::kLayoutEntries)
    entries.push_back({IdeLayout::IdeSubKey(e.key), e.value ? e.value : L"", e.value == nullptr});
  return entries;
}

void SetIdeLocale(const std::vector<RegistryItem>& values, const String& code) {
  TRegistry r(kKeyRead);
  r.SetRootKey(kHkeyCurrentUser);
  for (const auto& v : values)
    if (r.OpenKeyReadOnly(v.key) && r.ValueExists(v.value)) RegistryEx::WriteString(kCurrentUser, v.key, v.value, code);
}

void ResetIdeLayout(const std::vector<RegistryItem>& entries) {
  // For a whole-key entry an empty value name is passed.
  for (const auto& e : entries) RegistryEx::DeleteKeyOrValue(kCurrentUser, e.key, e.wholeKey ? String() : e.value);
}
