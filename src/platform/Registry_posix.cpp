// The registry facility for the portable build: a process-wide in-memory store
// that keeps the observable rules of the Windows registry (see
// RegistryMemoryStore.h for the rules and the test controls).
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>
#include <utility>

#include "FaultInjection.h"
#include "Registry.h"
#include "RegistryRules.h"
#include "RegistryMemoryStore.h"

namespace {

using namespace registry_rules;

// SplitPath enforces the key-name limit for each component, so a 256-character component makes the
// whole path fail. PutData enforces the value-name limit.
constexpr std::size_t kMaxKeyNameLength = 255;
constexpr std::size_t kMaxValueNameLength = 16383;

// The data is kept as the raw bytes stored. Strings are UTF-16LE ending in a null unit (see
// TextBytes), and a DWORD is four little-endian bytes. The name keeps its spelling, but lookups
// compare folded names.
struct Value {
  String name;
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
};

// A hive root has no parent and an empty name, and FoldedPath stops there. Children are shared_ptr
// so that a TRegistry holding a key keeps it alive after deletion. parent is a raw pointer into
// the owning node, and MarkDeleted nulls it.
struct Node {
  HiveHandle hive = 0;
  String name;  // as spelt when created; empty for a hive
  Node* parent = nullptr;
  bool deleted = false;
  std::vector<Value> values;                    // in insertion order
  std::vector<std::shared_ptr<Node>> children;  // ordered by folded name, as Windows enumerates them
};

// Every public entry point locks mutex before touching the store. The refuse sets hold the hive
// and the path as NormalizedMarkPath builds it, and refuseValue also holds the folded value name.
// Both are matched against FoldedPath. openKeys counts Impl objects holding a key: SetCurrent
// raises it and Close lowers it.
struct Store {
  std::recursive_mutex mutex;
  std::map<HiveHandle, std::shared_ptr<Node>> hives;
  std::set<std::pair<HiveHandle, String>> refuseOpen;
  std::set<std::pair<HiveHandle, String>> refuseWrites;
  std::set<std::tuple<HiveHandle, String, String>> refuseValue;
  int openKeys = 0;
};

Store& TheStore() {
  static Store store;
  return store;
}

// Every name comparison in this file goes through Fold, so keys and values match regardless of
// case as far as AsciiLowerCase folds them.
String Fold(const String& s) { return AsciiLowerCase(s); }

// Splits a path into its key names; empty components are skipped. False for a
// path that begins with a backslash or holds a name too long for a key.
bool SplitPath(const String& path, std::vector<String>& parts) {
  parts.clear();
  if (!path.empty() && path[0] == L'\\') return false;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(L'\\', start);
    if (end == String::npos) end = path.size();
    if (end > start) {
      if (end - start > kMaxKeyNameLength) return false;
      parts.push_back(path.substr(start, end - start));
    }
    start = end + 1;
  }
  return true;
}

// The folded path of a key below its hive, names joined by backslashes.
String FoldedPath(const Node& node) {
  String path;
  // Builds the path from the leaf upward by prepending, and stops at the node without a parent, so
  // the hive root's empty name never appears. For example, App under Software under a hive gives
  // software\app.
  for (const Node* n = &node; n && n->parent; n = n->parent) path = Fold(n->name) + (path.empty() ? L"" : L"\\") + path;
  return path;
}

String NormalizedMarkPath(const String& keyPath) {
  String p = keyPath;
  if (!p.empty() && p[0] == L'\\') p.erase(0, 1);
  std::vector<String> parts;
  SplitPath(p, parts);
  String out;
  for (const auto& part : parts) out += (out.empty() ? L"" : L"\\") + Fold(part);
  return out;
}

