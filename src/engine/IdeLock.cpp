#include "IdeLock.h"

#include "MessageTable.h"
#include "OperationErrors.h"

namespace {

enum class LockFailure { None, Busy, Unavailable };

LockFailure Lock(const InstallContext& context, OperationLock& lock, String& message) {
  String reason;
  switch (lock.TryAcquire(context.IdeRootDir, reason)) {
    case OperationLock::Result::Acquired:
      return LockFailure::None;
    case OperationLock::Result::Held:
      message = FormatMessageText(TextId::OperationBusy, {context.IdeRootDir});
      return LockFailure::Busy;
    case OperationLock::Result::Failed:
      break;
  }
  message = FormatMessageText(TextId::OperationLockFailed, {context.IdeRootDir, reason});
  return LockFailure::Unavailable;
}

}  // namespace

OperationLock LockIde(const InstallContext& context) {
  OperationLock lock;
  String message;
  switch (Lock(context, lock, message)) {
    case LockFailure::None:
      return lock;
    case LockFailure::Busy:
      throw EOperationBusy(message);
    case LockFailure::Unavailable:
      break;
  }
  throw EOperationRefused(message);
}

bool TryLockIde(const InstallContext& context, OperationLock& lock, String& message) {
  return Lock(context, lock, message) == LockFailure::None;
}
