// Behaviour of RegistryEx and the TRegistry facility below it. Natively these
// run against the in-memory store (reset before each test); in the Windows
// build against the real registry, each test in its own scratch key below
// HKCU\Software\LumivarTest that is removed afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "Registry.h"
#include "RegistryEx.h"
#include "RegistryValues.h"
#ifndef _WIN32
#include "RegistryMemoryStore.h"
#endif

namespace {

using namespace registry_values;

// Root-key code for the current user's hive as RegistryEx takes it; RootKeyOf maps 1 to
// 0x80000001. Tests pass it to RegistryEx and then check the result through TRegistry on
// kHkeyCurrentUser, so both must name the same hive.
constexpr RootKeyCode kCurrentUser = 1;
// Parent of every test's scratch key, written without a leading backslash; TearDown deletes it
// only once no key or value is left in it.
const String kTestRoot = L"Software\\LumivarTest";

template <class F>
String ErrorOf(F&& f) {
  // Runs f and returns the message of the ERegistryException it raises, or the marker "<no error>"
  // when f returns normally; any other exception passes through to the test.
  try {
    f();
  } catch (const ERegistryException& e) {
    return e.Message();
  }
  return L"<no error>";
}

std::vector<String> Sorted(std::vector<String> v) {
  // The vector is taken by value, so the caller's copy keeps its order. Listings are compared
  // sorted because only the memory store promises insertion order (see the ReadValueNames test).
  std::sort(v.begin(), v.end());
  return v;
}

// Replaces every '$' of a path pattern with the scratch key's path.
String Expand(const String& pattern, const String& base) {
  // Example: pattern "\\$\\A" with base "Software\\LumivarTest\\T-7" gives
  // "\\Software\\LumivarTest\\T-7\\A"; a pattern without '$' comes back unchanged.
  String out;
  for (wchar_t c : pattern) {
    if (c == L'$') out += base;
    else out.push_back(c);
  }
  return out;
}

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef _WIN32
    // Emptying the memory store first means each test sees no keys and no open connections left by
    // an earlier test.
    RegistryMemoryStore::Reset();
#endif
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::random_device rd;
    // The random suffix keeps repeated or overlapping runs of one test apart; for a test named Foo
    // and a draw of 42 the key is "Software\\LumivarTest\\Foo-42".
    base_ = kTestRoot + L"\\" + Utf8ToWide(info->name()) + L"-" + std::to_wstring(rd());
    // A fatal assertion in SetUp skips the test body, so no test writes into a key that was not
    // absent when it started.
    ASSERT_FALSE(Exists(L"")) << "scratch key already present";
  }

  void TearDown() override {
#ifndef _WIN32
    // Every connection of the test, also those an error passed through, is closed.
    EXPECT_EQ(RegistryMemoryStore::OpenKeyCount(), 0);
#endif
    TRegistry reg;
    reg.SetRootKey(kHkeyCurrentUser);
    // The leading backslash makes the path count from the hive root; deleting the scratch key
    // removes everything below it as well.
    reg.DeleteKey(L"\\" + base_);
    std::vector<String> left, values;
    // The shared root is opened without creating it. It is removed only when it holds no other
    // test's keys and no values, so concurrent runs keep their scratch keys.
    if (reg.OpenKey(L"\\" + kTestRoot, false)) {
      reg.GetKeyNames(left);
      reg.GetValueNames(values);
      if (left.empty() && values.empty()) reg.DeleteKey(L"\\" + kTestRoot);
    }
  }

  // Absolute path of a key below the scratch key ("" is the scratch key).
  String Path(const String& rel) const { return L"\\" + base_ + (rel.empty() ? L"" : L"\\" + rel); }

  bool Exists(const String& rel) const {
    TRegistry reg;
    reg.SetRootKey(kHkeyCurrentUser);
    // A fresh TRegistry has no key open, so the absolute path resolves from the hive alone; the
    // check itself makes no key.
    return reg.KeyExists(Path(rel));
  }

  // Opens (creating) a key below the scratch key and hands it to f.
  void With(const String& rel, const std::function<void(TRegistry&)>& f) const {
    TRegistry reg;
    reg.SetRootKey(kHkeyCurrentUser);
    // Opening with create set makes every missing key on the path, so ValueNames, KeyNames and
    // Text also create the key they inspect. A failed open returns from With without calling f and
    // marks the test failed.
    ASSERT_TRUE(reg.OpenKey(Path(rel), true)) << WideToUtf8(rel);
    f(reg);
  }

  std::vector<String> ValueNames(const String& rel) const {
    std::vector<String> names;
    With(rel, [&](TRegistry& r) { r.GetValueNames(names); });
    return Sorted(names);
  }

  std::vector<String> KeyNames(const String& rel) const {
    std::vector<String> names;
    With(rel, [&](TRegistry& r) { r.GetKeyNames(names); });
    return Sorted(names);
  }

  String Text(const String& rel, const String& name) const {
    String text;
    With(rel, [&](TRegistry& r) { text = r.ReadString(name); });
    return text;
  }

  String base_;  // scratch key, hive-relative, without leading backslash
};

