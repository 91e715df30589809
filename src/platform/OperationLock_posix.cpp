/*
 * Holds the per-IDE operation lock as an exclusive flock on an open descriptor of the root folder,
 * owned by one object at a time: moves hand it over, Release unlocks and closes it.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "FileSystemNative.h"
#include "OperationLock.h"

OperationLock::~OperationLock() { Release(); }

OperationLock::OperationLock(OperationLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

OperationLock& OperationLock::operator=(OperationLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void OperationLock::Release() noexcept {
  if (fd_ == -1) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

OperationLock::Result OperationLock::TryAcquire(const String& rootDir, String& reason) {
  // Drops any lock this object held before trying again.
  Release();
  const FileSystemNative::NativePath path = FileSystemNative::ToNative(rootDir);
  // An empty native path is reported as missing (ENOENT) without calling open.
  const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd == -1) {
    reason = Utf8ToWide(std::strerror(path.empty() ? ENOENT : errno));
    return Result::Failed;
  }
  // flock belongs to the open file description: a second descriptor, even in
  // this process, waits like another process would.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    // With LOCK_NB a held lock fails at once with EWOULDBLOCK instead of waiting.
    if (error == EWOULDBLOCK) return Result::Held;
    reason = Utf8ToWide(std::strerror(error));
    return Result::Failed;
  }
  fd_ = fd;
  return Result::Acquired;
}
