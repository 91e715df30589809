// What an operation checks before its first change (the layout reset
// included), from its plan: the IDE's state and the problems planning found,
// and the checks of OperationChecks.h: the folders by identity, the pack, the
// length of every path the plan names, every IDE file it replaces, deletes or
// moves (not read-only, not held by another program), the free space for the
// bytes it writes. Each finding is a complete message naming the file or
// folder and the reason, with its kind (OperationErrors.h).
#pragma once

#include <optional>
#include <vector>

#include "IdeLayout.h"
#include "InstallContext.h"
#include "OperationChecks.h"
#include "OperationErrors.h"
#include "OperationPlan.h"
#include "Strings.h"

// The IDE's state as a refusal: the switch in a Chinese IDE (AlreadyChinese),
// the restore in an English one (AlreadyEnglish), either while an operation
// is unfinished (Unfinished); nothing when the state lets it start.
std::optional<Finding> StateRefusal(OperationKind kind, IdeLanguage language);

// The findings that keep the plan from being applied; empty when it may run.
// An IDE root that is no full path of a drive, a state refusal (already in
// that language, an unfinished operation) or a pack in the IDE's own folder
// comes alone: nothing else matters then. packFindings, when set, are the
// pack's findings, checked once already (CheckRequest::packFindings).
CheckOutcome CheckBeforeChange(const InstallContext& context, const OperationPlan& plan,
                               const OperationChecks::Findings* packFindings = nullptr);

// Paths as a message lists them: one line each, indented (StateFolderEntry).
String EntryLines(const std::vector<String>& paths);

// The refusal that findings make, nothing when there are none: a finding
// said alone (SaidAlone) as its own text; others under the refusal heading,
// one per line, at most ten and the number of the others. One finding gives
// its kind, several the kind Finding.
std::optional<Finding> RefusalFromFindings(const CheckOutcome& findings);
// Raises EOperationRefused with that refusal when there is one.
void RefuseOnFindings(const CheckOutcome& findings);
