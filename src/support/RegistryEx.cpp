#include "RegistryEx.h"

#include "Registry.h"

namespace {

// A connection set up as every operation here wants it: the mapped hive, full
// access also for reads, no flush on close. The destructor closes the key on
// every way out, also when an error passes through.
class Connection {
 public:
  explicit Connection(RootKeyCode code) : reg_(kKeyAllAccess) {
    reg_.SetRootKey(RegistryEx::RootKeyOf(code));
    reg_.SetLazyWrite(true);
  }
  TRegistry* operator->() { return &reg_; }

 private:
  TRegistry reg_;
};

// True when a trimmed key path names no key below the hive: nothing is left
// once the one leading backslash that the facility drops is taken away.
bool NamesHiveItself(const String& trimmedPath) {
  return trimmedPath.empty() || trimmedPath == L"\\";
}

}  // namespace

HiveHandle RegistryEx::RootKeyOf(RootKeyCode code) {
  switch (code) {
    case 0: return kHkeyClassesRoot;
    case 1: return kHkeyCurrentUser;
    case 2: return kHkeyLocalMachine;
    case 3: return kHkeyUsers;
    case 4: return kHkeyCurrentConfig;
    default: return kHkeyDynData;
  }
}

bool RegistryEx::DeleteKeyOrValue(RootKeyCode code, const String& keyPath, const String& valueName) {
  const String path = TrimControlAndBlank(keyPath);
  const String name = TrimControlAndBlank(valueName);
  // A whole-key deletion needs a key below the hive; with an empty path it
  // would reach every subkey of the hive itself, so it is refused outright.
  if (name.empty() && NamesHiveItself(path)) return false;
  Connection reg(code);
  if (!reg->OpenKey(path, true)) return false;
  // A missing value or key is no failure, so the outcome is not looked at.
  if (!name.empty())
    reg->DeleteValue(name);
  else
    reg->DeleteKey(path);
  return true;
}

bool RegistryEx::ReadValueNames(RootKeyCode code, const String& keyPath, std::vector<String>& list) {
  try {
    const String path = TrimControlAndBlank(keyPath);
    Connection reg(code);
    const bool opened = reg->OpenKey(path, false);
    if (opened) reg->GetValueNames(list);
    return opened;
  } catch (...) {
    // Listing is best effort: any error only makes the result false.
    return false;
  }
}

bool RegistryEx::WriteString(RootKeyCode code, const String& keyPath, const String& valueName, const String& data) {
  const String path = TrimControlAndBlank(keyPath);
  const String name = TrimControlAndBlank(valueName);
  Connection reg(code);
  if (!reg->OpenKey(path, true)) return false;
  reg->WriteString(name, data);
  return true;
}

bool RegistryEx::ReadString(RootKeyCode code, const String& keyPath, const String& valueName, String& value,
                            bool createIfMissing) {
  const String path = TrimControlAndBlank(keyPath);
  const String name = TrimControlAndBlank(valueName);
  Connection reg(code);
  // A key that does not open simply reads as empty.
  reg->OpenKey(path, createIfMissing);
  value = reg->ReadString(name);
  return true;
}
