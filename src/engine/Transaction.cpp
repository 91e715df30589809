#include "Transaction.h"

#include <algorithm>
#include <vector>

#include "FaultInjection.h"
#include "FileSystem.h"
#include "FileSystemNative.h"
#include "IdeLayout.h"
#include "IdeLock.h"
#include "IdeRegistry.h"
#include "InstalledList.h"
#include "Journal.h"
#include "MessageTable.h"
#include "OperationErrors.h"
#include "Registry.h"
#include "RegistrySnapshot.h"

namespace {

using namespace FileSystem;
using Records = std::vector<RecordFields>;

// A step that failed: what it was doing, where, and the system's reason.
class EStepFailed : public Exception {
 public:
  EStepFailed(TextId step, String where, String reason)
      : Exception(std::move(reason)), step_(step), where_(std::move(where)) {}
  TextId Step() const { return step_; }
  const String& Where() const { return where_; }

 private:
  TextId step_;
  String where_;
};

// Makes one change; its failure becomes the failure of step at where.
template <typename Change>
void Attempt(TextId step, const String& where, Change&& change) {
  try {
    change();
  } catch (const EStepFailed&) {
    throw;
  } catch (const Exception& e) {
    throw EStepFailed(step, where, e.Message());
  }
}

String Temporary(const String& path) { return path + IdeLayout::kTemporarySuffix; }

// Any entry at path, a link included.
bool Exists(const String& path) {
  return FileSystemNative::EntryKind(FileSystemNative::ToNative(path)) != FileSystemNative::Kind::Missing;
}

// Removes what the operation made at path (a file, or a folder with its content).
void RemoveMade(const String& path) {
  if (Exists(path)) DeleteTreeStrict(path);
}

String FromTo(const String& target, const String& source) {
  return FormatMessageText(TextId::CopyFromTo, {target, source});
}

// Copies a file under the target's temporary name and renames it into place.
void CopyIntoPlace(const String& source, const String& target) {
  Attempt(TextId::StepCopyFile, FromTo(target, source), [&] { CopyToNewFile(source, Temporary(target)); });
  Attempt(TextId::StepMoveFile, target, [&] { MoveEntry(Temporary(target), target); });
}

// What a step needs beside its plan entry.
struct StepContext {
  const OperationPlan& plan;
  String aside;  // where this step sets a file or folder aside
};

String Left(TextId text, std::initializer_list<std::wstring_view> args) { return FormatMessageText(text, args); }

// ============================================================================
// The steps. For each kind, side by side: the undo records that go into the
// journal before the step runs, the change itself, and how a record is taken
// back (by the failing operation, or by a later start from the journal alone)
// with what is left when that fails. Every undo first looks whether its step
// happened, so it is harmless for a step that never ran and can be repeated.
// ============================================================================

// ---- CreateFolder: make the folder. Undo: remove it, empty again by then.
Records CreateFolderJournal(const PlanStep& s, const StepContext&) { return {{L"create-folder", s.target}}; }
void CreateFolderRun(const PlanStep& s, const StepContext&) {
  Attempt(TextId::StepCreateFolder, s.target, [&] { CreateOneFolder(s.target); });
}
void CreateFolderUndo(const RecordFields& r) {
  if (DirectoryExists(r[1])) RemoveEmptyFolder(r[1]);
}
String CreateFolderLeft(const RecordFields& r, const String& why) { return Left(TextId::LeftNewEntry, {r[1], why}); }

// ---- CopyTree: copy the whole tree under the folder's temporary name, then
// rename it into place. Undo: remove the folder and the temporary one.
Records CopyTreeJournal(const PlanStep& s, const StepContext&) { return {{L"copy-tree", s.target}}; }
void CopyTreeRun(const PlanStep& s, const StepContext&) {
  const String temporary = Temporary(s.target);
  Attempt(TextId::StepCreateFolder, s.target, [&] { CreateOneFolder(temporary); });
  for (const auto& e : s.tree) {
    const String from = s.source + L"\\" + e.relative;
    const String to = temporary + L"\\" + e.relative;
    if (e.folder)
      Attempt(TextId::StepCreateFolder, s.target + L"\\" + e.relative, [&] { CreateOneFolder(to); });
    else
      Attempt(TextId::StepCopyFile, FromTo(s.target + L"\\" + e.relative, from), [&] { CopyToNewFile(from, to); });
  }
  Attempt(TextId::StepCopyFolder, s.target, [&] { MoveEntry(temporary, s.target); });
}
void CopyTreeUndo(const RecordFields& r) {
  RemoveMade(r[1]);
  RemoveMade(Temporary(r[1]));
}
String CopyTreeLeft(const RecordFields& r, const String& why) { return Left(TextId::LeftNewEntry, {r[1], why}); }

// ---- AddFile: copy under a temporary name, rename into place. Undo: remove
// the file and the temporary one.
Records AddFileJournal(const PlanStep& s, const StepContext&) { return {{L"add-file", s.target}}; }
void AddFileRun(const PlanStep& s, const StepContext&) { CopyIntoPlace(s.source, s.target); }
void AddFileUndo(const RecordFields& r) {
  RemoveMade(r[1]);
  RemoveMade(Temporary(r[1]));
}
String AddFileLeft(const RecordFields& r, const String& why) { return Left(TextId::LeftNewEntry, {r[1], why}); }

// ---- ReplaceFile: copy under a temporary name, move the IDE's own file to
// where it is kept, rename the copy into place. Undo: once the own file is at
// its keeping place, it takes its old name again (the copy goes); the
// temporary file goes.
Records ReplaceFileJournal(const PlanStep& s, const StepContext&) { return {{L"replace-file", s.target, s.kept}}; }
void ReplaceFileRun(const PlanStep& s, const StepContext&) {
  Attempt(TextId::StepCopyFile, FromTo(s.target, s.source), [&] { CopyToNewFile(s.source, Temporary(s.target)); });
  Attempt(TextId::StepMoveFile, FromTo(s.kept, s.target), [&] { MoveEntry(s.target, s.kept); });
  Attempt(TextId::StepReplaceFile, s.target, [&] { MoveEntry(Temporary(s.target), s.target); });
}
void ReplaceFileUndo(const RecordFields& r) {
  if (Exists(r[2])) {
    RemoveMade(r[1]);
    MoveEntry(r[2], r[1]);
  }
  RemoveMade(Temporary(r[1]));
}
String ReplaceFileLeft(const RecordFields& r, const String& why) {
  return Left(TextId::LeftOriginalAside, {r[1], r[2], why});
}

// ---- MoveFile: move the entry to its new name. Undo: move it back, once it
// is at the new name and the old one is free.
Records MoveFileJournal(const PlanStep& s, const StepContext&) { return {{L"move-file", s.source, s.target}}; }
void MoveFileRun(const PlanStep& s, const StepContext&) {
  Attempt(TextId::StepMoveFile, FromTo(s.target, s.source), [&] { MoveEntry(s.source, s.target); });
}
void MoveFileUndo(const RecordFields& r) {
  if (Exists(r[2]) && !Exists(r[1])) MoveEntry(r[2], r[1]);
}
String MoveFileLeft(const RecordFields& r, const String& why) { return Left(TextId::LeftMovedEntry, {r[2], r[1], why}); }

// ---- DeleteFile and RemoveTree: set the file (or the folder with its
// content) aside, to be deleted when the operation ends. Undo: once it is
// aside, it takes its name again.
Records SetAsideJournal(const PlanStep& s, const StepContext& c) { return {{L"set-aside", s.target, c.aside}}; }
void DeleteFileRun(const PlanStep& s, const StepContext& c) {
  Attempt(TextId::StepDeleteFile, s.target, [&] { MoveEntry(s.target, c.aside); });
}
void RemoveTreeRun(const PlanStep& s, const StepContext& c) {
  Attempt(TextId::StepRemoveFolder, s.target, [&] { MoveEntry(s.target, c.aside); });
}
void SetAsideUndo(const RecordFields& r) {
  if (Exists(r[2])) MoveEntry(r[2], r[1]);
}
String SetAsideLeft(const RecordFields& r, const String& why) {
  return Left(TextId::LeftOriginalAside, {r[1], r[2], why});
}

// ---- RemoveFolder: remove the empty folder. Undo: make it again.
Records RemoveFolderJournal(const PlanStep& s, const StepContext&) { return {{L"remove-folder", s.target}}; }
void RemoveFolderRun(const PlanStep& s, const StepContext&) {
  Attempt(TextId::StepRemoveFolder, s.target, [&] { RemoveEmptyFolder(s.target); });
}
void RemoveFolderUndo(const RecordFields& r) {
  if (!Exists(r[1])) CreateOneFolder(r[1]);
}
String RemoveFolderLeft(const RecordFields& r, const String& why) {
  return Left(TextId::LeftFolderMissing, {r[1], why});
}

// ---- ResetLayout: delete the IDE's saved layout. Undo: the toolbar key and
// the tool-form key (whose value and subkey the reset deletes) are written
// back whole, values, types and subkeys, as they were. The reset opens the
// keys it deletes from, making any that are missing; for a missing one the
// record names the highest missing key above it, which the undo removes.
String IdeSettingsKey(const wchar_t* piece) { return L"\\" + LoadMessageText(TextId::IdeKey) + piece; }
String KeyToRestore(const String& key) {
  TRegistry r(kKeyRead);
  r.SetRootKey(kHkeyCurrentUser);
  String highest = key;
  for (String k = key; !r.KeyExists(k);) {
    highest = k;
    const auto pos = k.rfind(L'\\');
    if (pos == String::npos || pos == 0 || k.substr(0, pos) == L"\\Software") break;
    k = k.substr(0, pos);
  }
  return highest;
}
Records ResetLayoutJournal(const PlanStep&, const StepContext&) {
  Records records;
  for (const wchar_t* piece : {L"Toolbars", L"ToolForm"}) {
    RecordFields r{L"reset-layout"};
    AppendSnapshotFields(TakeRegistrySnapshot(KeyToRestore(IdeSettingsKey(piece)), true), r);
    records.push_back(std::move(r));
  }
  return records;
}
void ResetLayoutRun(const PlanStep&, const StepContext&) {
  ResetIdeLayout();  // reports nothing itself: what it could not delete is found below
  TRegistry r(kKeyRead);
  r.SetRootKey(kHkeyCurrentUser);
  for (const wchar_t* piece : {L"Toolbars", L"ToolForm\\Mapping"})
    if (r.KeyExists(IdeSettingsKey(piece)))
      throw EStepFailed(TextId::StepResetLayout, IdeSettingsKey(piece), LoadMessageText(TextId::RegistryKeyNotDeleted));
  const String toolForm = IdeSettingsKey(L"ToolForm");
  if (r.OpenKeyReadOnly(toolForm) && r.ValueExists(L"Collapsed Categories"))
    throw EStepFailed(TextId::StepResetLayout, toolForm + L"\\Collapsed Categories",
                      LoadMessageText(TextId::RegistryKeyNotDeleted));
}
void RegistryUndo(const RecordFields& r) {
  RegistrySnapshot snapshot;
  ReadSnapshotFields(r, 1, snapshot);  // checked when the journal was read
  RestoreRegistrySnapshot(snapshot);
}
String RegistryLeft(const RecordFields& r, const String& why) { return Left(TextId::LeftRegistry, {r[1], why}); }

// ---- SetLocale: write the language code into every locale value. Undo: the
// values as they were, in place; values the write added go.
Records SetLocaleJournal(const PlanStep& s, const StepContext&) {
  RecordFields r{L"set-locale"};
  AppendSnapshotFields(TakeRegistrySnapshot(s.target, false), r);
  return {r};
}
void SetLocaleRun(const PlanStep& s, const StepContext&) {
  Attempt(TextId::StepSetLocale, s.target, [&] { SetIdeLocale(s.localeCode == L"CHS"); });
}

// ---- WriteInstalledList: write the list under a temporary name, durably,
// and rename it into place. Undo: remove it and the temporary file.
Records WriteListJournal(const PlanStep& s, const StepContext&) { return {{L"add-file", s.target}}; }
void WriteListRun(const PlanStep& s, const StepContext& c) {
  const std::string text = EncodeInstalledList(c.plan.installed);
  Attempt(TextId::StepWriteList, s.target, [&] {
    const int code = FileSystemNative::WriteNewFileDurably(FileSystemNative::ToNative(Temporary(s.target)), text);
    if (code != 0) throw EInOutError(FileSystemNative::SystemErrorText(code), code);
  });
  Attempt(TextId::StepWriteList, s.target, [&] { MoveEntry(Temporary(s.target), s.target); });
}

struct StepRule {
  StepKind kind;
  TextId name;  // what the step does, for a failure that names no step of its own
  Records (*journal)(const PlanStep&, const StepContext&);
  void (*run)(const PlanStep&, const StepContext&);
};

const StepRule kStepRules[] = {
    {StepKind::CreateFolder, TextId::StepCreateFolder, CreateFolderJournal, CreateFolderRun},
    {StepKind::CopyTree, TextId::StepCopyFolder, CopyTreeJournal, CopyTreeRun},
    {StepKind::AddFile, TextId::StepCopyFile, AddFileJournal, AddFileRun},
    {StepKind::ReplaceFile, TextId::StepReplaceFile, ReplaceFileJournal, ReplaceFileRun},
    {StepKind::MoveFile, TextId::StepMoveFile, MoveFileJournal, MoveFileRun},
    {StepKind::DeleteFile, TextId::StepDeleteFile, SetAsideJournal, DeleteFileRun},
    {StepKind::RemoveTree, TextId::StepRemoveFolder, SetAsideJournal, RemoveTreeRun},
    {StepKind::RemoveFolder, TextId::StepRemoveFolder, RemoveFolderJournal, RemoveFolderRun},
    {StepKind::ResetLayout, TextId::StepResetLayout, ResetLayoutJournal, ResetLayoutRun},
    {StepKind::SetLocale, TextId::StepSetLocale, SetLocaleJournal, SetLocaleRun},
    {StepKind::WriteInstalledList, TextId::StepWriteList, WriteListJournal, WriteListRun},
};

// How each undo record is taken back, by its kind; fields counts the record's
// fields after its kind (0: a registry snapshot of any length).
struct UndoRule {
  const wchar_t* kind;
  std::size_t fields;
  void (*undo)(const RecordFields&);
  String (*left)(const RecordFields&, const String& why);
};

const UndoRule kUndoRules[] = {
    {L"create-folder", 1, CreateFolderUndo, CreateFolderLeft},
    {L"copy-tree", 1, CopyTreeUndo, CopyTreeLeft},
    {L"add-file", 1, AddFileUndo, AddFileLeft},
    {L"replace-file", 2, ReplaceFileUndo, ReplaceFileLeft},
    {L"move-file", 2, MoveFileUndo, MoveFileLeft},
    {L"set-aside", 2, SetAsideUndo, SetAsideLeft},
    {L"remove-folder", 1, RemoveFolderUndo, RemoveFolderLeft},
    {L"reset-layout", 0, RegistryUndo, RegistryLeft},
    {L"set-locale", 0, RegistryUndo, RegistryLeft},
};

const StepRule& RuleOf(StepKind kind) {
  for (const auto& rule : kStepRules)
    if (rule.kind == kind) return rule;
  return kStepRules[0];  // every kind but Progress has a rule; Progress never gets here
}

const UndoRule* UndoRuleOf(const RecordFields& record) {
  if (record.empty()) return nullptr;
  for (const auto& rule : kUndoRules) {
    if (record[0] != rule.kind) continue;
    if (rule.fields == 0) {
      RegistrySnapshot snapshot;
      return ReadSnapshotFields(record, 1, snapshot) ? &rule : nullptr;
    }
    return record.size() == rule.fields + 1 ? &rule : nullptr;
  }
  return nullptr;
}

// Takes the records back, last first. Returns what could not be taken back.
std::vector<String> TakeBack(const std::vector<RecordFields>& records) {
  std::vector<String> left;
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    const UndoRule* rule = UndoRuleOf(*it);
    if (rule == nullptr) continue;  // records are checked before they are taken back
    try {
      rule->undo(*it);
    } catch (const FaultInjection::SimulatedKill&) {
      throw;
    } catch (const Exception& e) {
      left.push_back(rule->left(*it, e.Message()));
    } catch (const std::exception& e) {
      left.push_back(rule->left(*it, Utf8ToWide(e.what())));
    }
  }
  return left;
}

