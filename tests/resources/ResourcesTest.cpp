// The resource files as they lie on disk: the information text and its GBK
// bytes, the application icon and the status bar's contact picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <regex>
#include <set>

#include "ResourceFiles.h"

using namespace restest;

namespace {

// The text split at CR LF; the text must end in CR LF (checked separately).
std::vector<std::string> CrLfLines(const std::string& text) {
  // Example: "a\r\nb\r\n" gives {"a", "b"}, while "a\r\nb" gives only {"a"}, because text after
  // the last CR LF is dropped.
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
    lines.push_back(text.substr(start, at - start));
  return lines;
}

}  // namespace

TEST(VezOdor, GbkBytesAreTheSourceText) {
  const Bytes gbk = ReadFileBytes("VezOdor.gbk");
  const Bytes src = ReadFileBytes("VezOdor.txt");
  EXPECT_EQ(gbk.size(), 326u);
  ASSERT_GE(gbk.size(), 3u);
  // The file must be raw GBK without a byte-order mark of either kind.
  EXPECT_FALSE(gbk[0] == 0xEF && gbk[1] == 0xBB && gbk[2] == 0xBF) << "UTF-8 byte-order mark";
  EXPECT_FALSE((gbk[0] == 0xFF && gbk[1] == 0xFE) || (gbk[0] == 0xFE && gbk[1] == 0xFF)) << "UTF-16 byte-order mark";
  // GbkToUtf8 throws on bytes that are not GBK, which also fails the test.
  EXPECT_EQ(GbkToUtf8(gbk), std::string(src.begin(), src.end()));

  // Exactly 14 lines, each ended by CR LF, with no other CR or LF anywhere.
  int crlf = 0;
  for (size_t i = 0; i < gbk.size(); ++i) {
    if (gbk[i] == '\r') {
      // A CR must be followed by LF; the loop then skips that LF so it is not counted as a lone
      // one.
      ASSERT_TRUE(i + 1 < gbk.size() && gbk[i + 1] == '\n') << "lone CR at byte " << i;
      ++crlf;
      ++i;
    } else {
      ASSERT_NE(gbk[i], '\n') << "lone LF at byte " << i;
    }
  }
  EXPECT_EQ(crlf, 14);
  // With no lone LF, a final LF means the file ends in CR LF, which CrLfLines needs in order to
  // keep the last line.
  EXPECT_EQ(gbk.back(), '\n');
}

TEST(VezOdor, LinesReadAsTheMemoShowsThem) {
  const std::vector<std::string> lines = CrLfLines(GbkToUtf8(ReadFileBytes("VezOdor.gbk")));
  ASSERT_EQ(lines.size(), 14u);

  const std::pair<std::size_t, const char*> fixed[] = {
      {1, "  本汉化仅适用于："},
      {2, "    Delphi XE7 21.0.17707.5020。"},
      {3, "======================="},
      {4, "【特别鸣谢】："},
      {5, " 1）流明汉化组：QQ-218846572。"},
      {9, " 5）..."},
      {10, ""},
      {11, " 感谢无私赞助汉化群的网友。"},
      {12, ""},
      {13, "   如您想获取最新完整的汉化版本，请"},
  };
  for (const auto& [number, text] : fixed) EXPECT_EQ(lines[number - 1], text) << "line " << number;

  // Lines 5 to 8 credit a party each: blank, digit, "）", name, "：QQ-", number, "。".
  std::set<std::string> names;
  for (std::size_t number = 5; number <= 8; ++number) {
    // Built by appending: GCC 12 at -O2 warns falsely (-Wrestrict) about " " + std::string.
    std::string pattern(" ");
    pattern += std::to_string(number - 4);
    pattern += "）(.+)：QQ-([1-9][0-9]{4,10})。";
    const std::regex credit(pattern);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[number - 1], m, credit)) << "line " << number << ": " << lines[number - 1];
    // The captured name may not contain a blank or tab.
    EXPECT_EQ(m[1].str().find_first_of(" \t"), std::string::npos) << "line " << number;
    names.insert(m[1].str());
  }
  // The set drops duplicates, so four entries mean four different names.
  EXPECT_EQ(names.size(), 4u) << "each credit line names a different party";

  // The closing invitation: two blanks, the group's name in ASCII quotes.
  const std::string& last = lines[13];
  // rfind at position 0 tests that the line starts with two blanks; the next check makes it
  // exactly two.
  EXPECT_EQ(last.rfind("  ", 0), 0u);
  EXPECT_NE(last[2], ' ');
  EXPECT_NE(last.find("\"流明汉化组\""), std::string::npos) << last;
}

