// The registry facility over advapi32.
#include <windows.h>

#include <cstring>

#include "FaultInjection.h"
#include "Registry.h"
#include "RegistryRules.h"
#include "UniqueHandle.h"

namespace {

using namespace registry_rules;

// The predefined handle for a hive value such as 0x80000001 (sign-extended, as
// the Windows headers define them, so it also holds in a 64-bit build).
HKEY HiveKey(HiveHandle hive) {
  return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(hive)));
}

}  // namespace

struct TRegistry::Impl {
  HiveHandle root = kHkeyCurrentUser;
  std::uint32_t access = kKeyAllAccess;
  bool lazyWrite = true;
  RegKey current;

  HKEY BaseKey(bool relative) const {
    return (current && relative) ? current.Get() : HiveKey(root);
  }

  void Close() {
    if (!current) return;
    if (!lazyWrite) RegFlushKey(current.Get());
    current.Reset();
  }

  // Opens sub below base with the connection's access rights; null on failure.
  RegKey OpenBelow(HKEY base, const String& sub, REGSAM rights) const {
    RegKey key;
    if (RegOpenKeyExW(base, sub.c_str(), 0, rights, key.Put()) == ERROR_SUCCESS) return key;
    (void)key.Release();  // a failed open leaves no key of ours, whatever it wrote
    return RegKey();
  }