TEST(RegistryExRootKey, MapsCodesToHiveHandles) {
  // Codes 0 to 3 map straight to 0x80000000 to 0x80000003. Code 4 skips to 0x80000005, and 5 and
  // every larger code tested (200, 255) give 0x80000006.
  const std::pair<RootKeyCode, HiveHandle> cases[] = {
      {0, 0x80000000u}, {1, 0x80000001u}, {2, 0x80000002u}, {3, 0x80000003u},
      {4, 0x80000005u}, {5, 0x80000006u}, {200, 0x80000006u}, {255, 0x80000006u},
  };
  for (const auto& [code, handle] : cases) EXPECT_EQ(RegistryEx::RootKeyOf(code), handle) << int(code);
}

TEST_F(RegistryTest, ReadStringOfMissingKeyIsEmptyAndCreatesOnlyWhenAsked) {
  // Without create, the read of a missing key still succeeds with an empty value and makes
  // nothing. With create, both Made and Made\\Deep appear even though nothing is written.
  for (const bool create : {false, true}) {
    const String rel = create ? L"Made\\Deep" : L"Absent\\Deep";
    // "stale" shows that the out-parameter is overwritten with empty text rather than left alone.
    String value = L"stale";
    EXPECT_TRUE(RegistryEx::ReadString(kCurrentUser, Path(rel), L"RootDir", value, create));
    EXPECT_EQ(value, L"");
    EXPECT_EQ(Exists(rel), create);
  }
  // The parent of the uncreated path is absent too, so no partial chain of keys is made.
  EXPECT_FALSE(Exists(L"Absent"));
}