TEST(MainIcon, DirectoryHoldsOnePngAndFour32BitImages) {
  const Bytes ico = ReadFileBytes("art/MAINICON.ico");
  // The header is a reserved 0, the type, and the count of 16-byte directory entries that follow
  // from byte 6.
  ASSERT_EQ(Le16(ico, 0), 0u);
  ASSERT_EQ(Le16(ico, 2), 1u) << "type 1 is an icon";
  const uint32_t count = Le16(ico, 4);
  ASSERT_EQ(count, 5u);

  std::set<uint32_t> sizes;
  std::vector<std::pair<uint32_t, uint32_t>> spans;
  int pngs = 0;
  for (uint32_t k = 0; k < count; ++k) {
    const size_t e = 6 + 16 * k;
    // A width or height byte of 0 stands for 256.
    const uint32_t w = ico.at(e) ? ico.at(e) : 256, h = ico.at(e + 1) ? ico.at(e + 1) : 256;
    EXPECT_EQ(w, h);
    EXPECT_EQ(Le16(ico, e + 4), 1u) << "planes";
    EXPECT_EQ(Le16(ico, e + 6), 32u) << "bits per pixel of the " << w << " pixel entry";
    const uint32_t bytes = Le32(ico, e + 8), offset = Le32(ico, e + 12);
    // The sum is taken in 64 bits so that a large offset cannot wrap around and pass the check.
    ASSERT_LE(uint64_t(offset) + bytes, ico.size()) << w << " pixel entry lies past the end";
    // No image may start inside the header or directory; for 5 entries that is 6 + 80 = 86 bytes.
    ASSERT_GE(offset, 6 + 16 * count);
    spans.emplace_back(offset, offset + bytes);
    sizes.insert(w);

    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (std::equal(kPng, kPng + 8, ico.begin() + static_cast<std::ptrdiff_t>(offset))) {
      ++pngs;
      EXPECT_EQ(w, 256u) << "only the large image is PNG";
      // The IHDR chunk follows the 8-byte signature, which puts the width at 16 and the height at
      // 20.
      EXPECT_EQ(Be32(ico, offset + 16), 256u) << "PNG width";
      EXPECT_EQ(Be32(ico, offset + 20), 256u) << "PNG height";
      EXPECT_EQ(ico.at(offset + 24), 8) << "PNG bit depth";
      EXPECT_EQ(ico.at(offset + 25), 6) << "PNG colour type RGBA";
      continue;
    }
    // A device-independent bitmap: header, double-height, 32 bits, uncompressed.
    EXPECT_EQ(Le32(ico, offset), 40u) << w;
    EXPECT_EQ(Le32(ico, offset + 4), w);
    // The stored height covers both the colour image and the AND mask, hence twice the width.
    EXPECT_EQ(Le32(ico, offset + 8), 2 * w);
    EXPECT_EQ(Le16(ico, offset + 14), 32u);
    EXPECT_EQ(Le32(ico, offset + 16), 0u);
    // Mask rows use 1 bit per pixel, padded to 32 bits: 16 and 24 px give 4 bytes, 48 px give 8. A
    // 24 px image is then 40 + 2304 + 96 = 2440 bytes.
    const uint32_t maskStride = (w + 31) / 32 * 4;
    EXPECT_EQ(bytes, 40 + w * w * 4 + maskStride * w) << w;
  }
  EXPECT_EQ(pngs, 1);
  EXPECT_EQ(sizes, (std::set<uint32_t>{256, 48, 32, 24, 16}));
  std::sort(spans.begin(), spans.end());
  // After sorting by start, each image must end no later than the next one starts.
  for (size_t k = 1; k < spans.size(); ++k) EXPECT_LE(spans[k - 1].second, spans[k].first) << "images overlap";
}