String JoinLines(const std::vector<String>& lines) {
  String out;
  for (const auto& line : lines) out += (out.empty() ? L"" : L"\r\n") + line;
  return out;
}

String OperationName(OperationKind kind) {
  return LoadMessageText(kind == OperationKind::Switch ? TextId::SwitchOperation : TextId::RestoreOperation);
}

// After the last change, or after everything was taken back: the files set
// aside and the journal go; the tool's folder goes too when the restore has
// ended or when the operation made the folder and took everything back.
// Best effort: what cannot be deleted stays as harmless clutter.
void CleanUp(const InstallContext& context, const String& aside, bool removeStateFolder) {
  try {
    if (DirectoryExists(aside)) DeleteDirectoryTree(aside);
    RemoveFile(JournalPath(context));
    const String state = StateFolderPath(context);
    if (removeStateFolder && DirectoryExists(state)) DeleteDirectoryTree(state);
  } catch (const Exception&) {
    // A path the facility refuses: the clutter stays, and a journal that
    // stays is finished again at the next start.
  }
}

// One application of a plan.
class Transaction {
 public:
  Transaction(const OperationPlan& plan, IEngineHost& host) : plan_(plan), host_(host) {}

  void Run() {
    Begin();
    try {
      for (std::size_t i = 0; i < plan_.steps.size(); ++i) {
        const PlanStep& step = plan_.steps[i];
        if (step.kind == StepKind::Progress) {
          if (step.processMessages) host_.ProcessMessages();
          host_.SetProgressPosition(step.position);
          continue;
        }
        if (i >= journaled_) JournalAhead(i);
        current_ = i;
        RuleOf(step.kind).run(step, StepContext{plan_, AsideOf(i)});
      }
      current_ = plan_.steps.size();
      Commit();
    } catch (const FaultInjection::SimulatedKill&) {
      throw;  // a killed process does nothing more: the next start takes it back
    } catch (const EStepFailed& e) {
      TakeBackAndRaise(e.Step(), e.Where(), e.Message());
    } catch (const Exception& e) {
      TakeBackAndRaise(CurrentStepName(), CurrentTarget(), e.Message());
    } catch (const std::exception& e) {
      TakeBackAndRaise(CurrentStepName(), CurrentTarget(), Utf8ToWide(e.what()));
    }
    CleanUp(plan_.context, aside_, plan_.kind == OperationKind::Restore);
    host_.SetProgressPosition(100);
  }

