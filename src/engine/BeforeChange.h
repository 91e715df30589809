// What an operation checks before its first change (the layout reset
// included): the IDE's state, the problems its planning found, and that the
// pack does not lie in a folder the operation writes or deletes. Each finding
// is a complete message naming the file or folder and the reason.
#pragma once

#include <vector>

#include "InstallContext.h"
#include "OperationPlan.h"
#include "Strings.h"

// The findings that keep the plan from being applied; empty when it may run.
// A state refusal (already in that language, an unfinished operation) or a
// pack in the IDE's own folder comes alone: nothing else matters then.
std::vector<String> CheckBeforeChange(const InstallContext& context, const OperationPlan& plan);

// Raises EOperationRefused with the findings as one message (one per line,
// at most ten and the number of the others) when there are any.
void RefuseOnFindings(const std::vector<String>& findings);
