/*
 * Copies a key of the current user's hive into memory (each value with its type and raw bytes, and
 * for a tree every subkey, depth first), puts it back from that copy, and turns it into journal
 * fields and back. The restore first takes a fresh snapshot and compares it with SameContent, so
 * an unchanged key gets no writes. Value bytes travel through the fields as lowercase hex pairs
 * written by Hex and read by FromHex.
 */
#include "RegistrySnapshot.h"

#include "Exceptions.h"
#include "MessageTable.h"
#include "Registry.h"

namespace {

String Child(const String& base, const String& name) { return base.empty() ? name : base + L"\\" + name; }

String FullPath(const RegistrySnapshot& s, const String& relative) {
  return relative.empty() ? s.keyPath : s.keyPath + L"\\" + relative;
}

// Copies the key at keyPath + relative, then (for a tree) its subkeys.
void CopyKey(RegistrySnapshot& s, const String& relative) {
  TRegistry r(kKeyRead);
  r.SetRootKey(kHkeyCurrentUser);
  const String path = FullPath(s, relative);
  if (!r.OpenKeyReadOnly(path)) throw ERegistryException(FormatText(L"Failed to get data for '%s'", {path}));
  RegistryKeyCopy copy{relative, {}};
  std::vector<String> names;
  r.GetValueNames(names);
  for (const auto& name : names) {
    RegistryValueCopy v{name, 0, {}};
    if (!r.ReadRawValue(name, v.type, v.data)) throw ERegistryException(FormatText(L"Failed to get data for '%s'", {name}));
    copy.values.push_back(std::move(v));
  }
  s.keys.push_back(std::move(copy));
  // For values only, the snapshot holds just one entry, the key itself with an empty relative
  // path.
  if (!s.wholeTree) return;
  std::vector<String> subkeys;
  r.GetKeyNames(subkeys);
  for (const auto& sub : subkeys) CopyKey(s, Child(relative, sub));
}

const wchar_t kHexDigits[] = L"0123456789abcdef";

String Hex(const std::vector<std::uint8_t>& data) {
  String out;
  for (std::uint8_t b : data) {
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 0xF];
  }
  return out;
}

bool FromHex(const String& text, std::vector<std::uint8_t>& data) {
  // Accepts only even-length text of lowercase digits, as Hex writes it: "0a0" and "0A" both fail.
  if (text.size() % 2 != 0) return false;
  data.clear();
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int v = 0;
    for (std::size_t j = i; j < i + 2; ++j) {
      const wchar_t c = text[j];
      const int d = (c >= L'0' && c <= L'9') ? c - L'0' : (c >= L'a' && c <= L'f') ? c - L'a' + 10 : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    data.push_back(static_cast<std::uint8_t>(v));
  }
  return true;
}

}  // namespace

RegistrySnapshot TakeRegistrySnapshot(const String& keyPath, bool wholeTree) {
  RegistrySnapshot s;
  s.keyPath = keyPath;
  s.wholeTree = wholeTree;
  {
    TRegistry probe(kKeyRead);
    probe.SetRootKey(kHkeyCurrentUser);
    // An absent key leaves present false and keys empty, which both restore paths test.
    s.present = probe.KeyExists(keyPath);
  }
  if (s.present) CopyKey(s, String());
  return s;
}

bool SameContent(const RegistrySnapshot& a, const RegistrySnapshot& b) {
  // Order counts: the same values enumerated in another order compare as different, so the restore
  // rewrites them.
  if (a.present != b.present || a.keys.size() != b.keys.size()) return false;
  for (std::size_t i = 0; i < a.keys.size(); ++i) {
    const auto& x = a.keys[i];
    const auto& y = b.keys[i];
    if (x.relative != y.relative || x.values.size() != y.values.size()) return false;
    for (std::size_t j = 0; j < x.values.size(); ++j)
      if (x.values[j].name != y.values[j].name || x.values[j].type != y.values[j].type ||
          x.values[j].data != y.values[j].data)
        return false;
  }
  return true;
}