 private:
  // Steps journaled ahead at once: their undo records are written in one
  // piece and made durable once, before the first of them runs. A record of
  // a step that has not run yet is harmless: every undo looks first.
  static constexpr std::size_t kJournalBatch = 512;

  // The tool's folder and the journal, whose header is durable before the
  // first change; then the folder for files set aside.
  void Begin() {
    const String state = StateFolderPath(plan_.context);
    JournalHeader header{plan_.kind, !DirectoryExists(state), String()};
    for (int n = 0; header.aside.empty() || Exists(header.aside); ++n)
      header.aside = state + L"\\" + IdeLayout::kAsideFolderName + (n == 0 ? String() : DecimalText(n));
    aside_ = header.aside;
    stateFolderNew_ = header.stateFolderNew;
    try {
      if (header.stateFolderNew)
        Attempt(TextId::StepCreateFolder, state, [&] { CreateOneFolder(state); });
      Attempt(TextId::StepWriteJournal, JournalPath(plan_.context),
              [&] { journal_.Begin(JournalPath(plan_.context), header); });
      Attempt(TextId::StepCreateFolder, aside_, [&] { CreateOneFolder(aside_); });
    } catch (const FaultInjection::SimulatedKill&) {
      throw;
    } catch (const EStepFailed& e) {
      TakeBackAndRaise(e.Step(), e.Where(), e.Message());
    }
  }