TEST_F(RegistryTest, ReadStringByValueType) {
  struct Case {
    const char* what;
    std::function<void(TRegistry&)> store;
    String expected;  // text read, or the error raised
    bool raises;
  };
  // Text kinds read back as stored: cut at the first null ("ab\\0cd" reads "ab") and with
  // %SystemRoot% left unexpanded. Empty binary and a missing value read as empty text, while a
  // dword or non-empty binary raises with the value name.
  const Case cases[] = {
      {"text", [](TRegistry& r) { r.WriteString(L"V", L"C:\\Program Files\\Embarcadero\\Studio\\15.0\\"); },
       L"C:\\Program Files\\Embarcadero\\Studio\\15.0\\", false},
      {"chinese text", [](TRegistry& r) { r.WriteString(L"V", L"中文版 CHS"); }, L"中文版 CHS", false},
      {"expandable text stays unexpanded", [](TRegistry& r) { WriteExpandableText(r, L"V", L"%SystemRoot%\\x"); },
       L"%SystemRoot%\\x", false},
      {"text ends at its first null", [](TRegistry& r) { r.WriteString(L"V", String(L"ab\0cd", 5)); }, L"ab", false},
      {"empty text", [](TRegistry& r) { r.WriteString(L"V", L""); }, L"", false},
      {"empty binary", [](TRegistry& r) { WriteBytes(r, L"V", {}); }, L"", false},
      {"missing value", [](TRegistry&) {}, L"", false},
      {"dword", [](TRegistry& r) { WriteNumber(r, L"V", 7); }, L"Invalid data type for 'V'", true},
      {"binary", [](TRegistry& r) { WriteBytes(r, L"V", {0x41, 0, 0x42, 0}); }, L"Invalid data type for 'V'",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    With(L"K", [&](TRegistry& r) {
      // Every case reuses key K, so V is deleted before storing; otherwise the "missing value"
      // case would still see the value from the case before it.
      r.DeleteValue(L"V");
      c.store(r);
    });
    String value = L"stale";
    // The boolean result is ignored here; only the raised message or the text read is compared.
    const String error = ErrorOf([&] { RegistryEx::ReadString(kCurrentUser, Path(L"K"), L"V", value, false); });
    if (c.raises) {
      EXPECT_EQ(error, c.expected);
    } else {
      EXPECT_EQ(error, L"<no error>");
      EXPECT_EQ(value, c.expected);
    }
  }
}

TEST_F(RegistryTest, KeyPathAndValueNameAreTrimmedButDataIsNot) {
  With(L"K", [](TRegistry& r) { r.WriteString(L"Name", L" data "); });
  // Each variant wraps the same key path and value name in blanks, tabs, line breaks, control
  // characters (\\x01, \\x1f) and trailing backslashes; all must still name key K and value Name.
  const std::pair<String, String> variants[] = {
      {L"  $\\K\t", L"Name"},
      {L"\r\n\\$\\K\\ ", L"   Name"},
      {L"\x01$\\K\\", L"Name\x1f "},
  };
  for (const auto& [pattern, name] : variants) {
    // Expand puts the scratch key's path inside the padding. After trimming, the first and third
    // variants have no leading backslash and still resolve from the hive.
    const String path = Expand(pattern, base_);
    SCOPED_TRACE(WideToUtf8(path) + " | " + WideToUtf8(name));
    String value;
    RegistryEx::ReadString(kCurrentUser, path, name, value, true);
    // Only names are trimmed: the stored " data " keeps its blanks.
    EXPECT_EQ(value, L" data ");

    std::vector<String> names;
    EXPECT_TRUE(RegistryEx::ReadValueNames(kCurrentUser, path, names));
    EXPECT_EQ(names, std::vector<String>{L"Name"});

    // " New\\t" is stored as New while the data "  x " keeps its blanks; deleting by "\\tNew  "
    // then finds that value.
    EXPECT_TRUE(RegistryEx::WriteString(kCurrentUser, path, L" New\t", L"  x "));
    EXPECT_EQ(Text(L"K", L"New"), L"  x ");
    EXPECT_TRUE(RegistryEx::DeleteKeyOrValue(kCurrentUser, path, L"\tNew  "));
    EXPECT_EQ(ValueNames(L"K"), std::vector<String>{L"Name"});
  }
  // No key was made under an untrimmed name.
  EXPECT_EQ(KeyNames(L""), std::vector<String>{L"K"});
  // K got no subkey from any of the padded forms either.
  EXPECT_EQ(KeyNames(L"K"), std::vector<String>{});
}

TEST_F(RegistryTest, DeleteKeyOrValue) {
  struct Case {
    const char* what;
    std::vector<String> keys;         // made first; "Key|Value" also writes a value
    String path;                      // '$' stands for the scratch key
    String valueName;
    std::vector<String> present;      // keys, or "Key|Value" for values
    std::vector<String> absent;
  };
  // As the cases show, a path without a leading backslash is resolved again below the key it
  // opens, so "$\\A\\B" deletes $\\A\\B\\$\\A\\B and keeps $\\A\\B. A blank value name trims to
  // empty and deletes the whole key, and a value name on a missing key leaves that key created and
  // empty.
  const Case cases[] = {
      {"absolute path of a missing key: made and deleted, its parent stays", {}, L"\\$\\A\\B", L"", {L"A"}, {L"A\\B"}},
      {"absolute path with a value name of a missing key: key left empty", {}, L"\\$\\A", L"Val", {L"A"}, {}},
      {"value name deletes only that value", {L"A|Val", L"A|Other", L"A\\Sub"}, L"\\$\\A", L"Val",
       {L"A|Other", L"A\\Sub"}, {L"A|Val"}},
      {"missing value", {L"A|Other"}, L"\\$\\A", L"Val", {L"A|Other"}, {}},
      {"value name of three blanks deletes the whole key", {L"A|Val", L"A\\Sub"}, L"\\$\\A", L"   ", {L""}, {L"A"}},
      {"nested subtree",
       {L"A\\B\\C\\D|x", L"A\\B\\E", L"A\\B\\F|y", L"A\\G", L"A|z", L"Sibling|keep"},
       L"\\$\\A", L"", {L"Sibling|keep"}, {L"A", L"A\\B"}},
      {"relative path leaves the key and resolves below it", {L"A\\B|keep", L"A\\B\\$\\A\\B\\C"}, L"$\\A\\B", L"",
       {L"A\\B|keep", L"A\\B\\$\\A"}, {L"A\\B\\$\\A\\B"}},
      {"relative path of a missing key leaves it created", {}, L"$\\A\\B", L"", {L"A\\B"}, {}},
  };
  // An item with '|' counts as present when its key exists and lists that value. The Exists check
  // comes first because ValueNames opens with create and would otherwise make the key.
  auto present = [&](const String& item) {
    const auto bar = item.find(L'|');
    if (bar == String::npos) return Exists(Expand(item, base_));
    const String key = Expand(item.substr(0, bar), base_);
    if (!Exists(key)) return false;
    const auto names = ValueNames(key);
    return std::find(names.begin(), names.end(), item.substr(bar + 1)) != names.end();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      TRegistry reg;
      reg.SetRootKey(kHkeyCurrentUser);
      // Deleting the scratch key resets it between cases. The block closes this connection before
      // the case runs, and With below makes the keys afresh.
      reg.DeleteKey(Path(L""));
    }
    for (const auto& item : c.keys) {
      const auto bar = item.find(L'|');
      // With no '|', bar is npos and substr(0, npos) is the whole item, so only the key is made.
      With(Expand(item.substr(0, bar), base_), [&](TRegistry& r) {
        if (bar != String::npos) r.WriteString(item.substr(bar + 1), L"data");
      });
    }
    // Every case, the missing keys and values included, must report success.
    EXPECT_TRUE(RegistryEx::DeleteKeyOrValue(kCurrentUser, Expand(c.path, base_), c.valueName));
    for (const auto& item : c.present) EXPECT_TRUE(present(item)) << WideToUtf8(item);
    for (const auto& item : c.absent) EXPECT_FALSE(present(item)) << WideToUtf8(item);
  }
  // A key left behind by a value deletion holds nothing.
  {
    TRegistry reg;
    reg.SetRootKey(kHkeyCurrentUser);
    reg.DeleteKey(Path(L""));
  }
  // After the reset the scratch key is gone, so deleting Val makes the chain down to A and leaves
  // A with no values or subkeys.
  EXPECT_TRUE(RegistryEx::DeleteKeyOrValue(kCurrentUser, Path(L"A"), L"Val"));
  EXPECT_EQ(ValueNames(L"A"), std::vector<String>{});
  EXPECT_EQ(KeyNames(L"A"), std::vector<String>{});
}

