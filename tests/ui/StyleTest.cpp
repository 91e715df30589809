/*
 * Tests two parts of styling. The first is TStyle::Parse, which reads key = value text and throws
 * EStyleError with a message naming the line and the key. The second is Application->SetStyle,
 * which looks a style up among the executable's resources. The fixture resets the style before and
 * after each test and collects every exception reported through OnException, so a lookup's failure
 * is checked by its message and not by a dialog.
 */
#include <gtest/gtest.h>

#include "Forms.h"
#include "Style.h"

namespace {

TEST(Style, ParsesColoursMetricsAndNames) {
  // The text mixes a byte-order mark, a comment, CR LF and LF breaks, a blank line, and spaces
  // around key and value, and all of these must parse.
  TStyle s = TStyle::Parse(
      "\xEF\xBB\xBF# comment\r\n"
      "Name = Metropolis UI Green\r\n"
      "\r\n"
      "FontName = 微软雅黑\n"
      "Accent = #2E8B4E\n"
      "  Window=#f2f5f3  \n"
      "ButtonBorderWidth = 2\n");
  EXPECT_EQ(s.Name, L"Metropolis UI Green");
  EXPECT_EQ(s.FontName, L"微软雅黑");
  EXPECT_EQ(s.Accent, RGB(0x2E, 0x8B, 0x4E));
  EXPECT_EQ(s.Window, RGB(0xF2, 0xF5, 0xF3));
  EXPECT_EQ(s.ButtonBorderWidth, 2);
  // Keys left out keep the system-colour default.
  EXPECT_EQ(s.EditText, TStyle::Default().EditText);
}

TEST(Style, RejectsMalformedText) {
  struct Case {
    const char* text;
    const wchar_t* fragment;
  };
  const Case cases[] = {
      {"Name = A\nAccent = green\n", L"Style line 2: colour #RRGGBB expected for Accent"},
      {"Name = A\nAccent = #12345G\n", L"colour #RRGGBB expected"},
      {"Name = A\nAccent = #1234567\n", L"colour #RRGGBB expected"},
      {"Name = A\nAccnet = #123456\n", L"Style line 2: unknown key 'Accnet'"},
      {"Name = A\nFocusInset = -1\n", L"number 0-999 expected for FocusInset"},
      {"Name = A\njust text\n", L"Style line 2: '=' expected"},
      {"Name =\n", L"Name is empty"},
      {"Accent = #123456\n", L"without Name"},
  };
  for (const auto& c : cases) {
    try {
      TStyle::Parse(c.text);
      // Reached only when Parse returned without throwing.
      ADD_FAILURE() << "no error for: " << c.text;
    } catch (const EStyleError& e) {
      // Only a substring is required, so a case can pin just the part that matters.
      EXPECT_NE(e.Message().find(c.fragment), String::npos) << c.text << " -> " << e.what();
    }
  }
}

// Style lookup among the executable's VCLSTYLE resources; the report's
// message is captured through OnException (the dialog itself is covered in
// the dialog tests).
class StyleLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    Application->Initialize();
    Application->ResetStyle();
    // The stored exception is rethrown so its Message can be read. Only exceptions derived from
    // Exception are recorded.
    Application->OnException = [this](std::exception_ptr e) {
      try {
        std::rethrow_exception(e);
      } catch (const Exception& x) {
        reported.push_back(x.Message());
      }
    };
  }
  void TearDown() override {
    // The handler captures this, so it is cleared before the fixture is destroyed.
    Application->OnException = nullptr;
    Application->ResetStyle();
  }
  std::vector<String> reported;
};

TEST_F(StyleLookup, MatchesResourceOrDeclaredNameWithoutCase) {
  struct Case {
    const wchar_t* name;
    COLORREF accent;
  };
  const Case cases[] = {
      {L"Metropolis UI Green", RGB(0x2E, 0x8B, 0x4E)},
      {L"metropolis ui green", RGB(0x2E, 0x8B, 0x4E)},
      {L"METROPOLISUIGREEN", RGB(0x2E, 0x8B, 0x4E)},
      {L"sample declared", RGB(0x10, 0x20, 0x30)},  // only its declared Name matches
  };
  EXPECT_FALSE(StyleApplied());
  for (const auto& c : cases) {
    // Resetting first means StyleApplied can only come from this case's own SetStyle.
    Application->ResetStyle();
    EXPECT_TRUE(Application->SetStyle(c.name)) << WideToUtf8(c.name);
    EXPECT_TRUE(StyleApplied());
    EXPECT_EQ(CurrentStyle().Accent, c.accent) << WideToUtf8(c.name);
  }
  // Successful lookups report nothing.
  EXPECT_TRUE(reported.empty());
}

TEST_F(StyleLookup, MissingOrBrokenStyleReportsAndKeepsTheDefaultLook) {
  struct Case {
    const wchar_t* name;
    const wchar_t* message;
  };
  const Case cases[] = {
      {L"Metropolis UI Blue", L"Style 'Metropolis UI Blue' not found"},
      {L"Broken Style", L"Style line 2: colour #RRGGBB expected for Accent"},
  };
  for (const auto& c : cases) {
    reported.clear();
    // On failure SetStyle returns false and leaves no style applied. Window keeps the system
    // button-face colour.
    EXPECT_FALSE(Application->SetStyle(c.name));
    EXPECT_FALSE(StyleApplied());
    EXPECT_EQ(CurrentStyle().Window, GetSysColor(COLOR_BTNFACE));
    // Exactly one report per failure. Clearing at the top of the loop keeps this count per case.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], c.message);
  }
}

}  // namespace
