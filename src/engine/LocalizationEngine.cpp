#include "LocalizationEngine.h"

#include "Assert.h"
#include "MessageTable.h"

const OperationChecks::Findings& OperationStart::PackFindings() {
  if (!pack_) pack_.emplace(kind_ == OperationKind::Switch ? OperationChecks::CheckPack(context_.ToolDir) : OperationChecks::Findings());
  return *pack_;
}

// The lock first, then the language read under it.
OperationStart::OperationStart(const InstallContext& context, OperationKind kind)
    : kind_(kind),
      context_(context),
      locked_(LockIde(context, lock_, lockMessage_)),
      language_(InstalledLanguage(context)) {}

OperationStart AskToStart(const InstallContext& context, OperationKind kind) { return OperationStart(context, kind); }

// Plans, checks and applies under the IDE's operation lock. An IDE folder
// that cannot be opened for the lock is refused by the checks with their own
// reason; should they find nothing, the missing lock refuses: nothing is
// applied without it.
String OperationStart::Run(OperationKind kind, IEngineHost& host, const RestoreOptions& options) {
  LUMIVAR_ASSERT(kind == kind_, L"an operation run from a start asked for the other one");
  if (locked_ == IdeLockState::Busy) throw EOperationBusy(lockMessage_);
  const OperationPlan planned = kind_ == OperationKind::Switch
                                    ? PlanSwitch(context_, language_)
                                    : PlanRestore(context_, options, language_);
  // The switch's pack, checked once for the start (the companion asked
  // first); a start the IDE's state refuses is refused without it.
  const OperationChecks::Findings* pack =
      kind_ == OperationKind::Switch && !Refusal() ? &PackFindings() : nullptr;
  const CheckOutcome findings = CheckBeforeChange(context_, planned, pack);
  // Missing kept originals alone: a refusal the user may answer.
  if (findings.texts.size() == 1 && planned.problems.size() == 1 && !planned.missingOriginals.empty())
    throw EOriginalsMissing(findings.texts[0], planned.missingOriginals);
  RefuseOnFindings(findings);
  if (locked_ != IdeLockState::Locked) throw EOperationRefused(RefusalKind::LockUnavailable, lockMessage_);
  const String journalStays = ApplyPlan(planned, host);
  const String notes = CompletionNotes(planned);
  return journalStays.empty() ? notes : notes.empty() ? journalStays : notes + L"\r\n" + journalStays;
}

String CompletionNotes(const OperationPlan& plan) {
  String notes;
  const auto add = [&](const String& text) { notes += (notes.empty() ? L"" : L"\r\n") + text; };
  if (!plan.missingOriginals.empty()) add(FormatMessageText(TextId::OriginalsNotPutBack, {EntryLines(plan.missingOriginals)}));
  if (!plan.changesKeptIn.empty()) add(FormatMessageText(TextId::ChangesKept, {plan.changesKeptIn}));
  return notes;
}

String SwitchToChinese(OperationStart& start, IEngineHost& host) {
  return start.Run(OperationKind::Switch, host, RestoreOptions());
}

String RestoreEnglish(OperationStart& start, IEngineHost& host, const RestoreOptions& options) {
  return start.Run(OperationKind::Restore, host, options);
}
