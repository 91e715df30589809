#include "LocalizationEngine.h"

#include "IdeLock.h"

namespace {

// Plans, checks and applies under the IDE's operation lock. An IDE folder
// that cannot be opened for the lock is refused by the checks with its own
// reason; should they find nothing, the missing lock refuses: nothing is
// applied without it.
void RunOperation(const InstallContext& context, IEngineHost& host, OperationPlan (*plan)(const InstallContext&)) {
  OperationLock lock;
  String lockMessage;
  const IdeLockState locked = LockIde(context, lock, lockMessage);
  if (locked == IdeLockState::Busy) throw EOperationBusy(lockMessage);
  const OperationPlan planned = plan(context);
  RefuseOnFindings(CheckBeforeChange(context, planned));
  if (locked != IdeLockState::Locked) throw EOperationRefused(lockMessage);
  ApplyPlan(planned, host);
}

}  // namespace

void SwitchToChinese(const InstallContext& context, IEngineHost& host) { RunOperation(context, host, PlanSwitch); }

void RestoreEnglish(const InstallContext& context, IEngineHost& host) { RunOperation(context, host, PlanRestore); }
