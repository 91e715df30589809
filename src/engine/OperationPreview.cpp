/*
 * Reads the IDE's language once, plans the switch or restore for that language, then checks that
 * plan before anything changes.
 */
#include "OperationPreview.h"

#include "BeforeChange.h"
#include "IdeLayout.h"

OperationPreview PreviewOperation(const InstallContext& context, OperationKind kind, const RestoreOptions& options) {
  OperationPreview preview;
  preview.language = InstalledLanguage(context);
  preview.plan = kind == OperationKind::Switch ? PlanSwitch(context, preview.language)
                                               : PlanRestore(context, options, preview.language);
  preview.findings = CheckBeforeChange(context, preview.plan);
  return preview;
}
