#include "IdeLock.h"

#include "MessageTable.h"

IdeLockState LockIde(const InstallContext& context, OperationLock& lock, String& message) {
  String reason;
  switch (lock.TryAcquire(context.IdeRootDir, reason)) {
    case OperationLock::Result::Acquired:
      return IdeLockState::Locked;
    case OperationLock::Result::Held:
      message = FormatMessageText(TextId::OperationBusy, {context.IdeRootDir});
      return IdeLockState::Busy;
    case OperationLock::Result::Failed:
      break;
  }
  message = FormatMessageText(TextId::OperationLockFailed, {context.IdeRootDir, reason});
  return IdeLockState::Unavailable;
}
