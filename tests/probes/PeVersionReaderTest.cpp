#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FileVersion.h"
#include "Fixtures.h"
#include "PeVersionReader.h"

namespace {

using Image = std::vector<std::uint8_t>;
using crafted::Put16;
using crafted::Put32;

// The high word holds the first number and the low word the second, so VersionText(kFileMS,
// kFileLS) gives "21.0.17707.5020".
constexpr std::uint32_t kFileMS = (21u << 16) | 0u;
constexpr std::uint32_t kFileLS = (17707u << 16) | 5020u;
constexpr std::uint32_t kProductMS = (9u << 16) | 8u;
constexpr std::uint32_t kProductLS = (7u << 16) | 6u;

Image Intact() { return crafted::MakeImage(kFileMS, kFileLS, kProductMS, kProductLS); }

PeVersionInfo Read(const Image& image) { return ReadPeFileVersion(image.data(), image.size()); }

const char* Name(PeVersionOutcome outcome) {
  switch (outcome) {
    case PeVersionOutcome::Malformed: return "Malformed";
    case PeVersionOutcome::NoVersionResource: return "NoVersionResource";
    case PeVersionOutcome::NoFixedInfo: return "NoFixedInfo";
    case PeVersionOutcome::Found: return "Found";
  }
  // Reached only for a value outside the four enumerators.
  return "?";
}

TEST(PeVersionReader, ReadsFileVersionNotProductVersion) {
  const PeVersionInfo info = Read(Intact());
  ASSERT_STREQ(Name(info.outcome), "Found");
  EXPECT_EQ(VersionText(info.fileVersionMS, info.fileVersionLS), L"21.0.17707.5020");
}

// Each case damages one field of an otherwise sound image. The image vector
// is sized exactly, so under AddressSanitizer any read past its end fails.
TEST(PeVersionReader, DamagedImagesGiveAnOutcomeWithoutReadingOutside) {
  struct Case {
    const char* what;
    std::function<void(Image&)> damage;
    PeVersionOutcome expected;
  };
  using O = PeVersionOutcome;
  const Case cases[] = {
      {"empty file", [](Image& i) { i.clear(); }, O::Malformed},
      {"shorter than the DOS header", [](Image& i) { i.resize(63); }, O::Malformed},
      {"no MZ signature", [](Image& i) { Put16(i, 0, 0x4D5A); }, O::Malformed},
      {"PE header offset past the end", [](Image& i) { Put32(i, 0x3C, 0xFFFFFFF0u); }, O::Malformed},
      {"no PE signature", [](Image& i) { Put32(i, crafted::kPeHeader, 0x00004551); }, O::Malformed},
      {"unknown optional header kind", [](Image& i) { Put16(i, crafted::kOptional, 0x107); }, O::Malformed},
      {"optional header larger than the file", [](Image& i) { Put16(i, crafted::kPeHeader + 20, 0xFFFF); },
       O::Malformed},
      {"section table past the end", [](Image& i) { Put16(i, crafted::kPeHeader + 6, 0xFFFF); }, O::Malformed},
      {"no resource directory", [](Image& i) { Put32(i, crafted::kResourceDirEntry, 0); }, O::NoVersionResource},
      {"too few data directories", [](Image& i) { Put32(i, crafted::kOptional + 92, 2); }, O::NoVersionResource},
      {"resource directory outside every section",
       [](Image& i) { Put32(i, crafted::kResourceDirEntry, 0x5000); }, O::Malformed},
      {"section data said to lie past the end", [](Image& i) { Put32(i, crafted::kSection + 20, 0x7FFFFFF0u); },
       O::Malformed},
      {"resource directory cut off", [](Image& i) { i.resize(crafted::kTypeDir + 10); }, O::Malformed},
      {"entry count larger than the directory",
       [](Image& i) { Put16(i, crafted::kRootDir + 14, 0xFFFF); }, O::Malformed},
      {"no version type", [](Image& i) { Put32(i, crafted::kRootDir + 16, 3); }, O::NoVersionResource},
      {"version type named, not numbered",
       [](Image& i) { Put32(i, crafted::kRootDir + 16, 0x80000000u | 16); }, O::NoVersionResource},
      {"version type leads to data, not a directory",
       [](Image& i) { Put32(i, crafted::kRootDir + 20, crafted::kTypeDir - crafted::kRsrc); }, O::Malformed},
      {"subdirectory offset past the end",
       [](Image& i) { Put32(i, crafted::kRootDir + 20, 0xFFFFFFF0u); }, O::Malformed},
      {"name entry points back at the root",
       [](Image& i) { Put32(i, crafted::kTypeDir + 20, 0x80000000u); }, O::Malformed},
      {"language level points back at the type level",
       [](Image& i) { Put32(i, crafted::kNameDir + 20, 0x80000000u | (crafted::kTypeDir - crafted::kRsrc)); },
       O::Malformed},
      {"data entry past the end",
       [](Image& i) { Put32(i, crafted::kNameDir + 20, 0x7FFFFF00u); }, O::Malformed},
      {"version data address past the end", [](Image& i) { Put32(i, crafted::kDataEntry, 0xFFFFFFF0u); },
       O::Malformed},
      {"version data size larger than the file", [](Image& i) { Put32(i, crafted::kDataEntry + 4, 0xFFFFFFFFu); },
       O::Malformed},
      {"version block shorter than the fixed information",
       [](Image& i) { Put32(i, crafted::kDataEntry + 4, 40 + 51); }, O::NoFixedInfo},
      {"version block shorter than its header", [](Image& i) { Put32(i, crafted::kDataEntry + 4, 4); },
       O::NoFixedInfo},
      {"block length field too short for the value", [](Image& i) { Put16(i, crafted::kBlock, 60); },
       O::NoFixedInfo},
      {"no fixed information (value length 0)", [](Image& i) { Put16(i, crafted::kBlock + 2, 0); }, O::NoFixedInfo},
      {"key without its terminating null",
       [](Image& i) {
         // Every UTF-16 unit from the key to the end of the file becomes 'A', so no null ends the
         // key inside the block.
         for (std::size_t p = crafted::kBlock + 6; p < i.size(); p += 2) Put16(i, p, 'A');
       },
       O::NoFixedInfo},
  };
  for (const Case& c : cases) {
    Image image = Intact();
    c.damage(image);
    const Image exact(image.begin(), image.end());  // capacity == size
    EXPECT_STREQ(Name(Read(exact).outcome), Name(c.expected)) << c.what;
  }
}

// Every cut-off copy of the image (each length from 0 to one byte short) is
// rejected: the version data always lies at the very end.
TEST(PeVersionReader, EveryTruncationIsRejected) {
  const Image full = Intact();
  ASSERT_EQ(full.size(), crafted::kImageSize);
  // Lengths run from 0 to size - 1; since the version block ends at the last byte, every cut
  // removes at least part of it.
  for (std::size_t n = 0; n < full.size(); ++n) {
    const Image cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_NE(Read(cut).outcome, PeVersionOutcome::Found) << "length " << n;
  }
}

// The reader agrees with the programs the toolchain makes (and, under
// Windows, with the system's version API on the same files).
TEST(PeVersionReader, ReadsToolchainMadePrograms) {
  struct Case { const wchar_t* file; PeVersionOutcome outcome; const wchar_t* version; };
  const Case cases[] = {
      {L"ide21.exe", PeVersionOutcome::Found, L"21.0.17707.5020"},
      {L"one.exe", PeVersionOutcome::Found, L"1.0.0.0"},
      {L"plain.exe", PeVersionOutcome::NoVersionResource, L""},
  };
  for (const Case& c : cases) {
    // ReadFileBytes throws when a fixture is missing, which fails the test.
    const Image image = ReadFileBytes(FixturePath(c.file));
    const PeVersionInfo info = Read(image);
    EXPECT_STREQ(Name(info.outcome), Name(c.outcome)) << WideToUtf8(c.file);
    const String text = info.outcome == PeVersionOutcome::Found
                            ? VersionText(info.fileVersionMS, info.fileVersionLS)
                            : String();
    EXPECT_EQ(text, c.version) << WideToUtf8(c.file);
    // The same path through GetFileVersion must give the same text, including "" for plain.exe.
    EXPECT_EQ(ApplicationEx::GetFileVersion(FixturePath(c.file)), text) << WideToUtf8(c.file);
  }
}

}  // namespace
