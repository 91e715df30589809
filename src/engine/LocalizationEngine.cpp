#include "LocalizationEngine.h"

void SwitchToChinese(const InstallContext& context, IEngineHost& host) {
  const OperationPlan plan = PlanSwitch(context);
  RefuseOnFindings(CheckBeforeChange(context, plan));
  ApplyPlan(plan, host);
}

void RestoreEnglish(const InstallContext& context, IEngineHost& host) {
  const OperationPlan plan = PlanRestore(context);
  RefuseOnFindings(CheckBeforeChange(context, plan));
  ApplyPlan(plan, host);
}