TEST_F(RegistryTest, WholeKeyDeletionWithoutKeyPathIsRefused) {
  With(L"Canary", [](TRegistry& r) { r.WriteString(L"alive", L"yes"); });
  // Each path is empty, a lone backslash or only blanks, so after trimming it names no key below
  // the hive. Combined with an empty or blank value name this would be a whole-key deletion, and
  // it is refused with false.
  for (const String path : {L"", L"\\", L"   ", L" \\ \t", L"\t\r\n"}) {
    for (const String name : {L"", L"   "}) {
      SCOPED_TRACE("path '" + WideToUtf8(path) + "' name '" + WideToUtf8(name) + "'");
      EXPECT_FALSE(RegistryEx::DeleteKeyOrValue(kCurrentUser, path, name));
    }
  }
  // The facility refuses the same, from the hive and from an open key.
  TRegistry reg;
  reg.SetRootKey(kHkeyCurrentUser);
  EXPECT_FALSE(reg.DeleteKey(L""));
  EXPECT_FALSE(reg.DeleteKey(L"\\"));
  // The last refusal is made from an open key: DeleteKey("") does not delete the key that is open.
  ASSERT_TRUE(reg.OpenKey(Path(L""), false));
  EXPECT_FALSE(reg.DeleteKey(L""));

  // The canary key and its value survive all the refused calls.
  EXPECT_TRUE(Exists(L"Canary"));
  EXPECT_EQ(Text(L"Canary", L"alive"), L"yes");
}

