// An operation as a preview shows it (the companion's "preview switch" and
// "preview restore"): the IDE's language, the plan and what refuses it, each
// read once, changing nothing and taking no lock.
#pragma once

#include "InstallContext.h"
#include "OperationErrors.h"
#include "OperationPlan.h"

struct OperationPreview {
  IdeLanguage language = IdeLanguage::English;
  OperationPlan plan;
  CheckOutcome findings;
};

OperationPreview PreviewOperation(const InstallContext& context, OperationKind kind,
                                  const RestoreOptions& options = RestoreOptions());