  // Removes sub below base with its whole subtree; subkeys are taken from the
  // last index down to the first so the indexes of those still to come stay valid.
  bool DeleteTree(HKEY base, const String& sub) const {
    if (RegKey key = OpenBelow(base, sub, access)) {
      DWORD subKeys = 0, maxSubKeyLen = 0;
      if (RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subKeys, &maxSubKeyLen, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
        std::wstring name(maxSubKeyLen + 1, L'\0');
        for (DWORD i = subKeys; i-- > 0;) {
          DWORD len = static_cast<DWORD>(name.size());
          if (RegEnumKeyExW(key.Get(), i, name.data(), &len, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
            DeleteTree(key.Get(), String(name.c_str(), len));
        }
      }
    }
    return RegDeleteKeyW(base, sub.c_str()) == ERROR_SUCCESS;
  }

  // The size of a value's data in bytes, -1 when it is missing or no key is open.
  int DataSize(const String& name) const {
    DWORD size = 0;
    if (!current || RegQueryValueExW(current.Get(), name.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
      return -1;
    return static_cast<int>(size);
  }

  // Reads a value's type and data into buffer (size in bytes); raises when the
  // value cannot be read into that size.
  DWORD GetData(const String& name, void* buffer, DWORD size) const {
    DWORD type = REG_NONE;
    if (RegQueryValueExW(current.Get(), name.c_str(), nullptr, &type, static_cast<BYTE*>(buffer), &size) !=
        ERROR_SUCCESS)
      Raise(L"Failed to get data for '%s'", name);
    return type;
  }

  void PutData(const String& name, DWORD type, const void* data, std::size_t size) const {
    if (const int fault = FaultInjection::Hit(FaultKind::RegistryWrite)) {
      FaultInjection::Failed(fault, {name});
      Raise(L"Failed to set data for '%s'", name);
    }
    if (RegSetValueExW(current.Get(), name.c_str(), 0, type, static_cast<const BYTE*>(data),
                       static_cast<DWORD>(size)) != ERROR_SUCCESS)
      Raise(L"Failed to set data for '%s'", name);
  }
};

TRegistry::TRegistry(std::uint32_t access) : impl_(std::make_unique<Impl>()) { impl_->access = access; }

TRegistry::~TRegistry() {
  impl_->Close();
}

void TRegistry::SetRootKey(HiveHandle root) {
  impl_->Close();
  impl_->root = root;
}

void TRegistry::SetLazyWrite(bool lazy) { impl_->lazyWrite = lazy; }
void TRegistry::SetAccess(std::uint32_t access) { impl_->access = access; }
std::uint32_t TRegistry::Access() const { return impl_->access; }

bool TRegistry::OpenKey(const String& key, bool canCreate) {
  String sub;
  const bool relative = SplitRelative(key, sub);
  RegKey opened;
  LONG rc;
  if (!canCreate || sub.empty()) {
    rc = RegOpenKeyExW(impl_->BaseKey(relative), sub.c_str(), 0, impl_->access, opened.Put());
  } else {
    DWORD disposition = 0;
    rc = RegCreateKeyExW(impl_->BaseKey(relative), sub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                         impl_->access, nullptr, opened.Put(), &disposition);
  }
  if (rc != ERROR_SUCCESS) {
    (void)opened.Release();  // a failed open leaves no key of ours, whatever it wrote
    return false;
  }
  impl_->Close();
  impl_->current = std::move(opened);
  return true;
}

bool TRegistry::ValueExists(const String& name) {
  return impl_->current &&
         RegQueryValueExW(impl_->current.Get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

String TRegistry::ReadString(const String& name) {
  const int size = impl_->DataSize(name);
  if (size <= 0) return String();
  // Two spare zero bytes so that text stored without its null still ends.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size) + 2, 0);
  const DWORD type = impl_->GetData(name, bytes.data(), static_cast<DWORD>(size));
  if (type != REG_SZ && type != REG_EXPAND_SZ) Raise(L"Invalid data type for '%s'", name);
  std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
  std::memcpy(text.data(), bytes.data(), text.size() * sizeof(wchar_t));
  text.resize(std::wcslen(text.c_str()));
  return text;
}

std::int32_t TRegistry::ReadInteger(const String& name) {
  std::int32_t value = 0;
  if (impl_->GetData(name, &value, sizeof value) != REG_DWORD) Raise(L"Invalid data type for '%s'", name);
  return value;
}

void TRegistry::WriteString(const String& name, const String& value) {
  impl_->PutData(name, REG_SZ, value.c_str(), (value.size() + 1) * sizeof(wchar_t));
}

void TRegistry::GetValueNames(std::vector<String>& list) {
  list.clear();
  if (!impl_->current) return;
  DWORD values = 0, maxValueLen = 0;
  if (RegQueryInfoKeyW(impl_->current.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                       &maxValueLen, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    return;
  std::wstring name(maxValueLen + 1, L'\0');
  for (DWORD i = 0; i < values; ++i) {
    DWORD len = static_cast<DWORD>(name.size());
    LONG rc = RegEnumValueW(impl_->current.Get(), i, name.data(), &len, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_MORE_DATA) {  // a longer name was added meanwhile
      name.assign(32768, L'\0');
      len = static_cast<DWORD>(name.size());
      rc = RegEnumValueW(impl_->current.Get(), i, name.data(), &len, nullptr, nullptr, nullptr, nullptr);
    }
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc == ERROR_SUCCESS) list.emplace_back(name.c_str(), len);
  }
}

void TRegistry::GetKeyNames(std::vector<String>& list) {
  list.clear();
  if (!impl_->current) return;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD len = 256;
    const LONG rc = RegEnumKeyExW(impl_->current.Get(), i, name, &len, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc == ERROR_SUCCESS) list.emplace_back(name, len);
    else if (rc != ERROR_MORE_DATA) break;
  }
}

bool TRegistry::ReadRawValue(const String& name, std::uint32_t& type, std::vector<std::uint8_t>& data) {
  data.clear();
  if (!impl_->current) return false;
  HKEY key = impl_->current.Get();
  DWORD t = REG_NONE, size = 0;
  LONG rc = RegQueryValueExW(key, name.c_str(), nullptr, &t, nullptr, &size);
  while (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) {
    data.resize(size);
    DWORD got = size;
    rc = RegQueryValueExW(key, name.c_str(), nullptr, &t, data.empty() ? nullptr : data.data(), &got);
    if (rc == ERROR_SUCCESS) {
      data.resize(got);
      type = t;
      return true;
    }
    size = got;  // the value grew meanwhile: read again with the size it has now
  }
  return false;
}

void TRegistry::WriteRawValue(const String& name, std::uint32_t type, const std::vector<std::uint8_t>& data) {
  impl_->PutData(name, type, data.data(), data.size());
}

bool TRegistry::DeleteValue(const String& name) {
  if (const int fault = FaultInjection::Hit(FaultKind::RegistryDelete)) {
    FaultInjection::Failed(fault, {name});
    return false;
  }
  return impl_->current && RegDeleteValueW(impl_->current.Get(), name.c_str()) == ERROR_SUCCESS;
}

bool TRegistry::DeleteKey(const String& key) {
  if (const int fault = FaultInjection::Hit(FaultKind::RegistryDelete)) {
    FaultInjection::Failed(fault, {key});
    return false;
  }
  String sub;
  const bool relative = SplitRelative(key, sub);
  if (sub.empty()) return false;
  return impl_->DeleteTree(impl_->BaseKey(relative), sub);
}

bool TRegistry::KeyExists(const String& key) {
  String sub;
  const bool relative = SplitRelative(key, sub);
  return static_cast<bool>(
      impl_->OpenBelow(impl_->BaseKey(relative), sub, kStandardRightsRead | kKeyQueryValue | kKeyEnumerateSubKeys));
}