TEST_F(RegistryTest, ReadValueNamesListsTheKeysValues) {
  With(L"Locales", [](TRegistry& r) {
    r.WriteString(L"zeta", L"CHS");
    // The default value, named "", is listed like any other name, and so is the dword Alpha.
    r.WriteString(L"", L"default");
    WriteNumber(r, L"Alpha", 1);
  });
  // The stale entry must vanish: the listing replaces the vector's contents rather than appending
  // to them.
  std::vector<String> names{L"stale"};
  EXPECT_TRUE(RegistryEx::ReadValueNames(kCurrentUser, Path(L"Locales"), names));
#ifndef _WIN32
  EXPECT_EQ(names, (std::vector<String>{L"zeta", L"", L"Alpha"}));  // insertion order
#endif
  EXPECT_EQ(Sorted(names), (std::vector<String>{L"", L"Alpha", L"zeta"}));

  // An empty lambda only creates the key; a key with no values lists as an empty vector and still
  // returns true.
  With(L"Empty", [](TRegistry&) {});
  names = {L"stale"};
  EXPECT_TRUE(RegistryEx::ReadValueNames(kCurrentUser, Path(L"Empty"), names));
  EXPECT_EQ(names, std::vector<String>{});
}

// Paths of keys that can be neither opened nor created.
std::vector<String> UnopenableKeys(const String& base) {
  // A key name longer than the registry's limit of 255 characters.
  std::vector<String> keys{L"\\" + base + L"\\" + String(300, L'k')};
#ifndef _WIN32
  // The memory store is told to refuse opening Locked, so Locked\\Below cannot be reached either;
  // on Windows only the overlong name is used.
  RegistryMemoryStore::RefuseOpen(kHkeyCurrentUser, base + L"\\Locked");
  keys.push_back(L"\\" + base + L"\\Locked\\Below");
#endif
  return keys;
}

TEST_F(RegistryTest, KeyThatCannotBeOpenedOrCreated) {
  // For each path, listing, writing and deleting fail with false and leave the caller's vector
  // untouched. ReadString with create still returns true and empty text.
  for (const auto& path : UnopenableKeys(base_)) {
    SCOPED_TRACE(WideToUtf8(path).substr(0, 80));
    std::vector<String> names{L"keep"};
    EXPECT_FALSE(RegistryEx::ReadValueNames(kCurrentUser, path, names));
    EXPECT_EQ(names, std::vector<String>{L"keep"});
    EXPECT_FALSE(RegistryEx::WriteString(kCurrentUser, path, L"V", L"x"));
    EXPECT_FALSE(RegistryEx::DeleteKeyOrValue(kCurrentUser, path, L"V"));
    EXPECT_FALSE(RegistryEx::DeleteKeyOrValue(kCurrentUser, path, L""));
    String value = L"stale";
    EXPECT_TRUE(RegistryEx::ReadString(kCurrentUser, path, L"V", value, true));
    EXPECT_EQ(value, L"");
  }
  // The missing-key case of the listing creates nothing either.
  std::vector<String> names{L"keep"};
  EXPECT_FALSE(RegistryEx::ReadValueNames(kCurrentUser, Path(L"Missing"), names));
  EXPECT_EQ(names, std::vector<String>{L"keep"});
  EXPECT_FALSE(Exists(L"Missing"));
  // The scratch key has no subkeys, so neither the overlong key, Locked, nor Missing was made.
  EXPECT_EQ(KeyNames(L""), std::vector<String>{});
}

