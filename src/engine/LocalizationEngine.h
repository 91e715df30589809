// The two localization operations: install the Simplified-Chinese language
// pack that lies below the tool folder into the IDE below its root folder, and
// take it out again. Each is all or nothing:
//
//   plan      PlanSwitch / PlanRestore (OperationPlan.h): every change, as
//             plain data, before anything changes; ListChanges for a preview;
//   check     CheckBeforeChange (BeforeChange.h): the findings that refuse it;
//   apply     ApplyPlan (Transaction.h): every step journaled and undone on
//             failure; RecoverUnfinishedOperation takes back one that a
//             killed process or a power loss left half done.
//
// InstalledLanguage (IdeLayout.h) tells which language the IDE is in, and
// InstalledFiles (InstalledList.h) what a Chinese IDE has from the pack.
//
// Both operations report progress to the host and process window messages only
// after each resource file. They raise EOperationRefused (nothing changed) or
// EOperationFailed (OperationErrors.h).
#pragma once

#include "BeforeChange.h"
#include "EngineHost.h"
#include "IdeLayout.h"
#include "InstallContext.h"
#include "InstalledList.h"
#include "OperationErrors.h"
#include "OperationPlan.h"
#include "Strings.h"
#include "Transaction.h"

// Each returns what its completion message adds to naming the operation
// (English files that could not be put back, where changed files were
// kept), one line or more, or nothing.
String SwitchToChinese(const InstallContext& context, IEngineHost& host);
String RestoreEnglish(const InstallContext& context, IEngineHost& host, const RestoreOptions& options = RestoreOptions());
// The additions of a completed operation's plan.
String CompletionNotes(const OperationPlan& plan);
