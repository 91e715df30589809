// The IDE registry adjustments: locale values and the layout keys.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "IdeRegistry.h"

namespace {

// Both keys begin with a backslash, the form the test helpers take.
const wchar_t* const kLocales = L"\\Software\\Embarcadero\\Locales";
const wchar_t* const kBds = L"\\Software\\Embarcadero\\BDS\\15.0";

class IdeRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearIdeRegistry(); }
  void TearDown() override { ClearIdeRegistry(); }
};

}  // namespace

// SetIdeLocale writes the code to every value under Locales, the default value among them, and
// adds no value.
TEST_F(IdeRegistryTest, EveryLocaleValueGetsTheCode) {
  SetLocaleValue(L"C:\\Program Files\\Embarcadero\\Studio\\15.0\\bin\\bds.exe", L"EN");
  SetLocaleValue(L"Other", L"DE");
  SetLocaleValue(L"", L"JA");  // the default value is listed under an empty name
  // The second pass, with EN, shows values already set to CHS being overwritten.
  for (const bool chinese : {true, false}) {
    const String code = chinese ? L"CHS" : L"EN";
    SetIdeLocale(LocaleValues(), code);
    for (const auto& name : LocaleValueNames()) EXPECT_EQ(LocaleValue(name), code) << WideToUtf8(name);
    EXPECT_EQ(LocaleValueNames().size(), 3u);
  }
}

// The new code is written under the trimmed name, and the padded value keeps DE.
TEST_F(IdeRegistryTest, BlankedNameIsWrittenTrimmed) {
  SetLocaleValue(L" Padded ", L"DE");
  SetIdeLocale(LocaleValues(), L"CHS");
  EXPECT_EQ(LocaleValue(L" Padded "), L"DE");
  EXPECT_EQ(LocaleValue(L"Padded"), L"CHS");
}

// A missing Locales key is not created, and an empty one gets no values.
TEST_F(IdeRegistryTest, MissingOrEmptyLocalesKeyGetsNothing) {
  SetIdeLocale(LocaleValues(), L"CHS");
  EXPECT_FALSE(KeyExists(kLocales));
  MakeKey(kLocales);
  SetIdeLocale(LocaleValues(), L"CHS");
  EXPECT_TRUE(LocaleValueNames().empty());
}

// Only the Toolbars key, the Mapping key and the Collapsed Categories value go; other values of
// ToolForm and of other keys stay.
TEST_F(IdeRegistryTest, ResetLayoutDeletesTheThreeEntriesOnly) {
  SetValue(String(kBds) + L"\\Toolbars\\Standard", L"Visible", L"1");
  SetValue(String(kBds) + L"\\ToolForm", L"Collapsed Categories", L"Delphi Files");
  SetValue(String(kBds) + L"\\ToolForm", L"Width", L"200");
  SetValue(String(kBds) + L"\\ToolForm\\Mapping", L"Map", L"1");
  SetValue(String(kBds) + L"\\Editor", L"Font", L"Consolas");
  ResetIdeLayout(LayoutEntries());
  EXPECT_FALSE(KeyExists(String(kBds) + L"\\Toolbars"));
  EXPECT_FALSE(KeyExists(String(kBds) + L"\\ToolForm\\Mapping"));
  EXPECT_FALSE(ValueExists(String(kBds) + L"\\ToolForm", L"Collapsed Categories"));
  EXPECT_TRUE(ValueExists(String(kBds) + L"\\ToolForm", L"Width"));
  EXPECT_TRUE(ValueExists(String(kBds) + L"\\Editor", L"Font"));
}

// On an empty profile the reset leaves a ToolForm key behind, while Toolbars and Mapping stay
// absent.
TEST_F(IdeRegistryTest, ResetLayoutOnAnEmptyProfileLeavesAnEmptyToolFormKey) {
  ResetIdeLayout(LayoutEntries());
  EXPECT_TRUE(KeyExists(String(kBds) + L"\\ToolForm"));
  EXPECT_FALSE(KeyExists(String(kBds) + L"\\Toolbars"));
  EXPECT_FALSE(KeyExists(String(kBds) + L"\\ToolForm\\Mapping"));
}
