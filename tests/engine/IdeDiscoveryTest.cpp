// Discovery of the IDE: the probes asked in the order of the start-up checks,
// each only when the one before found what it looked for, and the RootDir
// value read exactly from the IDE's key.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "EngineFixture.h"
#include "IdeDiscovery.h"
#include "MessageTable.h"

namespace {

// FindIde reports this key with a trailing backslash, and ReadIdeRootDir reads RootDir below it.
const wchar_t* const kIdeKey = L"Software\\Embarcadero\\BDS\\15.0";

// Probes over a scripted registration that record what they were asked.
struct ScriptedProbes : IIdeProbes {
  String productVersion = L"21.0";
  String rootDir = L"C:\\Studio\\";
  std::map<String, String> versions;
  // Each probe call appends one line in call order, so the cases can check which probes ran and in
  // what sequence.
  std::vector<String> asked;

  // Key and value are joined with no separator, so kSetting shows the full path that FindIde
  // passed.
  String ReadIdeSetting(const String& key, const String& value) override {
    asked.push_back(L"setting " + key + value);
    return productVersion;
  }
  String ReadIdeRootDir() override {
    asked.push_back(L"root");
    return rootDir;
  }
  String GetFileVersionText(const String& file) override {
    asked.push_back(L"version " + file);
    const auto it = versions.find(file);
    // A file not in the map gives empty text, as when bds.exe is missing.
    return it == versions.end() ? String() : it->second;
  }
};

struct DiscoveryCase {
  const char* name;
  String productVersion;
  String rootDir;
  // The expectations start here: the probes asked, then the fields of the IdeFindings.
  String bdsVersion;  // of C:\Studio\bin\bds.exe
  std::vector<String> asked;
  bool registered;
  String root;
  bool versionMatches;
};

const String kSetting = L"setting Software\\Embarcadero\\BDS\\15.0\\ProductVersion";
const String kVersion = L"version C:\\Studio\\bin\\bds.exe";

}  // namespace

TEST(IdeDiscovery, AsksEachProbeOnlyAfterTheOneBeforeFoundItsValue) {
  // An empty ProductVersion stops after the first probe, and an empty root stops before the
  // version is read. A root without its backslash gets one before "bin\\bds.exe" is appended. Any
  // other version text, empty included, keeps registered true and versionMatches false.
  const DiscoveryCase cases[] = {
      {"no ProductVersion: nothing more is asked", L"", L"C:\\Studio\\", L"21.0.17707.5020", {kSetting}, false, L"", false},
      {"no RootDir: no version is asked", L"21.0", L"", L"21.0.17707.5020", {kSetting, L"root"}, false, L"", false},
      {"the expected build", L"21.0", L"C:\\Studio\\", L"21.0.17707.5020", {kSetting, L"root", kVersion}, true,
       L"C:\\Studio\\", true},
      {"a root without its backslash gets one", L"21.0", L"C:\\Studio", L"21.0.17707.5020",
       {kSetting, L"root", kVersion}, true, L"C:\\Studio\\", true},
      {"another build", L"21.0", L"C:\\Studio\\", L"21.0.17707.5021", {kSetting, L"root", kVersion}, true,
       L"C:\\Studio\\", false},
      {"no bds.exe", L"21.0", L"C:\\Studio\\", L"", {kSetting, L"root", kVersion}, true, L"C:\\Studio\\", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedProbes probes;
    probes.productVersion = c.productVersion;
    probes.rootDir = c.rootDir;
    probes.versions[L"C:\\Studio\\bin\\bds.exe"] = c.bdsVersion;
    const IdeFindings found = FindIde(probes);
    EXPECT_EQ(probes.asked, c.asked);
    EXPECT_EQ(found.registered, c.registered);
    EXPECT_EQ(found.rootDir, c.root);
    EXPECT_EQ(found.versionMatches, c.versionMatches);
    // bdsVersion is filled only for a registered IDE; otherwise it stays empty.
    EXPECT_EQ(found.bdsVersion, c.registered ? c.bdsVersion : String());
    EXPECT_EQ(found.key, String(kIdeKey) + L"\\");
    // The expected build is the same whatever the probes answered.
    EXPECT_EQ(found.expectedVersion, L"21.0.17707.5020");
  }
}

class IdeRootDirTest : public ::testing::Test {
 protected:
  // Clearing before and after each test keeps values written here from reaching other tests.
  void SetUp() override { ClearIdeRegistry(); }
  void TearDown() override { ClearIdeRegistry(); }
};

TEST_F(IdeRootDirTest, ReadIdeRootDirReadsTheIdeKeyExactly) {
  const String key = L"\\" + String(kIdeKey);
  // ASSERT stops the test if message 5 is not the key with its trailing backslash.
  ASSERT_EQ(LoadMessageText(5), String(kIdeKey) + L"\\");
  // The value comes back exactly as stored: the surrounding spaces stay, the trailing backslash
  // stays and nothing is added to an empty value.
  for (const wchar_t* root : {L"C:\\Program Files (x86)\\Embarcadero\\Studio\\15.0\\", L" C:\\Studio\\15.0 ", L""}) {
    SetValue(key, L"RootDir", root);
    EXPECT_EQ(ReadIdeRootDir(), root);
  }
  ClearIdeRegistry();
  // A key without RootDir reads as empty.
  MakeKey(key);
  EXPECT_EQ(ReadIdeRootDir(), L"");
  ClearIdeRegistry();
  // With the key gone the read is empty, and the KeyExists check shows that reading did not create
  // the key.
  EXPECT_EQ(ReadIdeRootDir(), L"");
  EXPECT_FALSE(KeyExists(key)) << "reading created the key";
}
