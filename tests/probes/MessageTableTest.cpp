/*
 * Checks that LoadMessageText returns the exact text for each id and an empty string for ids
 * outside the table. It also checks that FormatMessageText fills the %s placeholders in order and,
 * under Windows, that the texts sit in this executable's Chinese string table. kExpected is
 * indexed by id, so its order must follow ids 0 to kLastBaseText.
 */
#include <gtest/gtest.h>

#include "MessageTable.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

const wchar_t* const kExpected[] = {
    L"XE7up1",
    L"2014.11.23",
    L" Lumivar",
    L"“流明汉化组”汉化制作，QQ群：218846572",
    L"21.0.17707.5020",
    L"Software\\Embarcadero\\BDS\\15.0\\",
    L"%s 正在运行中，请先关闭再试！",
    L"经检测您的电脑中尚未安装有 %s - %s 版本的系统,请安装后再试！",
    L"当前系统中 %s 版本(%s)与中文版的版本(%s)不一致错误！",
    L"%s已完成，谢谢合作！",
    L"当前使用的是汉化版，请还原英文版再切换！",
    L"当前使用的是英文版！",
    L"正在%s,请稍候......",
};
// The static_assert keeps this bound and the size of kExpected in step; adding a text without
// raising the bound stops the build.
constexpr int kLastBaseText = 12;
static_assert(sizeof kExpected / sizeof kExpected[0] == kLastBaseText + 1);

TEST(MessageTable, TextsAreExact) {
  for (int id = 0; id <= kLastBaseText; ++id) {
    EXPECT_EQ(LoadMessageText(id), kExpected[id]) << "text " << id;
  }
  // One id below the range, one just past the last text, and one far past it must all give an
  // empty string rather than some other text.
  for (int id : {-1, kLastMessageText + 1, 0x10000}) {
    EXPECT_EQ(LoadMessageText(id), L"") << "text " << id;
  }
  // Named ids reach the same texts; a continued text carries its line breaks.
  EXPECT_EQ(LoadMessageText(TextId::IdeKey), kExpected[5]);
  // The literal is two adjacent pieces joined by the compiler; the \r\n breaks are part of the
  // expected text.
  EXPECT_EQ(LoadMessageText(TextId::IdeRunningQuestion),
            L"已检测到有Delphi正在运行中,请您选择：\r\n是    - 系统自动结束Delphi进程后继续运行本程序。\r\n"
            L"否    - 忽略此警告继续运行本程序。\r\n取消 - 退出系统。");
  EXPECT_EQ(LoadMessageText(TextId::AdminRequired), L"当前用户不是管理员身份，请选择\"以管理员身份运行\"本程序！！");
}

TEST(MessageTable, Formatting) {
  struct Case { int id; std::vector<String> args; const wchar_t* expected; };
  const Case cases[] = {
      {7, {LoadMessageText(0), LoadMessageText(4)},
       L"经检测您的电脑中尚未安装有 XE7up1 - 21.0.17707.5020 版本的系统,请安装后再试！"},
      {8, {LoadMessageText(0), L"", LoadMessageText(4)},
       L"当前系统中 XE7up1 版本()与中文版的版本(21.0.17707.5020)不一致错误！"},
      {8, {LoadMessageText(0), L"-1", LoadMessageText(4)},
       L"当前系统中 XE7up1 版本(-1)与中文版的版本(21.0.17707.5020)不一致错误！"},
      {9, {L"切换中文版"}, L"切换中文版已完成，谢谢合作！"},
      {12, {L"还原英文版"}, L"正在还原英文版,请稍候......"},
  };
  for (const Case& c : cases) {
    String got;
    // The argument list is a braced list of fixed length, so the call is chosen by count; a case
    // with any other count leaves got empty and fails.
    if (c.args.size() == 1) got = FormatMessageText(c.id, {c.args[0]});
    if (c.args.size() == 2) got = FormatMessageText(c.id, {c.args[0], c.args[1]});
    if (c.args.size() == 3) got = FormatMessageText(c.id, {c.args[0], c.args[1], c.args[2]});
    EXPECT_EQ(got, c.expected) << "text " << c.id;
  }
}

#ifdef _WIN32
// The texts live in this executable's string table, language 2052 (Chinese,
// PRC); block 1 holds ids 0-15 and is read from there.
TEST(MessageTable, ComesFromTheStringTableResource) {
  HMODULE self = ::GetModuleHandleW(nullptr);
  const LANGID chinesePrc = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);
  ASSERT_EQ(chinesePrc, 2052);
  // String table block n holds ids (n - 1) * 16 to n * 16 - 1, so block 1 holds ids 0 to 15. The
  // next check finds no en-US copy of that block.
  HRSRC block = ::FindResourceExW(self, RT_STRING, MAKEINTRESOURCEW(1), chinesePrc);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(::FindResourceExW(self, RT_STRING, MAKEINTRESOURCEW(1), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)),
            nullptr);

  // Walk the raw block: 16 counted strings, one per id.
  const auto* data = static_cast<const WORD*>(::LockResource(::LoadResource(self, block)));
  ASSERT_NE(data, nullptr);
  const DWORD size = ::SizeofResource(self, block);
  std::size_t pos = 0;
  for (int id = 0; id < 16; ++id) {
    // Each slot is a WORD count followed by that many UTF-16 units without a terminator, and an
    // unused id has count 0. Both bounds are checked before reading, so a short block fails the
    // assertion instead of being read past.
    ASSERT_LE((pos + 1) * sizeof(WORD), size) << "block ends before text " << id;
    const WORD length = data[pos++];
    ASSERT_LE((pos + length) * sizeof(WORD), size) << "text " << id << " runs past the block";
    const String text(reinterpret_cast<const wchar_t*>(data + pos), length);
    pos += length;
    // Ids past kLastBaseText have no literal here and are compared with what LoadMessageText
    // returns.
    EXPECT_EQ(text, id <= kLastBaseText ? kExpected[id] : LoadMessageText(id)) << "text " << id;
  }
}
#endif

}  // namespace