void RestoreRegistrySnapshot(const RegistrySnapshot& s) {
  // A key that is as it was needs nothing (the undo of a step that never ran).
  if (SameContent(TakeRegistrySnapshot(s.keyPath, s.wholeTree), s)) return;
  TRegistry r;
  r.SetRootKey(kHkeyCurrentUser);
  if (s.wholeTree) {
    // Deletion is checked twice: a failed DeleteKey and a key still there afterwards both raise.
    if (r.KeyExists(s.keyPath) && (!r.DeleteKey(s.keyPath) || r.KeyExists(s.keyPath)))
      throw ERegistryException(LoadMessageText(TextId::RegistryKeyNotDeleted));
    if (!s.present) return;
    for (const auto& key : s.keys) {
      TRegistry k;
      k.SetRootKey(kHkeyCurrentUser);
      // Keys come back in snapshot order, each parent before its subkeys, with their values
      // written back raw.
      if (!k.OpenKey(FullPath(s, key.relative), true))
        throw ERegistryException(LoadMessageText(TextId::RegistryKeyNotCreated));
      for (const auto& v : key.values) k.WriteRawValue(v.name, v.type, v.data);
    }
    return;
  }
  // Values only: a key that was absent was never written to.
  if (!s.present || s.keys.empty()) return;
  if (!r.OpenKey(s.keyPath, true)) throw ERegistryException(LoadMessageText(TextId::RegistryKeyNotCreated));
  const auto& values = s.keys.front().values;
  std::vector<String> now;
  r.GetValueNames(now);
  for (const auto& name : now) {
    bool copied = false;
    // Names match ignoring ASCII case; a value there now but not in the copy, such as one the step
    // added, is deleted.
    for (const auto& v : values) copied = copied || AsciiLowerCase(v.name) == AsciiLowerCase(name);
    if (!copied && !r.DeleteValue(name))
      throw ERegistryException(FormatText(L"Failed to set data for '%s'", {name}));
  }
  for (const auto& v : values) {
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    // Only a value that is missing, of another type or with other bytes is written, so unchanged
    // ones are left alone.
    if (!r.ReadRawValue(v.name, type, data) || type != v.type || data != v.data) r.WriteRawValue(v.name, v.type, v.data);
  }
}

// Field layout: keyPath, "tree" or "values", "present" or "absent", then for each key "k" and its
// relative path, followed for each value by "v", name, decimal type and hex data.
void AppendSnapshotFields(const RegistrySnapshot& s, RecordFields& fields) {
  fields.push_back(s.keyPath);
  fields.push_back(s.wholeTree ? L"tree" : L"values");
  fields.push_back(s.present ? L"present" : L"absent");
  for (const auto& key : s.keys) {
    fields.push_back(L"k");
    fields.push_back(key.relative);
    for (const auto& v : key.values) {
      fields.push_back(L"v");
      fields.push_back(v.name);
      fields.push_back(DecimalText(v.type));
      fields.push_back(Hex(v.data));
    }
  }
}

bool ReadSnapshotFields(const RecordFields& f, std::size_t i, RegistrySnapshot& s) {
  // Needs the three header fields from index i; a "v" before any "k", a cut-short group or an
  // unknown marker fails the whole read.
  if (f.size() < i + 3) return false;
  s = RegistrySnapshot();
  s.keyPath = f[i];
  if (f[i + 1] != L"tree" && f[i + 1] != L"values") return false;
  s.wholeTree = f[i + 1] == L"tree";
  if (f[i + 2] != L"present" && f[i + 2] != L"absent") return false;
  s.present = f[i + 2] == L"present";
  for (i += 3; i < f.size();) {
    if (f[i] == L"k" && i + 1 < f.size()) {
      s.keys.push_back(RegistryKeyCopy{f[i + 1], {}});
      i += 2;
    } else if (f[i] == L"v" && i + 3 < f.size() && !s.keys.empty()) {
      RegistryValueCopy v{f[i + 1], 0, {}};
      try {
        // stoul throws on text without leading digits or out of range; the catch turns that into a
        // failed read.
        v.type = static_cast<std::uint32_t>(std::stoul(f[i + 2]));
      } catch (...) {
        return false;
      }
      if (!FromHex(f[i + 3], v.data)) return false;
      s.keys.back().values.push_back(std::move(v));
      i += 4;
    } else {
      return false;
    }
  }
  return true;
}
