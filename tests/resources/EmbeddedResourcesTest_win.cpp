// What Lumivar.rc puts into an executable: this test executable links the same
// resource object as Lumivar.exe and reads its own resources back.
#include <gtest/gtest.h>

#include <map>

#include "ResourceFiles.h"

using namespace restest;

namespace {

// Looks up a resource of this executable (null module) by type, name and exact language and copies
// its bytes out of the module's memory. A missing resource or a failed lock gives an empty vector.
Bytes OwnResource(const wchar_t* type, const wchar_t* name, WORD language) {
  HRSRC found = FindResourceExW(nullptr, type, name, language);
  if (!found) return {};
  HGLOBAL loaded = LoadResource(nullptr, found);
  const auto* data = static_cast<const unsigned char*>(LockResource(loaded));
  return data ? Bytes(data, data + SizeofResource(nullptr, found)) : Bytes{};
}

Bytes OwnResourceAnyLanguage(const wchar_t* type, const wchar_t* name) {
  // FindResourceW takes the name before the type, the reverse of this helper's parameters, and
  // picks the language itself.
  HRSRC found = FindResourceW(nullptr, name, type);
  if (!found) return {};
  const auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(nullptr, found)));
  return data ? Bytes(data, data + SizeofResource(nullptr, found)) : Bytes{};
}

std::string Narrow(const wchar_t* s, size_t n) {
  std::string out;
  // Copies up to n characters, stopping early at a null, and replaces each non-ASCII character
  // with '?'; L"040904E4" becomes "040904E4".
  for (size_t i = 0; i < n && s[i]; ++i) out += char(s[i] < 0x80 ? s[i] : '?');
  return out;
}

// Walks a version resource and collects "path=value" for every value of its
// StringFileInfo and VarFileInfo blocks.
void WalkVersionBlock(const Bytes& b, size_t at, const std::string& parent, std::map<std::string, std::string>& out) {
  // Every block starts with three little-endian 16-bit fields: total length in bytes, value
  // length, and type, where 1 marks text.
  const size_t length = Le16(b, at), valueLength = Le16(b, at + 2), type = Le16(b, at + 4);
  const size_t end = at + length;
  size_t p = at + 6;
  // The key is a null-terminated UTF-16 string that follows the 6-byte header.
  std::wstring key;
  while (Le16(b, p) != 0) key += wchar_t(Le16(b, p)), p += 2;
  // Skips the null and rounds up to a multiple of 4. For the root key "VS_VERSION_INFO" (15
  // characters), p goes from 6 to 36, to 38 past the null, then to 40.
  p = (p + 2 + 3) & ~size_t(3);
  const std::string path = parent.empty() ? Narrow(key.c_str(), key.size()) : parent + "/" + Narrow(key.c_str(), key.size());
  // Text value lengths count UTF-16 characters and are doubled to get bytes; binary lengths are
  // already bytes.
  size_t valueBytes = type == 1 ? valueLength * 2 : valueLength;
  if (valueLength) {
    if (type == 1) {
      // A text value's length includes its null, and Narrow stops there.
      out[path] = Narrow(reinterpret_cast<const wchar_t*>(b.data() + p), valueLength);
    } else if (!parent.empty()) {
      // Binary values are shown as 16-bit words in hex, so bytes 09 04 E4 04 give "0409 04E4". The
      // root's binary value (empty parent) is skipped, so the fixed part is not collected.
      std::string hex;
      for (size_t i = 0; i < valueBytes; i += 2) {
        char buf[8];
        snprintf(buf, sizeof buf, "%04X", unsigned(Le16(b, p + i)));
        if (!hex.empty()) hex += ' ';
        hex += buf;
      }
      out[path] = hex;
    }
  }
  // Children start after the value, again on a 4-byte boundary.
  p = (p + valueBytes + 3) & ~size_t(3);
  // A child needs room for its 6-byte header before end. A zero length stops the walk, because p
  // would otherwise never advance.
  while (p + 6 <= end) {
    const size_t childLength = Le16(b, p);
    // Recursion passes this block's path as the parent, so child keys are joined with '/'.
    if (childLength == 0) break;
    WalkVersionBlock(b, p, path, out);
    p = (p + childLength + 3) & ~size_t(3);
  }
}

}  // namespace

TEST(EmbeddedResources, InformationTextIsTheGbkFileInChinesePrc) {
  const Bytes embedded =
      OwnResource(MAKEINTRESOURCEW(10) /* RT_RCDATA */, L"VEZODOR", MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED));
  // The Chinese (PRC) language is asked for exactly, and the embedded bytes must equal the GBK
  // file, which is 326 bytes long.
  EXPECT_EQ(embedded, ReadFileBytes("VezOdor.gbk"));
  EXPECT_EQ(embedded.size(), 326u);
}