// A mark refuses its key and every key below it, and an empty mark refuses the whole hive. The
// prefix must be followed by a backslash, so mark soft refuses soft\x but not software.
bool OpenRefused(HiveHandle hive, const String& foldedPath) {
  for (const auto& [h, p] : TheStore().refuseOpen) {
    if (h != hive) continue;
    if (p.empty() || foldedPath == p ||
        (foldedPath.size() > p.size() && foldedPath.compare(0, p.size(), p) == 0 && foldedPath[p.size()] == L'\\'))
      return true;
  }
  return false;
}

// Unlike open refusal, this matches only the exact key, never its subkeys. It refuses either every
// value there (refuseWrites) or one folded value name (refuseValue).
bool ValueWriteRefused(const Node& node, const String& valueName) {
  const String path = FoldedPath(node);
  const Store& s = TheStore();
  return s.refuseWrites.count({node.hive, path}) > 0 || s.refuseValue.count({node.hive, path, Fold(valueName)}) > 0;
}

// Only the five predefined hives get a root, and any other handle gives null, so every Walk from
// it fails. A root is made on first use and lives until Reset.
std::shared_ptr<Node> HiveRoot(HiveHandle hive) {
  switch (hive) {
    case kHkeyClassesRoot: case kHkeyCurrentUser: case kHkeyLocalMachine: case kHkeyUsers: case kHkeyCurrentConfig:
      break;
    default:
      return nullptr;
  }
  auto& slot = TheStore().hives[hive];
  if (!slot) {
    slot = std::make_shared<Node>();
    slot->hive = hive;
  }
  return slot;
}

std::shared_ptr<Node> FindChild(const Node& node, const String& name) {
  const String folded = Fold(name);
  for (const auto& c : node.children)
    if (Fold(c->name) == folded) return c;
  return nullptr;
}

// Opens (or, with create, creates) the key at path below base; null on failure.
std::shared_ptr<Node> Walk(std::shared_ptr<Node> base, const String& path, bool create) {
  std::vector<String> parts;
  if (!base || base->deleted || !SplitPath(path, parts)) return nullptr;
  std::shared_ptr<Node> node = std::move(base);
  String folded = FoldedPath(*node);
  // The base itself is checked, so nothing below a refused key is reachable even through a
  // relative path from a key that is already open.
  if (OpenRefused(node->hive, folded)) return nullptr;
  for (const auto& part : parts) {
    // Each step is checked before the child is looked up or created, so a refused key is never
    // created.
    folded += (folded.empty() ? L"" : L"\\") + Fold(part);
    if (OpenRefused(node->hive, folded)) return nullptr;
    auto child = FindChild(*node, part);
    if (!child) {
      if (!create) return nullptr;
      child = std::make_shared<Node>();
      child->hive = node->hive;
      child->name = part;
      child->parent = node.get();
      const String key = Fold(part);
      // Inserts before the first child whose folded name sorts after the new one, which keeps
      // children ordered. With Alpha and Gamma present, beta lands between them.
      auto at = std::find_if(node->children.begin(), node->children.end(),
                             [&](const std::shared_ptr<Node>& c) { return Fold(c->name) > key; });
      node->children.insert(at, child);
    }
    node = std::move(child);
  }
  return node;
}

// The whole subtree is flagged, detached and emptied. A node still held by a TRegistry survives as
// an empty shell that Query, PutData and Walk refuse.
void MarkDeleted(Node& node) {
  node.deleted = true;
  node.parent = nullptr;
  for (auto& c : node.children) MarkDeleted(*c);
  node.children.clear();
  node.values.clear();
}

// Removes the key at path below base: like the registry's own key deletion it
// fails for a key that still has subkeys.
bool RemoveKey(const std::shared_ptr<Node>& base, const String& path) {
  auto node = Walk(base, path, false);
  // A hive root has no parent, so it is never removed. A key with subkeys is refused, as with the
  // registry's own deletion.
  if (!node || !node->parent || !node->children.empty()) return false;
  auto& siblings = node->parent->children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
  MarkDeleted(*node);
  return true;
}