TEST_F(RegistryTest, WriteStringWritesTextValues) {
  // Default value, under an empty name and under one that trims to empty.
  for (const String name : {L"", L"  "}) {
    // The data is "d" plus the raw name, so the second round stores "d  ": the name is trimmed to
    // the default value, but the data is not.
    EXPECT_TRUE(RegistryEx::WriteString(kCurrentUser, Path(L"Def"), name, L"d" + name));
    EXPECT_EQ(Text(L"Def", L""), L"d" + name);
    // Both rounds write the one default value; no value named "  " appears.
    EXPECT_EQ(ValueNames(L"Def"), std::vector<String>{L""});
  }

  // A value of any other type is replaced by the text.
  const std::function<void(TRegistry&)> others[] = {
      [](TRegistry& r) { WriteNumber(r, L"V", 42); },
      [](TRegistry& r) { WriteBytes(r, L"V", {1, 2, 3}); },
      [](TRegistry& r) { WriteExpandableText(r, L"V", L"%TEMP%"); },
  };
  for (const auto& store : others) {
    // Each round first stores V as a number, as bytes or as expandable text; WriteString must then
    // leave it as plain text.
    With(L"Typed", store);
    EXPECT_TRUE(RegistryEx::WriteString(kCurrentUser, Path(L"Typed"), L"V", L"EN"));
    With(L"Typed", [](TRegistry& r) {
      EXPECT_EQ(TypeOf(r, L"V"), kText);
      EXPECT_EQ(r.ReadString(L"V"), L"EN");
    });
  }

  // Missing keys along the path are made; the text is stored with its null.
  EXPECT_TRUE(RegistryEx::WriteString(kCurrentUser, Path(L"X\\Y"), L"Locale", L" 中文 "));
  With(L"X\\Y", [](TRegistry& r) {
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    ASSERT_TRUE(r.ReadRawValue(L"Locale", type, data));
    // " 中文 " is four UTF-16 units; with its null that makes five, which is 10 bytes.
    EXPECT_EQ(data.size(), 10u);
    EXPECT_EQ(r.ReadString(L"Locale"), L" 中文 ");
  });
}

TEST_F(RegistryTest, RefusedWriteRaisesWithTheValueName) {
  // A value name longer than the registry's limit of 16383 characters.
  const String longName(16384, L'v');
  // The message carries the whole 16384-character name.
  EXPECT_EQ(ErrorOf([&] { RegistryEx::WriteString(kCurrentUser, Path(L"L"), longName, L"CHS"); }),
            L"Failed to set data for '" + longName + L"'");
  // Key L exists although the write failed, so the key is opened with create before the value is
  // set.
  EXPECT_TRUE(Exists(L"L"));
#ifndef _WIN32
  // Refusing "BDS" also refuses "bds", so the store matches value names without regard to case.
  // The message quotes the name as the caller spelled it.
  RegistryMemoryStore::RefuseValueWrite(kHkeyCurrentUser, base_ + L"\\L", L"BDS");
  EXPECT_EQ(ErrorOf([&] { RegistryEx::WriteString(kCurrentUser, Path(L"L"), L"bds", L"CHS"); }),
            L"Failed to set data for 'bds'");
  EXPECT_TRUE(RegistryEx::WriteString(kCurrentUser, Path(L"L"), L"Other", L"CHS"));
  // Only Other is listed: the refused value was not stored.
  EXPECT_EQ(ValueNames(L"L"), std::vector<String>{L"Other"});

  RegistryMemoryStore::RefuseWrites(kHkeyCurrentUser, base_ + L"\\L");
  EXPECT_EQ(ErrorOf([&] { RegistryEx::WriteString(kCurrentUser, Path(L"L"), L"Other", L"EN"); }),
            L"Failed to set data for 'Other'");
  // While the whole key refuses writes, the old text "CHS" stays.
  EXPECT_EQ(Text(L"L", L"Other"), L"CHS");
  EXPECT_TRUE(RegistryEx::DeleteKeyOrValue(kCurrentUser, Path(L"L"), L"Other"));  // refused, yet true
  // The value is still listed, so the true result does not mean the deletion happened.
  EXPECT_EQ(ValueNames(L"L"), std::vector<String>{L"Other"});
#endif
}