  void JournalAhead(std::size_t first) {
    const std::size_t end = std::min(plan_.steps.size(), first + kJournalBatch);
    for (std::size_t i = first; i < end; ++i) {
      const PlanStep& step = plan_.steps[i];
      if (step.kind == StepKind::Progress) continue;
      current_ = i;
      for (auto& record : RuleOf(step.kind).journal(step, StepContext{plan_, AsideOf(i)})) {
        journal_.Add(record);
        records_.push_back(std::move(record));
      }
    }
    Attempt(TextId::StepWriteJournal, journal_.Path(), [&] { journal_.Flush(); });
    journaled_ = end;
  }

  // Every change is made: what was written is made durable on the volume,
  // then the journal says so. Only the clean-up follows.
  void Commit() {
    // A durability barrier, not a change: where the system refuses it (no
    // rights for the volume) the copies reach the disk in the system's time.
    FileSystemNative::FlushVolume(FileSystemNative::ToNative(StateFolderPath(plan_.context)));
    committing_ = true;
    Attempt(TextId::StepFinish, journal_.Path(), [&] { journal_.Commit(); });
    journal_.Close();
  }

  [[noreturn]] void TakeBackAndRaise(TextId step, const String& where, const String& reason) {
    const String name = OperationName(plan_.kind);
    const String stepText = LoadMessageText(step);
    if (committing_) {
      // The commit record may be on the disk although its write failed. A
      // rollback record must follow it before anything is taken back, or the
      // next start would finish the operation and drop the files set aside.
      try {
        journal_.Abort();
      } catch (const Exception& e) {
        journal_.Close();
        const String left = FormatMessageText(TextId::LeftUndecided, {journal_.Path(), e.Message()});
        throw EOperationFailed(
            FormatMessageText(TextId::OperationFailedNotUndone, {name, stepText, where, reason, left, journal_.Path()}),
            false);
      }
    }
    journal_.Close();
    std::vector<String> left = TakeBack(records_);
    if (left.empty()) {
      CleanUp(plan_.context, aside_, stateFolderNew_);
      throw EOperationFailed(FormatMessageText(TextId::OperationFailed, {name, stepText, where, reason}), true);
    }
    throw EOperationFailed(FormatMessageText(TextId::OperationFailedNotUndone,
                                             {name, stepText, where, reason, JoinLines(left), journal_.Path()}),
                           false);
  }

