#include "LocalizationEngine.h"

#include "IdeLock.h"

void SwitchToChinese(const InstallContext& context, IEngineHost& host) {
  const OperationLock lock = LockIde(context);
  const OperationPlan plan = PlanSwitch(context);
  RefuseOnFindings(CheckBeforeChange(context, plan));
  ApplyPlan(plan, host);
}

void RestoreEnglish(const InstallContext& context, IEngineHost& host) {
  const OperationLock lock = LockIde(context);
  const OperationPlan plan = PlanRestore(context);
  RefuseOnFindings(CheckBeforeChange(context, plan));
  ApplyPlan(plan, host);
}