TEST(EmbeddedResources, VersionBlockHoldsOnlyTheVersionsAndOneTranslation) {
  const Bytes block = OwnResourceAnyLanguage(MAKEINTRESOURCEW(16) /* RT_VERSION */, MAKEINTRESOURCEW(1));
  ASSERT_FALSE(block.empty());
  // The fixed part follows the root's key "VS_VERSION_INFO".
  const size_t fixed = (6 + 2 * 16 + 3) & ~size_t(3);
  ASSERT_EQ(Le32(block, fixed), 0xFEEF04BDu);
  // The high 16 bits hold the major number and the low 16 bits the minor, so 0x00010000 is 1.0;
  // the next field being 0 makes the remaining two parts 0.
  EXPECT_EQ(Le32(block, fixed + 8), 0x00010000u) << "file version 1.0";
  EXPECT_EQ(Le32(block, fixed + 12), 0u) << "file version .0.0";
  EXPECT_EQ(Le32(block, fixed + 16), 0x00010000u) << "product version 1.0";
  EXPECT_EQ(Le32(block, fixed + 20), 0u) << "product version .0.0";

  std::map<std::string, std::string> values;
  // Starting at offset 0 with an empty parent makes every collected path begin with
  // "VS_VERSION_INFO".
  WalkVersionBlock(block, 0, "", values);
  const std::map<std::string, std::string> expected = {
      {"VS_VERSION_INFO/StringFileInfo/040904E4/FileVersion", "1.0.0.0"},
      {"VS_VERSION_INFO/StringFileInfo/040904E4/ProductVersion", "1.0.0.0"},
      {"VS_VERSION_INFO/VarFileInfo/Translation", "0409 04E4"},
  };
  // The exact map comparison also fails if any other string, such as a description entry, is
  // present.
  EXPECT_EQ(values, expected);
}

TEST(EmbeddedResources, ManifestIsTheFileAndAsksForElevation) {
  const Bytes manifest = OwnResourceAnyLanguage(MAKEINTRESOURCEW(24) /* RT_MANIFEST */, MAKEINTRESOURCEW(1));
  EXPECT_EQ(manifest, ReadFileBytes("Lumivar.manifest"));
  // Each fragment must occur verbatim, so a change in attribute order or spacing fails the test.
  const std::string text(manifest.begin(), manifest.end());
  for (const char* piece : {"level=\"requireAdministrator\" uiAccess=\"false\"", "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
                            "processorArchitecture=\"x86\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\""})
    EXPECT_NE(text.find(piece), std::string::npos) << piece;
}

TEST(EmbeddedResources, IconAndContactPictureLoad) {
  const Bytes group = OwnResourceAnyLanguage(MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */, L"MAINICON");
  ASSERT_GE(group.size(), 6u);
  // The icon group directory holds its image count at byte 4.
  EXPECT_EQ(Le16(group, 4), 5u) << "images in MAINICON";
  // The 256-pixel image comes back as the PNG it was stored as.
  const int id = LookupIconIdFromDirectoryEx(const_cast<PBYTE>(group.data()), TRUE, 256, 256, LR_DEFAULTCOLOR);
  const Bytes large = OwnResourceAnyLanguage(MAKEINTRESOURCEW(3) /* RT_ICON */, MAKEINTRESOURCEW(id));
  ASSERT_GE(large.size(), 8u);
  EXPECT_EQ(Be32(large, 0), 0x89504E47u) << "PNG signature";
  // Each smaller size must load from MAINICON; every handle is destroyed once checked.
  for (int size : {16, 24, 32, 48}) {
    HICON icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON, size, size, 0));
    EXPECT_NE(icon, nullptr) << size;
    if (icon) DestroyIcon(icon);
  }

  // LR_CREATEDIBSECTION makes the bitmap a DIB section, so GetObjectW can fill the whole
  // DIBSECTION and returns its size.
  HBITMAP penguin = static_cast<HBITMAP>(
      LoadImageW(GetModuleHandleW(nullptr), L"QQPENGUIN", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  ASSERT_NE(penguin, nullptr);
  DIBSECTION dib{};
  ASSERT_EQ(GetObjectW(penguin, sizeof dib, &dib), int(sizeof dib));
  EXPECT_EQ(dib.dsBm.bmWidth, 24);
  EXPECT_EQ(dib.dsBm.bmHeight, 24);
  EXPECT_EQ(dib.dsBm.bmBitsPixel, 32);
  DeleteObject(penguin);
}

TEST(EmbeddedResources, StyleAndWindowDescriptionAreTheFiles) {
  struct Case { const char* file; const wchar_t* type; const wchar_t* name; };
  const Case cases[] = {
      {"style/MetropolisUIGreen.style", L"VCLSTYLE", L"METROPOLISUIGREEN"},
      {"forms/TMAINFORM.txt", MAKEINTRESOURCEW(10) /* RT_RCDATA */, L"TMAINFORM"},
  };
  for (const auto& c : cases) {
    // The custom-type and RT_RCDATA entries are looked up in any language, and the bytes must
    // equal the file on disk.
    const Bytes embedded = OwnResourceAnyLanguage(c.type, c.name);
    EXPECT_FALSE(embedded.empty()) << c.file;
    EXPECT_EQ(embedded, ReadFileBytes(c.file)) << c.file;
  }
}
