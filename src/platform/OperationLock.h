// One operation at a time per IDE: an exclusive lock tied to the identity of
// the IDE's root folder, held for the whole of an operation or a recovery.
//
// Windows: a named mutex in the Global\ namespace whose name is derived from
// the root folder's real path (by handle, so every path that leads to the
// same folder names the same lock, across sessions and elevation). A mutex
// rather than a lock file: it needs nothing written into the IDE before the
// operation's journal exists, and when its holder is killed the system
// releases it as abandoned, so the next operation gets it and finds the
// journal to take back. A mutex made by an elevated holder cannot be opened
// by an unelevated process (access denied): that, too, means it is held.
// POSIX: flock() on the root folder itself, which the system releases when
// the holder ends.
#pragma once

#include "Strings.h"

class OperationLock {
 public:
  enum class Result {
    Acquired,  // this object holds the lock until it is destroyed or released
    Held,      // another process (or another lock object) holds it
    Failed,    // the root folder cannot be opened; reason says why
  };

  OperationLock() = default;
  ~OperationLock();
  OperationLock(const OperationLock&) = delete;
  OperationLock& operator=(const OperationLock&) = delete;
  OperationLock(OperationLock&& other) noexcept;
  OperationLock& operator=(OperationLock&& other) noexcept;

  // Tries once, without waiting, to take the lock of the IDE rooted at
  // rootDir (a folder path, with or without its trailing delimiter).
  Result TryAcquire(const String& rootDir, String& reason);
  void Release() noexcept;

 private:
#ifdef _WIN32
  void* mutex_ = nullptr;
#else
  int fd_ = -1;
#endif
};

// The name of the lock for a folder's real path: the path is folded to upper
// case (a-z only) and hashed, since a mutex name cannot hold a backslash and
// is limited in length. Exposed for tests.
String OperationLockName(const String& realRootPath);
