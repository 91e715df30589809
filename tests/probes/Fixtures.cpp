/*
 * Builds the paths of the fixture programs, reads and writes whole files for the probe tests, and
 * builds a small PE32 image in crafted whose version block ends at the last byte of the file.
 * MakeImage fills a zeroed buffer of kImageSize bytes with little-endian Put16 and Put32 writes at
 * the fixed offsets from Fixtures.h. Tests then overwrite single fields with the same helpers.
 * FixturePath builds on FixtureDir, which turns the build's fixture folder into the form the
 * platform's file functions take.
 */
#include "Fixtures.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "TempDir.h"

namespace {

// The path as the file streams take it: wide on Windows, UTF-8 elsewhere.
#ifdef _WIN32
const wchar_t* StreamPath(const String& path) { return path.c_str(); }
#else
// Outside Windows the narrow stream path is taken as bytes, so the wide path is handed over as
// UTF-8.
std::string StreamPath(const String& path) { return WideToUtf8(path); }
#endif

}  // namespace

String FixtureDir() {
  // The build gives a Unix-style path; under Wine it becomes a Z: drive path with backslashes, so
  // "/build/fx" turns into "Z:\build\fx".
  String dir = Utf8ToWide(LUMIVAR_PROBES_FIXTURES);
#ifdef _WIN32
  for (wchar_t& c : dir) {
    if (c == L'/') c = L'\\';
  }
  dir = L"Z:" + dir;
#endif
  return dir;
}

String FixturePath(const String& name) { return FixtureDir() + NativeSeparator() + name; }

std::vector<std::uint8_t> ReadFileBytes(const String& path) {
  std::ifstream in(StreamPath(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + WideToUtf8(path));
  // Copies every byte until end of file, narrowing each char to uint8_t; an empty file gives an
  // empty vector.
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const String& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(StreamPath(path), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The stream state is checked after the write, so a file that could not be opened or a short
  // write both throw.
  if (!out) throw std::runtime_error("cannot write " + WideToUtf8(path));
}

namespace crafted {

void Put16(std::vector<std::uint8_t>& image, std::size_t offset, std::uint16_t value) {
  // Lowest byte first. at() throws std::out_of_range when offset + 1 lies past the end, so a
  // damage step aimed outside the image fails loudly instead of writing out of bounds.
  image.at(offset) = static_cast<std::uint8_t>(value);
  image.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::vector<std::uint8_t>& image, std::size_t offset, std::uint32_t value) {
  // Low 16 bits go to offset, high 16 bits to offset + 2, so the four bytes are little-endian.
  Put16(image, offset, static_cast<std::uint16_t>(value));
  Put16(image, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

std::vector<std::uint8_t> MakeImage(std::uint32_t fileMS, std::uint32_t fileLS, std::uint32_t productMS,
                                    std::uint32_t productLS) {
  std::vector<std::uint8_t> image(kImageSize, 0);
  // The section runs from kRsrc to the end of the file: 0x58 bytes of resource tree plus the
  // 92-byte block, so rawSize is 180.
  const std::uint32_t rawSize = static_cast<std::uint32_t>(kImageSize - kRsrc);

  Put16(image, 0, 0x5A4D);  // "MZ"
  Put32(image, 0x3C, kPeHeader);
  Put32(image, kPeHeader, 0x00004550);  // "PE\0\0"
  Put16(image, kPeHeader + 4, 0x014C);  // i386
  Put16(image, kPeHeader + 6, 1);       // one section
  // 224 is the PE32 optional header with 16 data directories (96 + 16 * 8), so the section header
  // starts at kOptional + 224 = 0x138 = kSection.
  Put16(image, kPeHeader + 20, 224);    // optional header size
  Put16(image, kPeHeader + 22, 0x0102);  // executable, 32-bit

  Put16(image, kOptional, 0x10B);         // PE32
  Put32(image, kOptional + 16, 0);        // no entry point
  Put32(image, kOptional + 28, 0x400000);  // image base
  Put32(image, kOptional + 32, 0x1000);   // section alignment
  Put32(image, kOptional + 36, 0x200);    // file alignment
  Put16(image, kOptional + 40, 4);        // operating system 4.0
  Put16(image, kOptional + 48, 4);        // subsystem 4.0
  Put32(image, kOptional + 56, 0x2000);   // image size
  Put32(image, kOptional + 60, 0x200);    // header size
  Put16(image, kOptional + 68, 2);        // GUI subsystem
  Put32(image, kOptional + 92, 16);       // data directories
  // Data directory 2 is the resource directory; it covers the whole section.
  Put32(image, kResourceDirEntry, kRsrcRva);
  Put32(image, kResourceDirEntry + 4, rawSize);

  const char name[] = ".rsrc";
  // The name is copied without its terminator; the rest of the 8-byte field is already zero.
  for (std::size_t i = 0; i < sizeof name - 1; ++i) image[kSection + i] = static_cast<std::uint8_t>(name[i]);
  Put32(image, kSection + 8, rawSize);   // virtual size
  // The section maps RVA 0x1000 to file offset 0x200, so an RVA r lies at file offset r - 0x1000 +
  // 0x200.
  Put32(image, kSection + 12, kRsrcRva);
  Put32(image, kSection + 16, rawSize);  // raw size
  Put32(image, kSection + 20, kRsrc);
  Put32(image, kSection + 36, 0x40000040);  // initialised data, readable

  // Each directory: 16-byte header (one id entry), then the entry.
  Put16(image, kRootDir + 14, 1);
  Put32(image, kRootDir + 16, 16);
  // The high bit marks a subdirectory; the offset is counted from the start of the section (0x18
  // for the type level).
  Put32(image, kRootDir + 20, 0x80000000u | (kTypeDir - kRsrc));
  Put16(image, kTypeDir + 14, 1);
  Put32(image, kTypeDir + 16, 1);
  Put32(image, kTypeDir + 20, 0x80000000u | (kNameDir - kRsrc));
  Put16(image, kNameDir + 14, 1);
  Put32(image, kNameDir + 16, 0x409);
  // Without the high bit, the language entry leads to the data entry rather than to another
  // directory.
  Put32(image, kNameDir + 20, static_cast<std::uint32_t>(kDataEntry - kRsrc));
  // The data entry holds an RVA, not a file offset: 0x1000 + 0x58 = 0x1058.
  Put32(image, kDataEntry, static_cast<std::uint32_t>(kRsrcRva + (kBlock - kRsrc)));
  Put32(image, kDataEntry + 4, kBlockSize);

  // 92 = 40 bytes of header (6 bytes, the 16-unit key with its null, 2 bytes of padding) plus the
  // 52-byte fixed information.
  Put16(image, kBlock, kBlockSize);  // wLength
  Put16(image, kBlock + 2, 52);      // wValueLength
  const char key[] = "VS_VERSION_INFO";
  // Each character is written as a UTF-16 unit with a zero high byte; the null and the padding are
  // already zero.
  for (std::size_t i = 0; i < sizeof key - 1; ++i) Put16(image, kBlock + 6 + 2 * i, static_cast<std::uint8_t>(key[i]));
  Put32(image, kFixedInfo, 0xFEEF04BDu);
  Put32(image, kFixedInfo + 4, 0x00010000u);
  Put32(image, kFixedInfo + 8, fileMS);
  Put32(image, kFixedInfo + 12, fileLS);
  Put32(image, kFixedInfo + 16, productMS);
  Put32(image, kFixedInfo + 20, productLS);
  return image;
}

}  // namespace crafted
