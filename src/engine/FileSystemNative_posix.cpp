// POSIX side of the file-system facility. Windows' read-only attribute is
// modelled by the owner's write permission, so the facility refuses the same
// deletions and overwrites on both platforms (also when running as root).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "FileSystemNative.h"

namespace FileSystemNative {

namespace fs = std::filesystem;

NativePath ToNative(const String& path) {
  // A path with a drive letter has no POSIX form and becomes empty, which the functions below
  // treat as missing or failing.
  if (path.size() >= 2 && path[1] == L':') return NativePath();
  String p = path;
  for (auto& c : p)
    if (c == L'\\') c = L'/';
  return NativePath(WideToUtf8(p));
}

String FromNative(const NativePath& path) { return Utf8ToWide(path.native()); }

NativePath Join(const NativePath& parent, const NativePath& name) {
  std::string s = parent.native();
  if (s.empty() || s.back() != '/') s += '/';
  s += name.native();
  return NativePath(std::move(s));
}

Kind EntryKind(const NativePath& path) {
  struct stat st{};
  // lstat reports a link itself, not its target; any other non-directory type, such as a FIFO,
  // counts as File.
  if (path.empty() || ::lstat(path.c_str(), &st) != 0) return Kind::Missing;
  if (S_ISLNK(st.st_mode)) return Kind::Link;
  if (S_ISDIR(st.st_mode)) return Kind::Directory;
  return Kind::File;
}

bool IsDirectory(const NativePath& path) {
  struct stat st{};
  // stat follows links, so a broken link is neither directory nor file, and IsFile holds for any
  // existing non-directory.
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const NativePath& path) {
  struct stat st{};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool ListEntries(const NativePath& folder, std::vector<Entry>& out) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // Only a folder that cannot be opened gives false; an error during the walk ends it early, still
  // returning true with the entries found so far, appended to out without clearing it.
  if (ec) return false;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    Entry e{it->path().filename(), Kind::File, false};
    const auto type = it->symlink_status(ec).type();
    if (type == fs::file_type::symlink) {
      e.kind = Kind::Link;
      // is_directory follows the link to tell whether it points at a directory.
      e.linkToDirectory = it->is_directory(ec);
    } else if (type == fs::file_type::directory) {
      e.kind = Kind::Directory;
    }
    out.push_back(std::move(e));
  }
  return true;
}

namespace {

bool IsReadOnly(const NativePath& path) {
  struct stat st{};
  // Links are never read-only; only the owner's write bit counts, so root is refused like anyone
  // else.
  return ::lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

}  // namespace

void ClearReadOnly(const NativePath& path) {
  struct stat st{};
  // Adds only the owner's write bit, keeping the other permission bits; a chmod failure is
  // ignored.
  if (::lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0)
    ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR);
}

bool RemoveFileEntry(const NativePath& path) {
  if (path.empty() || IsReadOnly(path)) return false;
  return ::unlink(path.c_str()) == 0;
}

bool RemoveDirectoryEntry(const NativePath& path) { return !path.empty() && ::rmdir(path.c_str()) == 0; }

// unlink removes the link itself, whatever it points at, never its target.
bool RemoveLinkEntry(const NativePath& path, bool /*linkToDirectory*/) {
  return !path.empty() && ::unlink(path.c_str()) == 0;
}

// The mode is reduced by the process umask.
bool MakeDirectory(const NativePath& path) { return !path.empty() && ::mkdir(path.c_str(), 0777) == 0; }

String CurrentDirectory() {
  std::error_code ec;
  return FromNative(fs::current_path(ec));
}

// POSIX paths have no drive letters.
bool DriveExists(wchar_t /*letter*/) { return false; }

bool CopyOneFile(const NativePath& source, const NativePath& target, bool failIfExists, String& message,
                 int& code) {
  const auto fail = [&](int err) {
    code = err;
    message = Utf8ToWide(std::generic_category().message(err));
    return false;
  };
  if (source.empty() || target.empty()) return fail(ENOENT);
  const Kind targetKind = EntryKind(target);
  // The checks run in this order; code gets the errno value and message its generic text, and an
  // existing read-only target is refused with EACCES before any copy.
  if (failIfExists && targetKind != Kind::Missing) return fail(EEXIST);
  if (targetKind == Kind::Directory) return fail(EISDIR);
  if (targetKind != Kind::Missing && IsReadOnly(target)) return fail(EACCES);
  std::error_code ec;
  // libstdc++ copies through the kernel (sendfile), never holding the file in memory.
  fs::copy_file(source, target, failIfExists ? fs::copy_options::none : fs::copy_options::overwrite_existing, ec);
  if (ec) return fail(ec.value());
  return true;
}

}  // namespace FileSystemNative