bool DeleteTree(const std::shared_ptr<Node>& base, const String& path) {
  if (auto node = Walk(base, path, false)) {
    // Copied because the recursive calls erase entries from node->children.
    const auto children = node->children;  // the list shrinks while we delete
    // Each child is deleted by its name below node, from last to first. The results are ignored: a
    // child that stays (for instance, one refused for open) makes the final RemoveKey fail.
    for (std::size_t i = children.size(); i-- > 0;) DeleteTree(node, children[i]->name);
  }
  return RemoveKey(base, path);
}

Value* FindValue(Node& node, const String& name) {
  const String folded = Fold(name);
  for (auto& v : node.values)
    if (Fold(v.name) == folded) return &v;
  return nullptr;
}

// Encodes as UTF-16LE with a trailing null unit; for example, hi gives 68 00 69 00 00 00. A code
// point above 0xFFFF becomes a surrogate pair. For U+1F600, 0xF600 >> 10 = 0x3D gives 0xD83D, and
// 0xF600 & 0x3FF = 0x200 gives 0xDE00.
std::vector<std::uint8_t> TextBytes(const String& text) {
  std::vector<std::uint8_t> out;
  auto unit = [&](std::uint32_t u) {
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>((u >> 8) & 0xFF));
  };
  for (wchar_t ch : text) {
    const auto cp = static_cast<std::uint32_t>(ch);
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit(cp);
    }
  }
  unit(0);
  return out;
}

// UTF-16LE bytes up to the first null unit, as a string.
String BytesText(const std::vector<std::uint8_t>& data) {
  String out;
  // A trailing odd byte is ignored.
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
    std::uint32_t u = data[i] | (static_cast<std::uint32_t>(data[i + 1]) << 8);
    if (u == 0) break;
    // A high surrogate followed by a low one is combined, so D83D DE00 gives 0x1F600. A lone
    // surrogate is kept as it is.
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < data.size()) {
      const std::uint32_t lo = data[i + 2] | (static_cast<std::uint32_t>(data[i + 3]) << 8);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
        i += 2;
      }
    }
    out.push_back(static_cast<wchar_t>(u));
  }
  return out;
}


}  // namespace

// One per TRegistry. access holds the rights for future opens, and currentAccess holds those the
// open key got.
struct TRegistry::Impl {
  HiveHandle root = kHkeyCurrentUser;
  std::uint32_t access = kKeyAllAccess;
  bool lazyWrite = true;
  std::shared_ptr<Node> current;
  std::uint32_t currentAccess = 0;  // the rights the open key was opened with

  // A relative path starts at the open key. An absolute path, or any path while no key is open,
  // starts at the root hive.
  std::shared_ptr<Node> BaseKey(bool relative) const {
    return (current && relative) ? current : HiveRoot(root);
  }

  // The count drops only when a key was held, so a second Close changes nothing.
  void Close() {
    if (!current) return;
    current.reset();
    --TheStore().openKeys;
  }

  void SetCurrent(std::shared_ptr<Node> node, std::uint32_t rights) {
    // Closing first keeps openKeys at one per object. The rights are a snapshot, so a later
    // SetAccess leaves the open key as it is.
    Close();
    current = std::move(node);
    currentAccess = rights;
    ++TheStore().openKeys;
  }

  // The open key's value, when the key is open for reading and holds it.
  const Value* Query(const String& name) const {
    // A deleted key, or one opened without the query right, reads as if the value were missing.
    if (!current || current->deleted || !(currentAccess & kKeyQueryValue)) return nullptr;
    return FindValue(*current, name);
  }

  void PutData(const String& name, std::uint32_t type, std::vector<std::uint8_t> data) const {
    // The injected fault is checked first, so it raises even when no key is open.
    if (const int fault = FaultInjection::Hit(FaultKind::RegistryWrite)) {
      FaultInjection::Failed(fault, {name});
      Raise(L"Failed to set data for '%s'", name);
    }
    if (!current || current->deleted || !(currentAccess & kKeySetValue) || name.size() > kMaxValueNameLength ||
        ValueWriteRefused(*current, name))
      Raise(L"Failed to set data for '%s'", name);
    // Replacing a value keeps its position and its original spelling. A new value is appended,
    // which is the order GetValueNames reports.
    if (Value* v = FindValue(*current, name)) {
      v->type = type;
      v->data = std::move(data);
    } else {
      current->values.push_back(Value{name, type, std::move(data)});
    }
  }
};

