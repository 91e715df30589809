#include <gtest/gtest.h>

#include "FileVersion.h"
#include "Fixtures.h"
#include "TempDir.h"

namespace {

TEST(FileVersion, FixturePrograms) {
  struct Case { String name; const wchar_t* expected; };
  const Case cases[] = {
      // The product version of ide21.exe is 9.8.7.6; only the file version counts.
      {FixturePath(L"ide21.exe"), L"21.0.17707.5020"},
      {FixturePath(L"one.exe"), L"1.0.0.0"},
      {FixturePath(L"plain.exe"), L""},
      {FixturePath(L"missing.exe"), L""},
      {FixtureDir(), L""},
      {L"", L""},
      // The way the start-up checks join the IDE folder and "bin\bds.exe".
      {FixtureDir() + L"\\ide21.exe", L"21.0.17707.5020"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ApplicationEx::GetFileVersion(c.name), c.expected) << WideToUtf8(c.name);
  }
}

// The name passes through a 256-unit buffer: 255 characters still work, a
// longer name gives "" instead of running past the buffer.
TEST(FileVersion, NameLengthLimit) {
  TempDir dir;
  const std::vector<std::uint8_t> program = ReadFileBytes(FixturePath(L"ide21.exe"));
  const std::size_t base = dir.WithSeparator().size() + 4;  // + ".exe"
  ASSERT_LT(base + 10, kMaxVersionFileName) << "temp folder path too long for this test";

  struct Case { std::size_t length; const wchar_t* expected; };
  const Case cases[] = {{255, L"21.0.17707.5020"}, {256, L""}, {259, L""}};
  for (const Case& c : cases) {
    const String path = dir.WithSeparator() + String(c.length - base, L'v') + L".exe";
    ASSERT_EQ(path.size(), c.length);
    WriteFileBytes(path, program);
    EXPECT_EQ(ApplicationEx::GetFileVersion(path), c.expected) << "length " << c.length;
  }
}

// Hand-made files through the whole path (reading the file, then the block),
// the same reader on both platforms.
TEST(FileVersion, HandMadeFiles) {
  using crafted::Put16;
  using crafted::Put32;
  struct Case {
    const char* what;
    void (*damage)(std::vector<std::uint8_t>&);
    const wchar_t* expected;
  };
  const Case cases[] = {
      {"sound", [](std::vector<std::uint8_t>&) {}, L"65535.0.1.65534"},
      {"no fixed information", [](std::vector<std::uint8_t>& i) { Put16(i, crafted::kBlock + 2, 0); }, L""},
      {"truncated", [](std::vector<std::uint8_t>& i) { i.resize(i.size() - 1); }, L""},
      // The block's size is used in full: 65536 bytes (0 in 16 bits) still
      // hold the version ...
      {"block size 65536",
       [](std::vector<std::uint8_t>& i) {
         i.resize(crafted::kBlock + 0x10000);
         Put32(i, crafted::kSection + 8, static_cast<std::uint32_t>(i.size() - crafted::kRsrc));
         Put32(i, crafted::kSection + 16, static_cast<std::uint32_t>(i.size() - crafted::kRsrc));
         Put32(i, crafted::kDataEntry + 4, 0x10000);
       },
       L"65535.0.1.65534"},
      // ... and so do 65536 + 92 bytes.
      {"block size 65628",
       [](std::vector<std::uint8_t>& i) {
         i.resize(crafted::kBlock + 0x10000 + crafted::kBlockSize);
         Put32(i, crafted::kSection + 8, static_cast<std::uint32_t>(i.size() - crafted::kRsrc));
         Put32(i, crafted::kSection + 16, static_cast<std::uint32_t>(i.size() - crafted::kRsrc));
         Put32(i, crafted::kDataEntry + 4, 0x10000 + crafted::kBlockSize);
       },
       L"65535.0.1.65534"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    std::vector<std::uint8_t> image = crafted::MakeImage(0xFFFF0000u, 0x0001FFFEu, 0x00010002u, 0x00030004u);
    c.damage(image);
    const String path = dir.Sub(L"hand.exe");
    WriteFileBytes(path, image);
    EXPECT_EQ(ApplicationEx::GetFileVersion(path), c.expected) << c.what;
  }
}

}  // namespace
