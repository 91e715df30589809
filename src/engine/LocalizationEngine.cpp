#include "LocalizationEngine.h"

#include "IdeLock.h"
#include "MessageTable.h"

namespace {

// Plans, checks and applies under the IDE's operation lock. An IDE folder
// that cannot be opened for the lock is refused by the checks with their own
// reason; should they find nothing, the missing lock refuses: nothing is
// applied without it. Returns what the completion message adds.
String RunOperation(const InstallContext& context, IEngineHost& host, const RestoreOptions* restore) {
  OperationLock lock;
  String lockMessage;
  const IdeLockState locked = LockIde(context, lock, lockMessage);
  if (locked == IdeLockState::Busy) throw EOperationBusy(lockMessage);
  const OperationPlan planned = restore ? PlanRestore(context, *restore) : PlanSwitch(context);
  const std::vector<String> findings = CheckBeforeChange(context, planned);
  // Missing kept originals alone: a refusal the user may answer.
  if (findings.size() == 1 && planned.problems.size() == 1 && !planned.missingOriginals.empty())
    throw EOriginalsMissing(findings[0], planned.missingOriginals);
  RefuseOnFindings(findings);
  if (locked != IdeLockState::Locked) throw EOperationRefused(lockMessage);
  const String journalStays = ApplyPlan(planned, host);
  const String notes = CompletionNotes(planned);
  return journalStays.empty() ? notes : notes.empty() ? journalStays : notes + L"\r\n" + journalStays;
}

}  // namespace

String CompletionNotes(const OperationPlan& plan) {
  String notes;
  const auto add = [&](const String& text) { notes += (notes.empty() ? L"" : L"\r\n") + text; };
  if (!plan.missingOriginals.empty()) {
    String names;
    for (const auto& m : plan.missingOriginals)
      names += (names.empty() ? L"" : L"\r\n") + FormatMessageText(TextId::StateFolderEntry, {m});
    add(FormatMessageText(TextId::OriginalsNotPutBack, {names}));
  }
  if (!plan.changesKeptIn.empty()) add(FormatMessageText(TextId::ChangesKept, {plan.changesKeptIn}));
  return notes;
}

String SwitchToChinese(const InstallContext& context, IEngineHost& host) {
  return RunOperation(context, host, nullptr);
}

String RestoreEnglish(const InstallContext& context, IEngineHost& host, const RestoreOptions& options) {
  return RunOperation(context, host, &options);
}
