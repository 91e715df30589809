#include "IdeLock.h"

#include "MessageTable.h"
#include "OperationChecks.h"

IdeLockState LockIde(const InstallContext& context, OperationLock& lock, String& message) {
  // A root that is no full path would name a folder that depends on the
  // current folder: no lock is taken on it, and so nothing is done there.
  if (const std::optional<String> problem = OperationChecks::CheckIdeRootForm(context.IdeRootDir)) {
    message = *problem;
    return IdeLockState::Unavailable;
  }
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