TRegistry::TRegistry(std::uint32_t access) : impl_(std::make_unique<Impl>()) { impl_->access = access; }

// Locked because Close changes the shared count and dropping current may free nodes of the store.
TRegistry::~TRegistry() {
  std::lock_guard lock(TheStore().mutex);
  impl_->Close();
  impl_.reset();  // whatever it still holds of the store goes under the lock
}

void TRegistry::SetRootKey(HiveHandle root) {
  std::lock_guard lock(TheStore().mutex);
  // Changing the hive closes the open key, so relative paths start from the new root.
  impl_->Close();
  impl_->root = root;
}

void TRegistry::SetLazyWrite(bool lazy) { impl_->lazyWrite = lazy; }
void TRegistry::SetAccess(std::uint32_t access) { impl_->access = access; }
std::uint32_t TRegistry::Access() const { return impl_->access; }

bool TRegistry::OpenKey(const String& key, bool canCreate) {
  std::lock_guard lock(TheStore().mutex);
  String sub;
  const bool relative = SplitRelative(key, sub);
  // An empty path reopens the base (the open key or the hive root) and never creates. On failure
  // the previously open key stays open. \Software\App with canCreate starts at the root and
  // creates both keys if they are missing.
  auto node = Walk(impl_->BaseKey(relative), sub, canCreate && !sub.empty());
  if (!node) return false;
  impl_->SetCurrent(std::move(node), impl_->access);
  return true;
}

bool TRegistry::ValueExists(const String& name) {
  std::lock_guard lock(TheStore().mutex);
  return impl_->Query(name) != nullptr;
}

String TRegistry::ReadString(const String& name) {
  std::lock_guard lock(TheStore().mutex);
  const Value* v = impl_->Query(name);
  // Empty data returns an empty string before the type is checked. Other types raise: a DWORD
  // value raises Invalid data type.
  if (!v || v->data.empty()) return String();
  if (v->type != kRegSz && v->type != kRegExpandSz) Raise(L"Invalid data type for '%s'", name);
  return BytesText(v->data);
}

std::int32_t TRegistry::ReadInteger(const String& name) {
  std::lock_guard lock(TheStore().mutex);
  const Value* v = impl_->Query(name);
  // As with the registry's own read into a 4-byte buffer: a missing or longer
  // value fails before its type is looked at.
  if (!v || v->data.size() > sizeof(std::int32_t)) Raise(L"Failed to get data for '%s'", name);
  if (v->type != kRegDword) Raise(L"Invalid data type for '%s'", name);
  std::uint32_t value = 0;
  // Shorter data is assembled little-endian from the bytes present, so {0x34, 0x12} gives 0x1234.
  // Empty DWORD data gives 0.
  for (std::size_t i = 0; i < v->data.size(); ++i) value |= static_cast<std::uint32_t>(v->data[i]) << (8 * i);
  return static_cast<std::int32_t>(value);
}

void TRegistry::WriteString(const String& name, const String& value) {
  std::lock_guard lock(TheStore().mutex);
  impl_->PutData(name, kRegSz, TextBytes(value));
}

void TRegistry::GetValueNames(std::vector<String>& list) {
  std::lock_guard lock(TheStore().mutex);
  list.clear();
  const auto& cur = impl_->current;
  if (!cur || cur->deleted || !(impl_->currentAccess & kKeyQueryValue)) return;
  // Names come in insertion order, as spelt when written.
  for (const auto& v : cur->values) list.push_back(v.name);
}