TEST(MainIcon, SmallImagesAreDiscsWithMatchingMasks) {
  const Bytes ico = ReadFileBytes("art/MAINICON.ico");
  for (uint32_t k = 0; k < Le16(ico, 4); ++k) {
    const size_t e = 6 + 16 * k;
    const uint32_t w = ico.at(e);
    // The PNG entry is the one with width byte 0.
    if (w == 0) continue;  // the PNG image
    const uint32_t offset = Le32(ico, e + 12);
    // Colour pixels follow the 40-byte header at 4 bytes each, and the AND mask comes right after
    // them.
    const size_t pixels = offset + 40, mask = pixels + size_t(w) * w * 4;
    const uint32_t maskStride = (w + 31) / 32 * 4;
    // Rows are stored bottom-up, so yUp counts from the bottom; byte 3 of each pixel is alpha.
    auto alpha = [&](uint32_t x, uint32_t yUp) { return ico.at(pixels + (size_t(yUp) * w + x) * 4 + 3); };
    // Transparent corners, opaque centre: the picture is round.
    for (auto [x, y] : std::array<std::pair<uint32_t, uint32_t>, 4>{{{0, 0}, {w - 1, 0}, {0, w - 1}, {w - 1, w - 1}}})
      EXPECT_EQ(alpha(x, y), 0) << w << " px corner " << x << "," << y;
    EXPECT_EQ(alpha(w / 2, w / 2), 255) << w;
    // The AND mask marks exactly the fully transparent pixels.
    for (uint32_t y = 0; y < w; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        // Mask rows use the same bottom-up order and bit 7 is the leftmost pixel, so for x = 10
        // the bit is 0x20 of byte 1.
        const bool masked = ico.at(mask + size_t(y) * maskStride + x / 8) & (0x80 >> (x % 8));
        ASSERT_EQ(masked, alpha(x, y) == 0) << w << " px at " << x << "," << y;
      }
  }
}

TEST(QqPenguin, BitmapIs24By24With32BitAlphaInsideItsBox) {
  const Bytes bmp = ReadFileBytes("art/QQPENGUIN.bmp");
  ASSERT_GE(bmp.size(), 54u);
  ASSERT_EQ(bmp[0], 'B');
  ASSERT_EQ(bmp[1], 'M');
  // Offset 10 of the file header says where the pixel data starts.
  const uint32_t bits = Le32(bmp, 10);
  ASSERT_GE(Le32(bmp, 14), 40u) << "header size";
  const int32_t width = int32_t(Le32(bmp, 18)), height = int32_t(Le32(bmp, 22));
  ASSERT_EQ(width, 24);
  // A negative height means the rows are stored top-down.
  ASSERT_TRUE(height == 24 || height == -24);
  ASSERT_EQ(Le16(bmp, 28), 32u);
  const uint32_t compression = Le32(bmp, 30);
  ASSERT_TRUE(compression == 0 || compression == 3) << "BI_RGB or BI_BITFIELDS";
  // 24 pixels of 4 bytes make 96-byte rows, already a multiple of 4, so the rows carry no padding.
  ASSERT_GE(bmp.size(), bits + 24u * 24u * 4u);

  // Bounding box of the pixels with alpha > 0, in top-down rows.
  int left = 24, top = 24, right = -1, bottom = -1;
  for (int row = 0; row < 24; ++row) {
    // A positive height stores the bottom row first, so stored row 0 is y = 23.
    const int y = height > 0 ? 23 - row : row;
    for (int x = 0; x < 24; ++x)
      if (bmp[bits + size_t(row * 24 + x) * 4 + 3] != 0) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  }
  // The visible pixels span columns 4 to 18 and rows 3 to 18, counted from the top.
  EXPECT_EQ(left, 4);
  EXPECT_EQ(right, 18);
  EXPECT_EQ(top, 3);
  EXPECT_EQ(bottom, 18);
}
