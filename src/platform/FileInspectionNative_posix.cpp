// POSIX side of the file inspection: identities from stat (device and inode),
// real paths from realpath, trial opens that never block, and statvfs. No
// program can hold a file against others here, so InUse never comes back.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "FileInspectionNative.h"
#include "UniqueHandle.h"

namespace FileInspectionNative {

using FileInspection::OpenCheck;
using FileInspection::OpenFailure;

namespace {

OpenCheck Failed(OpenFailure failure, int code) {
  return OpenCheck{failure, code, FileSystemNative::SystemErrorText(code)};
}

OpenFailure FailureOf(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return OpenFailure::Missing;
    case ETXTBSY:
    case EBUSY:
      return OpenFailure::InUse;
    default:
      return OpenFailure::Other;
  }
}

struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};

}  // namespace

bool Identify(const NativePath& path, FileInspection::FileIdentity& out) {
  struct stat st{};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
  out.volume = static_cast<std::uint64_t>(st.st_dev);
  out.index = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

bool Resolve(const NativePath& path, NativePath& out) {
  if (path.empty()) return false;
  const std::unique_ptr<char, FreeDeleter> real(::realpath(path.c_str(), nullptr));
  if (!real) return false;
  out = real.get();
  return true;
}

std::size_t RootLength(const NativePath& path) { return !path.empty() && path[0] == '/' ? 1 : 0; }

OpenCheck TryOpen(const NativePath& path, Access access) {
  if (path.empty()) return Failed(OpenFailure::Missing, ENOENT);
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return Failed(FailureOf(errno), errno);
  int flags = O_RDONLY;
  if (access == Access::Write) {
    if (S_ISDIR(st.st_mode)) return Failed(OpenFailure::Other, EISDIR);
    // The read-only attribute as the file-system facility models it; checked
    // here because root may write any file.
    if ((st.st_mode & S_IWUSR) == 0) return Failed(OpenFailure::ReadOnly, EACCES);
    flags = O_WRONLY;
  } else if (access == Access::ListFolder) {
    flags = O_RDONLY | O_DIRECTORY;
  } else if (S_ISDIR(st.st_mode)) {
    return Failed(OpenFailure::Other, EISDIR);  // a folder is not a file to read, as on Windows
  }
  // O_NONBLOCK: a named pipe must not stop the check.
  const UniqueFd fd(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) return Failed(FailureOf(errno), errno);
  return OpenCheck{};
}

bool FreeSpace(const NativePath& path, std::uint64_t& bytes, OpenCheck& failure) {
  struct statvfs vfs{};
  if (path.empty() || ::statvfs(path.c_str(), &vfs) != 0) {
    const int err = path.empty() ? ENOENT : errno;
    failure = Failed(FailureOf(err), err);
    return false;
  }
  bytes = static_cast<std::uint64_t>(vfs.f_bavail) * static_cast<std::uint64_t>(vfs.f_frsize);
  return true;
}

}  // namespace FileInspectionNative
