// The two localization operations: install the Simplified-Chinese language
// pack that lies below the tool folder into the IDE below its root folder, and
// take it out again. Each is all or nothing:
//
//   ask       AskToStart: the one question a front end asks before an
//             operation, may it start and if not, why (a typed refusal);
//   plan      PlanSwitch / PlanRestore (OperationPlan.h): every change, as
//             plain data, before anything changes; PreviewOperation
//             (OperationPreview.h) for a preview;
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

#include <optional>
#include <vector>

#include "BeforeChange.h"
#include "EngineHost.h"
#include "IdeLayout.h"
#include "IdeLock.h"
#include "InstallContext.h"
#include "InstalledList.h"
#include "OperationChecks.h"
#include "OperationErrors.h"
#include "OperationPlan.h"
#include "OperationLock.h"
#include "Strings.h"
#include "Transaction.h"

// The engine's answer to "may this operation start?". It holds the IDE's
// operation lock, taken before the IDE's language was read, for as long as
// it lives (or until Release), so that the operation it starts plans from
// the state it was decided on; an operation that another process holds, or
// a lock that cannot be taken, is the operation's refusal, in its turn.
class OperationStart {
 public:
  OperationKind Kind() const { return kind_; }
  const InstallContext& Context() const { return context_; }
  // Why the IDE's state keeps the operation from starting (AlreadyChinese,
  // AlreadyEnglish, Unfinished: an operation to be taken back first);
  // nothing when it may start.
  std::optional<Finding> Refusal() const { return StateRefusal(kind_, language_); }
  // The switch's pack: its findings (CheckPack), checked on the first ask,
  // here or by the operation, and not again. Empty for the restore.
  const OperationChecks::Findings& PackFindings();
  // Lets go of the lock: a recovery of an unfinished operation takes it itself.
  void Release() { lock_.Release(); }

 private:
  friend OperationStart AskToStart(const InstallContext& context, OperationKind kind);
  friend String SwitchToChinese(OperationStart& start, IEngineHost& host);
  friend String RestoreEnglish(OperationStart& start, IEngineHost& host, const RestoreOptions& options);
  OperationStart(const InstallContext& context, OperationKind kind);
  String Run(OperationKind kind, IEngineHost& host, const RestoreOptions& options);
  // In this order: the lock is taken before the language is read.
  OperationKind kind_;
  InstallContext context_;
  OperationLock lock_;
  String lockMessage_;
  IdeLockState locked_;
  IdeLanguage language_;
  std::optional<OperationChecks::Findings> pack_;
};

// Takes the IDE's operation lock (without waiting) and reads the IDE's
// language once: whether the operation may start.
OperationStart AskToStart(const InstallContext& context, OperationKind kind);

// The two operations, each run from the answer of AskToStart for it (a start
// asked for the other operation is a programming error): plans from the
// language the start read, checks the plan (the pack's findings taken from
// the start) and applies it. Each raises EOperationBusy when another
// operation held the lock, EOperationRefused for a state refusal or the
// checks' findings (an unavailable lock after them); the restore raises
// EOriginalsMissing when its only finding is missing kept originals, and may
// be called again then with other options. Each returns what the completion
// message adds to naming the operation (English files that could not be put
// back, where changed files were kept), one line or more, or nothing.
String SwitchToChinese(OperationStart& start, IEngineHost& host);
String RestoreEnglish(OperationStart& start, IEngineHost& host, const RestoreOptions& options = RestoreOptions());
// The additions of a completed operation's plan.
String CompletionNotes(const OperationPlan& plan);
