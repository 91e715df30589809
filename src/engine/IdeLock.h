// One operation at a time per IDE. Every operation and every recovery holds
// the IDE's operation lock (OperationLock.h) from before its first look at the
// tool's folder to its end, so a journal whose lock is held belongs to an
// operation that is still running and is never taken back by another process.
#pragma once

#include "InstallContext.h"
#include "OperationLock.h"
#include "Strings.h"

// Takes the lock of the IDE of context. Raises EOperationBusy when another
// operation holds it and EOperationRefused when the IDE's folder cannot be
// opened; nothing has changed either way.
OperationLock LockIde(const InstallContext& context);

// The same without raising: false with the user's message instead.
bool TryLockIde(const InstallContext& context, OperationLock& lock, String& message);
