// The fixture programs made by the build, and file helpers for the tests.
#pragma once

#include <cstdint>
#include <vector>

#include "Strings.h"

// Full path of a fixture program (ide21.exe, one.exe, plain.exe) in the form
// the platform's file functions take (a Z: drive path under Wine).
String FixturePath(const String& name);
// The directory holding the fixtures, without a trailing separator.
String FixtureDir();

std::vector<std::uint8_t> ReadFileBytes(const String& path);
void WriteFileBytes(const String& path, const std::vector<std::uint8_t>& bytes);

// A small hand-made PE32 image: headers, one ".rsrc" section holding the
// resource tree type 16 -> name 1 -> language 0x409 -> a version block with
// the given fixed file and product versions. The layout is fixed, so tests
// can damage chosen fields at the offsets below.
namespace crafted {
constexpr std::size_t kPeHeader = 0x40;     // "PE\0\0", then the file header
constexpr std::size_t kOptional = 0x58;     // optional header (PE32)
constexpr std::size_t kResourceDirEntry = kOptional + 96 + 2 * 8;  // RVA, size
constexpr std::size_t kSection = 0x138;     // the one section header
constexpr std::size_t kRsrc = 0x200;        // file offset of the section (RVA 0x1000)
constexpr std::uint32_t kRsrcRva = 0x1000;
constexpr std::size_t kRootDir = kRsrc + 0x00;
constexpr std::size_t kTypeDir = kRsrc + 0x18;
constexpr std::size_t kNameDir = kRsrc + 0x30;
constexpr std::size_t kDataEntry = kRsrc + 0x48;
constexpr std::size_t kBlock = kRsrc + 0x58;       // VS_VERSIONINFO
constexpr std::size_t kFixedInfo = kBlock + 40;    // VS_FIXEDFILEINFO
constexpr std::size_t kBlockSize = 40 + 52;
constexpr std::size_t kImageSize = kBlock + kBlockSize;

std::vector<std::uint8_t> MakeImage(std::uint32_t fileMS, std::uint32_t fileLS, std::uint32_t productMS,
                                    std::uint32_t productLS);
void Put16(std::vector<std::uint8_t>& image, std::size_t offset, std::uint16_t value);
void Put32(std::vector<std::uint8_t>& image, std::size_t offset, std::uint32_t value);
}  // namespace crafted
