/*
 * Implements the test temporary folder and the conversions between the program's wide strings and
 * std::filesystem paths. The constructor tries up to 100 random names under the system temp folder
 * and keeps the first it manages to create. The destructor removes the whole tree: on POSIX after
 * granting the owner full rights on everything reachable, on Windows through a walk that deletes
 * links without entering them. Sub and WithSeparator join paths with the native separator.
 */
#include "TempDir.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include "UniqueHandle.h"
#endif

namespace fs = std::filesystem;

namespace {

#ifndef _WIN32
// Makes everything below p writable so that a read-only fixture can be removed.
void MakeWritable(const fs::path& p) {
  std::error_code ec;
  // Errors end the walk without throwing, because the loop stops as soon as ec is set.
  for (auto it = fs::recursive_directory_iterator(p, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Links are not followed, so permissions outside the folder are never widened.
    if (it->is_symlink(ec)) { it.disable_recursion_pending(); continue; }
    // owner_all is added rather than set, so the existing group and other bits are kept.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
}

#endif

#ifdef _WIN32
// mingw's std::filesystem does not see junctions and symbolic links as links
// and would empty their targets; this removal never enters a reparse point,
// it only removes the link itself.
void RemoveTreeNoFollow(const std::wstring& dir) {
  WIN32_FIND_DATAW data{};
  const FindHandle search(::FindFirstFileW((dir + L"\\*").c_str(), &data));
  if (search) {
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring child = dir + L"\\" + name;
      const DWORD a = data.dwFileAttributes;
      if (a & FILE_ATTRIBUTE_REPARSE_POINT) {
        // A reparse point that cannot be removed is skipped; its parent then stays non-empty, and
        // the parent's own RemoveDirectoryW fails as well.
        if (!((a & FILE_ATTRIBUTE_DIRECTORY) ? ::RemoveDirectoryW(child.c_str()) : ::DeleteFileW(child.c_str())))
          continue;
      } else if (a & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTreeNoFollow(child);
      } else {
        ::SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(child.c_str());
      }
    } while (::FindNextFileW(search.Get(), &data));
  }
  ::SetFileAttributesW(dir.c_str(), FILE_ATTRIBUTE_NORMAL);
  ::RemoveDirectoryW(dir.c_str());
}
#endif

}  // namespace

fs::path ToFsPath(const String& path) {
#ifdef _WIN32
  return fs::path(path);
#else
  return fs::path(WideToUtf8(path));
#endif
}

String FromFsPath(const fs::path& path) {
#ifdef _WIN32
  return path.wstring();
#else
  return Utf8ToWide(path.string());
#endif
}

wchar_t NativeSeparator() {
#ifdef _WIN32
  return L'\\';
#else
  return L'/';
#endif
}

TempDir::TempDir() {
  // Shared by every instance in the process, so two folders made within the same clock tick still
  // get different names.
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  // stamp is fixed before the loop; the random number and the counter change on each attempt.
  // create_directory returns false for a name that already exists, so a collision simply moves on
  // to the next attempt.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto name = "lumivar-test-" + std::to_string(rd()) + "-" + std::to_string(stamp % 1000000) + "-" +
                      std::to_string(counter++);
    const fs::path p = fs::temp_directory_path() / name;
    std::error_code ec;
    if (fs::create_directory(p, ec)) {
      path_ = FromFsPath(p);
      return;
    }
  }
  // Reached only after 100 failed attempts.
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
#ifdef _WIN32
  RemoveTreeNoFollow(path_);
#else
  // Removal errors land in ec and are ignored, so the destructor never throws.
  std::error_code ec;
  const auto p = ToFsPath(path_);
  MakeWritable(p);
  fs::remove_all(p, ec);
#endif
}

// On POSIX, backslashes become '/' so that tests can write Windows-style relative paths on every
// platform; a relative path that starts with a separator would produce a doubled separator.
String TempDir::Sub(const String& relative) const {
  String r = relative;
#ifndef _WIN32
  for (auto& c : r)
    if (c == L'\\') c = L'/';
#endif
  return path_ + NativeSeparator() + r;
}

String TempDir::WithSeparator() const { return path_ + NativeSeparator(); }
