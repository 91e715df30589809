#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "FileVersion.h"
#include "PeVersionReader.h"

namespace {

// Executable images larger than this are not read: no real program's version
// lookup needs it, and it keeps a stray huge file from filling memory.
constexpr std::uintmax_t kMaxImageSize = 512u * 1024u * 1024u;

// Reads the whole file; false when it is missing, not a regular file,
// unreadable or too large.
bool ReadImage(const std::string& path, std::vector<std::uint8_t>& data) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size > kMaxImageSize) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data.resize(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<std::uintmax_t>(in.gcount()) == size;
}

}  // namespace

String ApplicationEx::GetFileVersion(const String& fileName) {
  // Same limit as the Windows build, whose system call takes a 256-unit buffer.
  if (fileName.size() > kMaxVersionFileName) return String();
  // The name is used up to its first null, and a backslash means '/'.
  String name(fileName.c_str());
  std::replace(name.begin(), name.end(), L'\\', L'/');
  if (name.empty()) return String();

  // Sizing the version block: a file that cannot be read or holds no sound
  // version resource has none.
  std::vector<std::uint8_t> image;
  try {
    if (!ReadImage(WideToUtf8(name), image)) return String();
  } catch (...) {
    return String();
  }
  const PeVersionBlock found = FindPeVersionBlock(image.data(), image.size());
  if (found.outcome != PeVersionOutcome::Found) return String();
  // The size is kept in 16 bits, as on Windows.
  const std::uint16_t size = static_cast<std::uint16_t>(found.size);
  if (size == 0) return String();

  try {
    const std::vector<std::uint8_t> block(image.begin() + static_cast<std::ptrdiff_t>(found.offset),
                                          image.begin() + static_cast<std::ptrdiff_t>(found.offset + std::min<std::size_t>(size, found.size)));
    const PeVersionInfo info = ReadVersionBlock(block.data(), block.size());
    if (info.outcome != PeVersionOutcome::Found) return String();
    return VersionText(info.fileVersionMS, info.fileVersionLS);
  } catch (...) {
    return L"-1";
  }
}
