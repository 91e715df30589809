#include <windows.h>

#include <algorithm>

#include "FileVersion.h"
#include "UniqueHandle.h"

namespace {

// Executable images larger than this are not read: no real program's version
// lookup needs it, and it keeps a stray huge file from filling memory.
constexpr LONGLONG kMaxImageSize = 512LL * 1024 * 1024;

}  // namespace

bool ReadExecutableImage(const String& fileName, std::vector<std::uint8_t>& image) {
  // Read only, sharing everything, as the system's version API opens it; a
  // folder cannot be opened this way.
  FileHandle file(::CreateFileW(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart > kMaxImageSize) return false;
  image.resize(static_cast<std::size_t>(size.QuadPart));
  std::size_t done = 0;
  while (done < image.size()) {
    DWORD read = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(image.size() - done, 1u << 20));
    if (!::ReadFile(file.Get(), image.data() + done, want, &read, nullptr) || read == 0) return false;
    done += read;
  }
  return true;
}
