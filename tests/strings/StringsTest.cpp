/*
 * Checks the program's text helpers against literal expectations: placeholder filling, UTF-8
 * conversion with replacement of bad bytes, ASCII-only case folding, trimming of blanks and
 * control characters, and decimal formatting. The numeric cases use std::to_wstring as the
 * reference, so DecimalText must match it character for character for every integer type tried.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <string>

#include "Strings.h"

TEST(Strings, FormatFillsPlaceholdersInOrder) {
  struct Case { const wchar_t* fmt; std::vector<std::wstring> args; const wchar_t* expected; };
  const Case cases[] = {
      {L"正在%s,请稍候......", {L"切换中文版"}, L"正在切换中文版,请稍候......"},
      {L"当前系统中 %s 版本(%s)与中文版的版本(%s)不一致错误！", {L"XE7up1", L"", L"21.0.17707.5020"},
       L"当前系统中 XE7up1 版本()与中文版的版本(21.0.17707.5020)不一致错误！"},
      {L"100%% %s", {L"done"}, L"100% done"},
      {L"%s and %s", {L"one"}, L"one and "},
  };
  for (const auto& c : cases) {
    std::wstring out;
    // Only one- and three-argument cases are dispatched; a case of any other size would leave out
    // empty and fail. The table shows that %% yields a single percent sign, an empty argument
    // leaves an empty gap, and a missing argument fills with nothing: "%s and %s" with only "one"
    // gives "one and ".
    if (c.args.size() == 1) out = FormatText(c.fmt, {c.args[0]});
    else if (c.args.size() == 3) out = FormatText(c.fmt, {c.args[0], c.args[1], c.args[2]});
    // The format is streamed as UTF-8 on failure so that the failing case can be told apart.
    EXPECT_EQ(out, c.expected) << WideToUtf8(c.fmt);
  }
}

TEST(Strings, Utf8RoundTripAndInvalidBytes) {
  const std::string text = "中文 - QQ拼音输入法 \xF0\x9F\x90\xA7";  // includes a non-BMP penguin
  EXPECT_EQ(WideToUtf8(Utf8ToWide(text)), text);
  // An invalid byte becomes a single U+FFFD and decoding resumes at the very next byte; a sequence
  // cut off after two of its three bytes yields one U+FFFD per byte read.
  EXPECT_EQ(Utf8ToWide("a\xFF" "b"), L"a\xFFFD" L"b");
  EXPECT_EQ(Utf8ToWide("\xE4\xB8"), L"\xFFFD\xFFFD");  // truncated sequence
}

TEST(Strings, AsciiCaseFoldingLeavesOtherLettersAlone) {
  EXPECT_EQ(AsciiUpperCase(L"bds.exe Ä ä"), L"BDS.EXE Ä ä");
  EXPECT_EQ(AsciiLowerCase(L"FILE.CHS É"), L"file.chs É");
}

TEST(Strings, TrimRemovesBlanksAndControlCharacters) {
  // Everything at or below U+0020 is cut from both ends, including tab, CR, LF and U+0001, while
  // the backslash inside the text stays.
  EXPECT_EQ(TrimControlAndBlank(L" \t\r\nSoftware\\A \x01"), L"Software\\A");
  EXPECT_EQ(TrimControlAndBlank(L"   "), L"");
  EXPECT_EQ(TrimControlAndBlank(L"\x00A0x"), L"\x00A0x");  // U+00A0 is above U+0020
}

TEST(Strings, DecimalTextWritesWhatToWstringWrites) {
  // Zero, signs, each type's extremes (the smallest signed value has no
  // positive counterpart) and the unsigned types' top bit.
  EXPECT_EQ(DecimalText(0), std::to_wstring(0));
  EXPECT_EQ(DecimalText(-7), std::to_wstring(-7));
  EXPECT_EQ(DecimalText(std::numeric_limits<int>::min()), std::to_wstring(std::numeric_limits<int>::min()));
  EXPECT_EQ(DecimalText(std::numeric_limits<int>::max()), std::to_wstring(std::numeric_limits<int>::max()));
  EXPECT_EQ(DecimalText(std::numeric_limits<long long>::min()), std::to_wstring(std::numeric_limits<long long>::min()));
  EXPECT_EQ(DecimalText(std::numeric_limits<unsigned long long>::max()),
            std::to_wstring(std::numeric_limits<unsigned long long>::max()));
  EXPECT_EQ(DecimalText(std::numeric_limits<unsigned>::max()), std::to_wstring(std::numeric_limits<unsigned>::max()));
  EXPECT_EQ(DecimalText(static_cast<std::size_t>(1) << 31), std::to_wstring(static_cast<std::size_t>(1) << 31));
  // short and unsigned char must print as numbers, not as characters; -32768 is short's smallest
  // value.
  EXPECT_EQ(DecimalText(static_cast<short>(-32768)), L"-32768");
  EXPECT_EQ(DecimalText(static_cast<unsigned char>(200)), L"200");
}
