#include <windows.h>

#include <utility>

#include "FileInspectionNative.h"
#include "FileSystemNative.h"
#include "OperationLock.h"

OperationLock::~OperationLock() { Release(); }

OperationLock::OperationLock(OperationLock&& other) noexcept : mutex_(std::exchange(other.mutex_, nullptr)) {}

OperationLock& OperationLock::operator=(OperationLock&& other) noexcept {
  if (this != &other) {
    Release();
    mutex_ = std::exchange(other.mutex_, nullptr);
  }
  return *this;
}

void OperationLock::Release() noexcept {
  if (mutex_ == nullptr) return;
  ::ReleaseMutex(mutex_);
  ::CloseHandle(mutex_);
  mutex_ = nullptr;
}

OperationLock::Result OperationLock::TryAcquire(const String& rootDir, String& reason) {
  Release();
  // The real path by handle: a link, a junction, a second drive letter or a
  // different spelling of the same folder all name one lock.
  FileSystemNative::NativePath real;
  if (!FileInspectionNative::Resolve(FileSystemNative::ToNative(rootDir), real)) {
    reason = FileSystemNative::SystemErrorText(static_cast<int>(::GetLastError()));
    return Result::Failed;
  }
  const String name = OperationLockName(FileSystemNative::FromNative(real));
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
  if (mutex == nullptr) {
    const DWORD error = ::GetLastError();
    // It exists and was made by a holder with more rights than ours.
    if (error == ERROR_ACCESS_DENIED) return Result::Held;
    reason = FileSystemNative::SystemErrorText(static_cast<int>(error));
    return Result::Failed;
  }
  switch (::WaitForSingleObject(mutex, 0)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED:  // its holder ended without releasing it: ours now
      mutex_ = mutex;
      return Result::Acquired;
    case WAIT_TIMEOUT:
      ::CloseHandle(mutex);
      return Result::Held;
    default: {
      const DWORD error = ::GetLastError();
      ::CloseHandle(mutex);
      reason = FileSystemNative::SystemErrorText(static_cast<int>(error));
      return Result::Failed;
    }
  }
}
