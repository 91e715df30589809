/*
 * Tests DecodeTextLines. A leading byte-order mark picks UTF-8, UTF-16LE or UTF-16BE decoding;
 * otherwise the given code page decodes. The decoded text splits at LF, CR and CR LF. Resource
 * text is read through TResourceStream, and a missing resource throws.
 */
#include <gtest/gtest.h>

#include "Controls.h"

namespace {

// Defaults to the system ANSI code page, the case tested without a mark.
std::vector<String> Decode(const std::string& bytes, UINT cp = CP_ACP) { return DecodeTextLines(bytes.data(), bytes.size(), cp); }

TEST(TextLines, ByteOrderMarkChoosesDecodingAndLinesSplitAtEveryBreak) {
  struct Case {
    const char* what;
    std::string bytes;
    UINT codePage;
    std::vector<String> lines;
  };
  // The two UTF-16 entries pass explicit lengths because their bytes contain zeros that would end
  // a plain C string. In "empty lines kept", the input "\r\n\r\nx\n\n" gives four lines: two
  // empty, x, and one empty line ended by the last break, which adds no line of its own.
  const Case cases[] = {
      {"utf-8 bom", std::string("\xEF\xBB\xBF" "\xE4\xB8\xAD\xE6\x96\x87\r\nb"), 936, {L"中文", L"b"}},
      {"utf-16le bom", std::string("\xFF\xFE\x2D\x4E\x87\x65\r\0\n\0x\0", 12), 936, {L"中文", L"x"}},
      {"utf-16be bom", std::string("\xFE\xFF\x4E\x2D\x65\x87\0\n\0y", 10), 936, {L"中文", L"y"}},
      {"gbk without bom", std::string("\xD6\xD0\xCE\xC4\r\n\xA1\xA3"), 936, {L"中文", L"。"}},
      {"utf-8 bytes without bom are ansi", std::string("\xC3\xA9"), 1252, {L"Ã©"}},
      {"lf, cr and cr lf", std::string("a\nb\rc\r\nd"), 1252, {L"a", L"b", L"c", L"d"}},
      {"empty lines kept", std::string("\r\n\r\nx\n\n"), 1252, {L"", L"", L"x", L""}},
      {"cr cr is two breaks", std::string("a\r\rb"), 1252, {L"a", L"", L"b"}},
      {"final break adds no line", std::string("a\r\n"), 1252, {L"a"}},
      {"nothing", std::string(), 1252, {}},
      {"bom only", std::string("\xEF\xBB\xBF"), 1252, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.bytes, c.codePage), c.lines) << c.what;
}

TEST(TextLines, WithoutBomTheSystemAnsiCodePageDecodes) {
  // Bytes made by the system's own ANSI conversion come back unchanged.
  const String text = L"Delphi XE7 ";
  char buf[64];
  // Encodes with the machine's own ANSI code page, so the test holds whichever page that is.
  int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), buf, sizeof buf, nullptr, nullptr);
  ASSERT_GT(n, 0);
  std::string bytes(buf, static_cast<size_t>(n));
  bytes += "\xA9";  // one byte above ASCII: decoded as the system decodes it
  wchar_t expected[4] = {};
  // The expected character comes from the system's decoding of the same byte, not from a fixed
  // value.
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, "\xA9", 1, expected, 4), 1);
  EXPECT_EQ(Decode(bytes), std::vector<String>{text + expected[0]});
}

TEST(TextLines, InformationTextResourceHasItsFourteenLines) {
  TResourceStream s(GetModuleHandleW(nullptr), L"VezOdor", MAKEINTRESOURCEW(10));
  EXPECT_EQ(s.Size(), 326u);
  std::vector<String> lines = DecodeTextLines(s.Memory(), s.Size(), 936);
  // The resource is decoded with code page 936, as it holds no mark.
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[0], L"  本汉化仅适用于：");
  EXPECT_EQ(lines[1], L"    Delphi XE7 21.0.17707.5020。");
  EXPECT_EQ(lines[2], String(23, L'='));
  EXPECT_EQ(lines[9], L"");
  EXPECT_EQ(lines[10], L" 感谢无私赞助汉化群的网友。");
}

TEST(TextLines, MissingResourceIsAnError) {
  try {
    TResourceStream s(GetModuleHandleW(nullptr), L"NoSuchThing", MAKEINTRESOURCEW(10));
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    // The message names the missing resource.
    EXPECT_EQ(e.Message(), L"Resource NoSuchThing not found");
  }
}

}  // namespace