  TextId CurrentStepName() const {
    return current_ < plan_.steps.size() ? RuleOf(plan_.steps[current_].kind).name : TextId::StepFinish;
  }
  String CurrentTarget() const {
    return current_ < plan_.steps.size() ? plan_.steps[current_].target : journal_.Path();
  }
  String AsideOf(std::size_t step) const { return aside_ + L"\\" + DecimalText(step); }

  const OperationPlan& plan_;
  IEngineHost& host_;
  JournalWriter journal_;
  std::vector<RecordFields> records_;  // as journaled, in order
  String aside_;
  bool stateFolderNew_ = false;
  bool committing_ = false;
  std::size_t journaled_ = 0;
  std::size_t current_ = 0;
};

}  // namespace

void ApplyPlan(const OperationPlan& plan, IEngineHost& host) { Transaction(plan, host).Run(); }

namespace {

// Removes the tool's folder when it holds nothing (an operation killed
// between making it and making its journal).
void RemoveEmptyStateFolder(const InstallContext& context) {
  const String state = StateFolderPath(context);
  try {
    if (DirectoryExists(state) && ListTree(state, false).empty()) RemoveEmptyFolder(state);
  } catch (const Exception&) {
    // An empty folder of the tool's own may stay.
  }
}

}  // namespace

