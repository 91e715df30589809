// Registry helpers of the engine tests, over TRegistry: the in-memory store
// natively, the test prefix's real registry under Wine.
#include "EngineFixture.h"
#include "Registry.h"

#ifndef _WIN32
#include "RegistryMemoryStore.h"
#endif

namespace {

// The key all locale helpers below read and write, under the current user's root.
const wchar_t* const kLocales = L"\\Software\\Embarcadero\\Locales";

}  // namespace

void ClearIdeRegistry() {
#ifdef _WIN32
  // On Windows the whole key tree is deleted from the real hive; on POSIX the entire in-memory
  // store is reset, not only this key.
  TRegistry r;
  r.SetRootKey(kHkeyCurrentUser);
  r.DeleteKey(L"\\Software\\Embarcadero");
#else
  RegistryMemoryStore::Reset();
#endif
}

void SetLocaleValue(const String& name, const String& data) {
  TRegistry r;
  r.SetRootKey(kHkeyCurrentUser);
  // OpenKey with true creates missing keys; when it fails, nothing is written.
  if (r.OpenKey(kLocales, true)) r.WriteString(name, data);
}

String LocaleValue(const String& name) {
  TRegistry r(kKeyRead);
  r.SetRootKey(kHkeyCurrentUser);
  // A missing key and a missing value both give the same marker.
  if (!r.OpenKeyReadOnly(kLocales) || !r.ValueExists(name)) return L"<missing>";
  return r.ReadString(name);
}

std::vector<String> LocaleValueNames() {
  std::vector<String> names;
  TRegistry r(kKeyRead);
  r.SetRootKey(kHkeyCurrentUser);
  // The list stays empty when the key does not exist.
  if (r.OpenKeyReadOnly(kLocales)) r.GetValueNames(names);
  return names;
}

bool KeyExists(const String& path) {
  TRegistry r(kKeyRead);
  r.SetRootKey(kHkeyCurrentUser);
  return r.KeyExists(path);
}

bool ValueExists(const String& key, const String& name) {
  TRegistry r(kKeyRead);
  r.SetRootKey(kHkeyCurrentUser);
  // Short-circuit: the value is looked up only after the key opened.
  return r.OpenKeyReadOnly(key) && r.ValueExists(name);
}

void SetValue(const String& key, const String& name, const String& data) {
  TRegistry r;
  r.SetRootKey(kHkeyCurrentUser);
  if (r.OpenKey(key, true)) r.WriteString(name, data);
}

void MakeKey(const String& key) {
  TRegistry r;
  r.SetRootKey(kHkeyCurrentUser);
  r.OpenKey(key, true);
}