TEST_F(RegistryTest, FacilityReadInteger) {
  With(L"K", [](TRegistry& r) {
    WriteNumber(r, L"EnableLUA", 1);
    WriteNumber(r, L"Neg", -2);
    r.WriteString(L"Short", L"x");  // 4 bytes, as long as a dword
    r.WriteString(L"Long", L"longer text");
  });
  // A missing value and a text whose size differs from a dword raise "Failed to get data". The
  // 4-byte text "x" has a dword's size and fails only on its type.
  const std::pair<String, String> errors[] = {
      {L"Missing", L"Failed to get data for 'Missing'"},
      {L"Short", L"Invalid data type for 'Short'"},
      {L"Long", L"Failed to get data for 'Long'"},
  };
  // kKeyRead opens with read access only, which is why the write and DeleteValue below fail.
  TRegistry reg(kKeyRead);
  reg.SetRootKey(kHkeyCurrentUser);
  ASSERT_TRUE(reg.OpenKeyReadOnly(Path(L"K")));
  EXPECT_EQ(reg.ReadInteger(L"EnableLUA"), 1);
  EXPECT_EQ(reg.ReadInteger(L"Neg"), -2);
  for (const auto& e : errors) EXPECT_EQ(ErrorOf([&] { reg.ReadInteger(e.first); }), e.second);
  // A read-only key refuses writes and deletions.
  EXPECT_EQ(ErrorOf([&] { WriteNumber(reg, L"EnableLUA", 0); }),
            L"Failed to set data for 'EnableLUA'");
  EXPECT_FALSE(reg.DeleteValue(L"EnableLUA"));
  EXPECT_EQ(reg.ReadInteger(L"EnableLUA"), 1);
  // A read-only open of a missing key fails and, unlike OpenKey with create, makes nothing.
  EXPECT_FALSE(reg.OpenKeyReadOnly(Path(L"Missing")));
  EXPECT_FALSE(Exists(L"Missing"));
}

TEST_F(RegistryTest, FacilityPathsAndNames) {
  With(L"MixedCase\\Sub", [](TRegistry& r) { r.WriteString(L"Name", L"one"); });

  // Leading and trailing backslashes and letter case name the same key; the
  // key keeps the spelling it was made with. A path without a leading
  // backslash is taken from the hive when no key is open.
  for (const String& path : {Path(L"mixedcase\\SUB"), Path(L"MIXEDCASE\\sub\\"), base_ + L"\\MixedCase\\Sub"}) {
    SCOPED_TRACE(WideToUtf8(path));
    // A new TRegistry for each path keeps an open key from affecting resolution, so the third
    // path, which has no leading backslash, resolves from the hive.
    TRegistry fresh;
    fresh.SetRootKey(kHkeyCurrentUser);
    ASSERT_TRUE(fresh.OpenKey(path, false));
    // Value names also match regardless of case: "NAME" finds Name.
    EXPECT_EQ(fresh.ReadString(L"NAME"), L"one");
  }
  // After the differently cased opens there is still one key, spelled MixedCase as it was made.
  EXPECT_EQ(KeyNames(L""), std::vector<String>{L"MixedCase"});

  // A relative path opens below the open key; a failed open keeps it open.
  TRegistry reg;
  reg.SetRootKey(kHkeyCurrentUser);
  ASSERT_TRUE(reg.OpenKey(Path(L"MixedCase"), false));
  ASSERT_TRUE(reg.OpenKey(L"Sub", false));
  EXPECT_EQ(reg.ReadString(L"Name"), L"one");
  // Sub\\Sub does not exist and is not created; the failed open leaves Sub open, as the next read
  // shows.
  EXPECT_FALSE(reg.OpenKey(L"Sub", false));  // Sub\Sub
  EXPECT_EQ(reg.ReadString(L"Name"), L"one");

  // A key deleted while open reads as empty and refuses writes.
  {
    TRegistry other;
    other.SetRootKey(kHkeyCurrentUser);
    // The deletion goes through a separate connection while reg still holds Sub open; the block
    // ends that connection before reg is used again.
    EXPECT_TRUE(other.DeleteKey(Path(L"MixedCase")));
    EXPECT_FALSE(other.KeyExists(Path(L"MixedCase")));
  }
  // Reads through the stale handle give empty text and false instead of raising; the write raises
  // with the value name.
  EXPECT_EQ(reg.ReadString(L"Name"), L"");
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
  EXPECT_FALSE(reg.ReadRawValue(L"Name", type, data));
  EXPECT_EQ(ErrorOf([&] { reg.WriteString(L"Name", L"two"); }), L"Failed to set data for 'Name'");
}

}  // namespace
