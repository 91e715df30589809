// One operation at a time per IDE. Every operation and every recovery holds
// the IDE's operation lock (OperationLock.h) from before its first look at the
// tool's folder to its end, so a journal whose lock is held belongs to an
// operation that is still running and is never taken back by another process.
#pragma once

#include "InstallContext.h"
#include "OperationLock.h"
#include "Strings.h"

enum class IdeLockState {
  Locked,       // lock holds it now
  Busy,         // another operation holds it; message says so
  Unavailable,  // the IDE's folder cannot be opened to take it; message says why
};

// Takes the lock of the IDE of context into lock.
IdeLockState LockIde(const InstallContext& context, OperationLock& lock, String& message);