RecoveryOutcome RecoverUnfinishedOperation(const InstallContext& context) {
  OperationLock lock;
  String busy;
  if (LockIde(context, lock, busy) != IdeLockState::Locked) {
    // Without a journal there is nothing to take back, and the tool's folder
    // may belong to the operation that holds the lock: leave it alone.
    if (!FileExists(JournalPath(context))) return {};
    return {RecoveryResult::Busy, busy};
  }
  const String path = JournalPath(context);
  if (!FileExists(path)) {
    RemoveEmptyStateFolder(context);
    return {};
  }
  JournalContents journal;
  String reason;
  const JournalReadResult read = ReadJournal(path, journal, reason);
  bool intact = read == JournalReadResult::Read;
  for (const auto& record : journal.undos) intact = intact && UndoRuleOf(record) != nullptr;
  if (!intact)
    return {RecoveryResult::NotUndone,
            FormatMessageText(TextId::JournalDamaged, {path, StateFolderPath(context)})};
  if (!journal.started) {
    // Killed while the journal was being made: nothing had changed yet.
    RemoveFile(path);
    RemoveEmptyStateFolder(context);
    return {};
  }
  const String name = OperationName(journal.header.operation);
  if (journal.committed) {
    CleanUp(context, journal.header.aside, journal.header.operation == OperationKind::Restore);
    return {RecoveryResult::Finished, String()};
  }
  const std::vector<String> left = TakeBack(journal.undos);
  if (!left.empty())
    return {RecoveryResult::NotUndone, FormatMessageText(TextId::UnfinishedNotUndone, {name, JoinLines(left), path})};
  CleanUp(context, journal.header.aside, journal.header.stateFolderNew);
  return {RecoveryResult::Undone, FormatMessageText(TextId::UnfinishedUndone, {name})};
}