void TRegistry::GetKeyNames(std::vector<String>& list) {
  std::lock_guard lock(TheStore().mutex);
  list.clear();
  const auto& cur = impl_->current;
  if (!cur || cur->deleted || !(impl_->currentAccess & kKeyEnumerateSubKeys)) return;
  // Subkeys come in folded-name order, as Walk keeps them.
  for (const auto& c : cur->children) list.push_back(c->name);
}

bool TRegistry::ReadRawValue(const String& name, std::uint32_t& type, std::vector<std::uint8_t>& data) {
  std::lock_guard lock(TheStore().mutex);
  data.clear();
  const Value* v = impl_->Query(name);
  // type is left untouched when the value is missing.
  if (!v) return false;
  type = v->type;
  data = v->data;
  return true;
}

void TRegistry::WriteRawValue(const String& name, std::uint32_t type, const std::vector<std::uint8_t>& data) {
  std::lock_guard lock(TheStore().mutex);
  impl_->PutData(name, type, data);
}

bool TRegistry::DeleteValue(const String& name) {
  std::lock_guard lock(TheStore().mutex);
  if (const int fault = FaultInjection::Hit(FaultKind::RegistryDelete)) {
    FaultInjection::Failed(fault, {name});
    return false;
  }
  const auto& cur = impl_->current;
  // Same gates as PutData apart from the name length. The first case-insensitive match is removed.
  if (!cur || cur->deleted || !(impl_->currentAccess & kKeySetValue) || ValueWriteRefused(*cur, name)) return false;
  const String folded = Fold(name);
  auto it = std::find_if(cur->values.begin(), cur->values.end(), [&](const Value& v) { return Fold(v.name) == folded; });
  if (it == cur->values.end()) return false;
  cur->values.erase(it);
  return true;
}

bool TRegistry::DeleteKey(const String& key) {
  std::lock_guard lock(TheStore().mutex);
  if (const int fault = FaultInjection::Hit(FaultKind::RegistryDelete)) {
    FaultInjection::Failed(fault, {key});
    return false;
  }
  String sub;
  const bool relative = SplitRelative(key, sub);
  // An empty path is refused, so this never deletes the open key itself. Otherwise the whole
  // subtree goes.
  if (sub.empty()) return false;
  return DeleteTree(impl_->BaseKey(relative), sub);
}

bool TRegistry::KeyExists(const String& key) {
  std::lock_guard lock(TheStore().mutex);
  String sub;
  const bool relative = SplitRelative(key, sub);
  // Never creates and never changes the open key. An empty path is true while the base is alive.
  return Walk(impl_->BaseKey(relative), sub, false) != nullptr;
}

namespace RegistryMemoryStore {

void Reset() {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  // Every node is marked deleted, so TRegistry objects still holding keys see them gone. openKeys
  // is left as it is, because those objects still lower it on Close.
  for (auto& [hive, root] : s.hives) MarkDeleted(*root);
  s.hives.clear();
  s.refuseOpen.clear();
  s.refuseWrites.clear();
  s.refuseValue.clear();
}

void RefuseWrites(HiveHandle hive, const String& keyPath) {
  std::lock_guard lock(TheStore().mutex);
  // Applies to later writes to exactly this key.
  TheStore().refuseWrites.insert({hive, NormalizedMarkPath(keyPath)});
}

void RefuseValueWrite(HiveHandle hive, const String& keyPath, const String& valueName) {
  std::lock_guard lock(TheStore().mutex);
  TheStore().refuseValue.insert({hive, NormalizedMarkPath(keyPath), Fold(valueName)});
}

void RefuseOpen(HiveHandle hive, const String& keyPath) {
  std::lock_guard lock(TheStore().mutex);
  // Refuses this key and every key below it for later opens, creates and lookups.
  TheStore().refuseOpen.insert({hive, NormalizedMarkPath(keyPath)});
}

int OpenKeyCount() {
  std::lock_guard lock(TheStore().mutex);
  return TheStore().openKeys;
}

}  // namespace RegistryMemoryStore
