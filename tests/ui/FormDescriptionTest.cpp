/*
 * Tests the parser of textual form descriptions. One sample covering every value kind and every
 * form of nesting is parsed and inspected. A table of malformed texts must each raise
 * EFormDescriptionError with the expected line and a message fragment. The result is a tree of
 * TObjectDesc holding properties, child objects and collection items.
 */
#include <gtest/gtest.h>

#include "FormDescription.h"

namespace {

// The property of that name (exact), or nullptr.
const TPropertyDesc* Find(const TObjectDesc& object, std::wstring_view name) {
  // Returns the first match; since the parser rejects a property given twice, that match is the
  // only one.
  for (const auto& p : object.Properties)
    if (p.Name == name) return &p;
  return nullptr;
}

TEST(FormDescription, ParsesObjectsPropertiesAndEveryValueKind) {
  const char* text =
      "\xEF\xBB\xBF// leading comment\n"
      "object MainForm: TMainForm\n"
      "  ClientWidth = 352\n"
      "  Font.Height = -12\n"
      "  Font.Name = '微软雅黑'\n"
      "  Caption = 'it''s' #13#10 'next' +\n"
      "    ' line'\n"
      "  BorderIcons = [biSystemMenu, biMinimize]\n"
      "  Empty = []\n"
      "  Visible = True\n"
      "  object StatusBar1: TStatusBar\n"
      "    Panels = <\n"
      "      item\n"
      "        Width = 310\n"
      "        Text = ''\n"
      "      end\n"
      "      item\n"
      "      end>\n"
      "    object Inner: TButton\n"
      "    end\n"
      "  end\n"
      "  object Memo1: TMemo\n"
      "    Lines.Strings = (\n"
      "      ''\n"
      "      'second')\n"
      "  end\n"
      "end\n";
  TObjectDesc d = ParseFormDescription(text);
  EXPECT_EQ(d.Name, L"MainForm");
  EXPECT_EQ(d.ClassName, L"TMainForm");
  EXPECT_EQ(d.Line, 2);
  // Seven properties: nested objects go to Children, not Properties, and a dotted name such as
  // Font.Height stays a single property name.
  ASSERT_EQ(d.Properties.size(), 7u);
  EXPECT_EQ(Find(d, L"ClientWidth")->Value.Integer, 352);
  EXPECT_EQ(Find(d, L"Font.Height")->Value.Integer, -12);
  EXPECT_EQ(Find(d, L"Font.Height")->Line, 4);
  EXPECT_EQ(Find(d, L"Font.Name")->Value.Text, L"微软雅黑");
  EXPECT_EQ(Find(d, L"Caption")->Value.kind, TPropertyValue::Kind::QuotedString);
  // '' inside quotes is one apostrophe, and #13#10 character codes, adjacent quoted parts and a
  // '+' continuation onto the next line all join into one string.
  EXPECT_EQ(Find(d, L"Caption")->Value.Text, L"it's\r\nnext line");
  EXPECT_EQ(Find(d, L"BorderIcons")->Value.kind, TPropertyValue::Kind::Set);
  EXPECT_EQ(Find(d, L"BorderIcons")->Value.Items, (std::vector<String>{L"biSystemMenu", L"biMinimize"}));
  // An empty set is still of kind Set, just with no Items.
  EXPECT_TRUE(Find(d, L"Empty")->Value.Items.empty());
  EXPECT_EQ(Find(d, L"Visible")->Value.kind, TPropertyValue::Kind::Identifier);
  EXPECT_EQ(Find(d, L"Visible")->Value.Text, L"True");
  EXPECT_EQ(Find(d, L"Missing"), nullptr);

  ASSERT_EQ(d.Children.size(), 2u);
  const TObjectDesc& bar = d.Children[0];
  EXPECT_EQ(bar.Name, L"StatusBar1");
  const TPropertyValue& panels = Find(bar, L"Panels")->Value;
  ASSERT_EQ(panels.kind, TPropertyValue::Kind::Collection);
  // Each item ... end becomes one TObjectDesc in Collection; an item with nothing in it still
  // counts.
  ASSERT_EQ(panels.Collection.size(), 2u);
  ASSERT_EQ(panels.Collection[0].Properties.size(), 2u);
  EXPECT_EQ(panels.Collection[0].Properties[0].Value.Integer, 310);
  EXPECT_EQ(panels.Collection[0].Properties[1].Value.Text, L"");
  EXPECT_TRUE(panels.Collection[1].Properties.empty());
  ASSERT_EQ(bar.Children.size(), 1u);
  EXPECT_EQ(bar.Children[0].ClassName, L"TButton");

  const TPropertyValue& lines = Find(d.Children[1], L"Lines.Strings")->Value;
  EXPECT_EQ(lines.kind, TPropertyValue::Kind::StringList);
  // A parenthesised list keeps its empty strings as items.
  EXPECT_EQ(lines.Items, (std::vector<String>{L"", L"second"}));
}

TEST(FormDescription, RejectsMalformedTextNamingTheLine) {
  struct Case {
    const char* text;
    int line;
    const wchar_t* fragment;
  };
  const Case cases[] = {
      {"", 1, L"'object' expected"},
      {"  \n thing A: T\nend", 2, L"'object' expected"},
      {"object A: TForm\n  X = 1\n", 3, L"'end' of object 'A' missing"},
      {"object A TForm\nend", 1, L"':' expected"},
      {"object A.B: TForm\nend", 1, L"must not contain '.'"},
      {"object A: TForm\n  X = 'abc\nend", 2, L"unterminated string"},
      {"object A: TForm\n  X = 1\n  X = 2\nend", 3, L"'X' given twice"},
      {"object A: TForm\nend\nextra", 3, L"text after the end"},
      {"object A: TForm\n  X = [a, ]\nend", 2, L"set member expected"},
      {"object A: TForm\n  X = 99999999999\nend", 2, L"out of range"},
      {"object A: TForm\n  X = 12abc\nend", 2, L"malformed number"},
      {"object A: TForm\n  X = 'a' +\nend", 3, L"string expected after '+'"},
      {"object A: TForm\n  X = #\nend", 2, L"malformed character code"},
      {"object A: TForm\n  X =\nend", 3, L"value expected"},
      {"object A: TForm\n  X = ('a' 1)\nend", 2, L"')' expected"},
      {"object A: TForm\n  P = <\n    item\n      W = 1\n  >\nend", 5, L"property name expected"},
      {"object A: TForm\n  P = <\n    item\n      W = 1\n      W = 2\n    end>\nend", 5, L"'W' given twice"},
      {"object A: TForm\n  object B: T\n  end\n  object B: T\n  end\nend", 4, L"'B' used twice"},
      {"object A: TForm\n  X = 1 $\nend", 2, L"unexpected character"},
      {"object A: TForm\n  X.. = 1\nend", 2, L"malformed name"},
  };
  for (const auto& c : cases) {
    try {
      ParseFormDescription(c.text);
      ADD_FAILURE() << "no error for: " << c.text;
    } catch (const EFormDescriptionError& e) {
      // Line() and the message must agree: the message itself has to contain "line N".
      EXPECT_EQ(e.Line(), c.line) << c.text << " -> " << e.what();
      EXPECT_NE(e.Message().find(c.fragment), String::npos) << c.text << " -> " << e.what();
      EXPECT_NE(e.Message().find(L"line " + std::to_wstring(c.line)), String::npos) << e.what();
    }
  }
}

}  // namespace
