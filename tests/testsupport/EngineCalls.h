// The engine's operations asked for and run in one call, as most tests want
// them: ask whether the operation may start, then run it from that answer
// (the programs ask first and show a refusal before running). The plans
// likewise read the IDE's language themselves.
#pragma once

#include "LocalizationEngine.h"

inline String SwitchToChinese(const InstallContext& context, IEngineHost& host) {
  OperationStart start = AskToStart(context, OperationKind::Switch);
  return SwitchToChinese(start, host);
}

inline String RestoreEnglish(const InstallContext& context, IEngineHost& host,
                             const RestoreOptions& options = RestoreOptions()) {
  OperationStart start = AskToStart(context, OperationKind::Restore);
  return RestoreEnglish(start, host, options);
}

inline OperationPlan PlanSwitch(const InstallContext& context) { return PlanSwitch(context, InstalledLanguage(context)); }

inline OperationPlan PlanRestore(const InstallContext& context, const RestoreOptions& options = RestoreOptions()) {
  return PlanRestore(context, options, InstalledLanguage(context));
}
