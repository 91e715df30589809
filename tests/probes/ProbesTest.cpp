/*
 * Tests the registry and system probes: reading an IDE setting, the user account control policy,
 * administrator and 64-bit detection, and file version text. Each helper opens its own TRegistry
 * rooted at a hive, so tests write a key, call the probe and compare. Off Windows the registry is
 * an in-memory store, which is reset before every test. After each registry case the test checks
 * that the probe left no key open. SavedValue records a value in a key the test does not own and
 * puts it back when it is destroyed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "Exceptions.h"
#include "Fixtures.h"
#include "Registry.h"
#include "RegistryValues.h"
#include "Probes.h"

#ifdef _WIN32
#include <windows.h>
#include <shlobj.h>
#else
#include <unistd.h>

#include "RegistryMemoryStore.h"
#endif

namespace {

using namespace registry_values;

using KeySetup = std::function<void(TRegistry&)>;

int ProcessId() {
#ifdef _WIN32
  return static_cast<int>(::GetCurrentProcessId());
#else
  return static_cast<int>(::getpid());
#endif
}

// Opens (creating) the key and lets setup write to it.
void WriteKey(HiveHandle hive, const String& key, const KeySetup& setup) {
  TRegistry r;
  r.SetRootKey(hive);
  // ASSERT_TRUE in a void helper only returns from the helper, so on failure setup is skipped and
  // the test goes on.
  ASSERT_TRUE(r.OpenKey(key, true)) << WideToUtf8(key);
  setup(r);
}

bool KeyExists(HiveHandle hive, const String& key) {
  TRegistry r;
  r.SetRootKey(hive);
  return r.KeyExists(key);
}

void DeleteKey(HiveHandle hive, const String& key) {
  TRegistry r;
  r.SetRootKey(hive);
  r.DeleteKey(key);
}

// The state of one value, kept to put it back after a test that changes a
// key it does not own (the IDE key, the user account control policy): its
// type and bytes exactly as stored.
class SavedValue {
 public:
  // Records whether the key existed and, if it could be opened read-only, the value's raw type and
  // bytes. If the read fails, valueExisted_ stays false, so the destructor deletes the value
  // instead of rewriting it.
  SavedValue(HiveHandle hive, String key, String name) : hive_(hive), key_(std::move(key)), name_(std::move(name)) {
    keyExisted_ = KeyExists(hive_, key_);
    TRegistry r;
    r.SetRootKey(hive_);
    if (keyExisted_ && r.OpenKeyReadOnly(key_)) valueExisted_ = r.ReadRawValue(name_, type_, data_);
  }
  // A key that did not exist before is removed whole. Otherwise the value is rewritten or deleted,
  // and a key that can no longer be opened is left as it is.
  ~SavedValue() {
    if (!keyExisted_) {
      DeleteKey(hive_, L"\\" + key_);
      return;
    }
    TRegistry r;
    r.SetRootKey(hive_);
    if (!r.OpenKey(key_, false)) return;
    if (valueExisted_) r.WriteRawValue(name_, type_, data_);
    else r.DeleteValue(name_);
  }
  SavedValue(const SavedValue&) = delete;
  SavedValue& operator=(const SavedValue&) = delete;

  bool KeyExisted() const { return keyExisted_; }

 private:
  HiveHandle hive_;
  String key_, name_;
  bool keyExisted_ = false;
  bool valueExisted_ = false;
  std::uint32_t type_ = 0;
  std::vector<std::uint8_t> data_;
};

class Probes : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef _WIN32
    RegistryMemoryStore::Reset();
#endif
  }
  void ExpectNoKeyLeftOpen() {
#ifndef _WIN32
    EXPECT_EQ(RegistryMemoryStore::OpenKeyCount(), 0);
#endif
  }
};

TEST_F(Probes, ReadIdeSettingReadsTextValuesOfTheCurrentUser) {
  // The process id keeps the test key apart from other test processes running at the same time.
  const String key = L"Software\\LumivarTests\\probes-" + std::to_wstring(ProcessId());
  struct Case {
    const char* what;
    KeySetup setup;
    const wchar_t* expected;  // null: raises ERegistryException
  };
  const Case cases[] = {
      {"text", [](TRegistry& r) { r.WriteString(L"ProductVersion", L"21.0"); }, L"21.0"},
      {"expandable text", [](TRegistry& r) { WriteExpandableText(r, L"ProductVersion", L"%BDS%\\x"); }, L"%BDS%\\x"},
      {"empty text", [](TRegistry& r) { r.WriteString(L"ProductVersion", L""); }, L""},
      {"value missing", [](TRegistry& r) { r.WriteString(L"Other", L"x"); }, L""},
      {"integer", [](TRegistry& r) { WriteNumber(r, L"ProductVersion", 21); }, nullptr},
  };
  for (const Case& c : cases) {
    // Deleting first makes each case see only the values its own setup writes.
    DeleteKey(kHkeyCurrentUser, L"\\" + key);
    WriteKey(kHkeyCurrentUser, key, c.setup);
    // Given with a trailing backslash, as the IDE key is.
    if (c.expected) {
      EXPECT_EQ(ReadIdeSetting(key + L"\\", L"ProductVersion"), c.expected) << c.what;
    } else {
      try {
        ReadIdeSetting(key + L"\\", L"ProductVersion");
        ADD_FAILURE() << c.what << ": no error raised";
      } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), L"Invalid data type for 'ProductVersion'") << c.what;
      }
    }
    ExpectNoKeyLeftOpen();
  }
  // Deleted here so the final check reads a key that is truly missing.
  DeleteKey(kHkeyCurrentUser, L"\\" + key);

  // A missing key reads as "" and is not created.
  EXPECT_EQ(ReadIdeSetting(key + L"\\", L"ProductVersion"), L"");
  EXPECT_FALSE(KeyExists(kHkeyCurrentUser, key));
  // WriteKey also created the LumivarTests parent key, which is removed here too.
  DeleteKey(kHkeyCurrentUser, L"\\Software\\LumivarTests");
}

TEST_F(Probes, IsUacEnabledFollowsThePolicyValue) {
  // Built before the skip, so its destructor restores the policy value even when the test is
  // skipped below.
  const SavedValue saved(kHkeyLocalMachine, kUacPolicyKey, kUacPolicyValue);
  {
    TRegistry probe;
    probe.SetRootKey(kHkeyLocalMachine);
    // Opening with create under the local machine hive usually needs administrator rights, so the
    // test is skipped rather than failed when that is refused.
    if (!probe.OpenKey(kUacPolicyKey, true)) GTEST_SKIP() << "the policy key cannot be written here";
  }

  struct Case {
    const char* what;
    KeySetup setup;
    bool expected;
    bool raises;
  };
  const Case cases[] = {
      {"EnableLUA 1", [](TRegistry& r) { WriteNumber(r, kUacPolicyValue, 1); }, true, false},
      {"EnableLUA 0", [](TRegistry& r) { WriteNumber(r, kUacPolicyValue, 0); }, false, false},
      {"EnableLUA negative", [](TRegistry& r) { WriteNumber(r, kUacPolicyValue, -2); }, true, false},
      {"EnableLUA missing", [](TRegistry& r) { r.DeleteValue(kUacPolicyValue); }, false, false},
      {"EnableLUA as text", [](TRegistry& r) { r.WriteString(kUacPolicyValue, L"1"); }, false, true},
  };
  for (const Case& c : cases) {
    WriteKey(kHkeyLocalMachine, kUacPolicyKey, c.setup);
    if (c.raises) {
      try {
        IsUacEnabled();
        ADD_FAILURE() << c.what << ": no error raised";
      } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), L"Invalid data type for 'EnableLUA'") << c.what;
      }
    } else {
      EXPECT_EQ(IsUacEnabled(), c.expected) << c.what;
    }
    ExpectNoKeyLeftOpen();
  }

  // Before Windows 6.0 there is no user account control, whatever the registry says.
  WriteKey(kHkeyLocalMachine, kUacPolicyKey, [](TRegistry& r) { WriteNumber(r, kUacPolicyValue, 1); });
  // With EnableLUA set to 1, the version still decides: 5 gives false and 6 gives true.
  EXPECT_FALSE(IsUacEnabledOnWindowsVersion(5));
  EXPECT_TRUE(IsUacEnabledOnWindowsVersion(6));
}

#ifndef _WIN32
TEST_F(Probes, IsUacEnabledIsFalseWhenThePolicyKeyCannotBeOpened) {
  EXPECT_FALSE(IsUacEnabled());  // no key at all
  WriteKey(kHkeyLocalMachine, kUacPolicyKey, [](TRegistry& r) { WriteNumber(r, kUacPolicyValue, 1); });
  ASSERT_TRUE(IsUacEnabled());
  // Once the store refuses to open the key, the probe reports false instead of raising an error.
  RegistryMemoryStore::RefuseOpen(kHkeyLocalMachine, kUacPolicyKey);
  EXPECT_FALSE(IsUacEnabled());
  ExpectNoKeyLeftOpen();
}
#endif

#ifdef _WIN32
bool RunsUnderWine() {
  // Only Wine's ntdll exports wine_get_version, so finding it tells Wine from Windows.
  return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}
#endif

TEST_F(Probes, AdministratorAndSystemKind) {
#ifdef _WIN32
  // Wine runs every program with administrator rights; on Windows the shell's
  // own test must agree.
  EXPECT_EQ(IsAdministrator(), RunsUnderWine() ? true : ::IsUserAnAdmin() != FALSE);
  // A 32-bit process under WOW64 is told the native architecture here.
  const char* native = std::getenv("PROCESSOR_ARCHITEW6432");
  const bool x64OrItanium = native && (std::string(native) == "AMD64" || std::string(native) == "IA64");
  EXPECT_EQ(IsWin64(), x64OrItanium);
#else
  // Off Windows, the administrator test is the effective user id being 0, and the process is never
  // reported as 64-bit Windows.
  EXPECT_EQ(IsAdministrator(), ::geteuid() == 0);
  EXPECT_FALSE(IsWin64());
#endif
  // A relative id that names no built-in group.
  EXPECT_FALSE(IsMemberOfBuiltinGroup(0x7FFFFFF0u));
}

TEST_F(Probes, GetFileVersionTextGivesTheFileVersion) {
  // plain.exe gives empty text, which is what the probe returns for a file whose version it cannot
  // read.
  EXPECT_EQ(GetFileVersionText(FixturePath(L"ide21.exe")), L"21.0.17707.5020");
  EXPECT_EQ(GetFileVersionText(FixturePath(L"plain.exe")), L"");
}

}  // namespace
