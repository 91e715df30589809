#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "FileVersion.h"

namespace {

// Executable images larger than this are not read: no real program's version
// lookup needs it, and it keeps a stray huge file from filling memory.
constexpr std::uintmax_t kMaxImageSize = 512u * 1024u * 1024u;

}  // namespace

bool ReadExecutableImage(const String& fileName, std::vector<std::uint8_t>& image) {
  String name = fileName;
  std::replace(name.begin(), name.end(), L'\\', L'/');
  const std::string path = WideToUtf8(name);
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size > kMaxImageSize) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  image.resize(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(image.size()));
  return static_cast<std::uintmax_t>(in.gcount()) == size;
}
