// What an operation checks before its first change (the layout reset
// included), from its plan: the IDE's state and the problems planning found,
// and the checks of OperationChecks.h: the folders by identity, the pack, the
// length of every path the plan names, every IDE file it replaces, deletes or
// moves (not read-only, not held by another program), the free space for the
// bytes it writes. Each finding is a complete message naming the file or
// folder and the reason.
#pragma once

#include <vector>

#include "InstallContext.h"
#include "OperationPlan.h"
#include "Strings.h"

// The findings that keep the plan from being applied; empty when it may run.
// An IDE root that is no full path of a drive, a state refusal (already in
// that language, an unfinished operation) or a pack in the IDE's own folder
// comes alone: nothing else matters then.
std::vector<String> CheckBeforeChange(const InstallContext& context, const OperationPlan& plan);

// Raises EOperationRefused when there are findings: a state refusal or the
// pack in the IDE's folder alone, as its own text; others under the refusal
// heading, one per line, at most ten and the number of the others.
void RefuseOnFindings(const std::vector<String>& findings);
