#include "Transaction.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "Confinement.h"
#include "FaultInjection.h"
#include "FileInspection.h"
#include "FileSystem.h"
#include "FileSystemNative.h"
#include "IdeLayout.h"
#include "IdeLock.h"
#include "IdeRegistry.h"
#include "InstalledList.h"
#include "Journal.h"
#include "MessageTable.h"
#include "OperationErrors.h"
#include "ProtectedFolder.h"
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

using IdeLayout::Temporary;

// Any entry at path, a link included.
bool Exists(const String& path) {
  return FileSystemNative::EntryKind(FileSystemNative::ToNative(path)) != FileSystemNative::Kind::Missing;
}

String ParentOf(const String& path) {
  const auto cut = path.find_last_of(L"\\/");
  return cut == String::npos ? String() : path.substr(0, cut);
}

// Where an operation's paths lead: the IDE root as written, and the real
// locations of the IDE root and of the pack, each resolved once. Records in
// the journal are relative to the IDE root; every folder written into or
// deleted from is checked at the moment of the change to lie inside the IDE
// root's real location, so a link made there in the meantime is not followed.
struct Places {
  explicit Places(const InstallContext& context)
      : ide(context.IdeRootDir),
        pack(context.ToolDir),
        realIde(FileInspection::RealPath(context.IdeRootDir)),
        realPack(FileInspection::RealPath(context.ToolDir)) {}

  String Full(const String& relative) const { return ide + relative; }
  // Plans build every IDE path from the IDE root, so the root is its prefix.
  String Relative(const String& full) const {
    return full.compare(0, ide.size(), ide) == 0 ? full.substr(ide.size()) : full;
  }

  // Raises when the folder that holds path leads out of the IDE root.
  void EnsureFolderOfInside(const String& path) const { EnsureInside(ParentOf(path)); }
  void EnsureInside(const String& folder) const {
    const auto out = FileInspection::FindWayOut(folder, ide, realIde);
    if (!out) return;
    throw Exception(out->target.empty() ? FormatMessageText(TextId::IdeFolderLinkOutsideUnknown, {out->entry})
                                        : FormatMessageText(TextId::IdeFolderLinkOutside, {out->entry, out->target}));
  }

  String ide;
  String pack;
  std::optional<String> realIde;
  std::optional<String> realPack;
};

// Removes what the operation made at path (a file, or a folder with its
// content, links as entries).
void RemoveMade(const Places& at, const String& path) {
  if (!Exists(path)) return;
  at.EnsureFolderOfInside(path);
  DeleteTreeStrict(path);
}

// Moves an entry within the IDE root, both folders checked first.
void MoveWithin(const Places& at, const String& from, const String& to) {
  at.EnsureFolderOfInside(from);
  if (ParentOf(to) != ParentOf(from)) at.EnsureFolderOfInside(to);
  MoveEntry(from, to);
}

String FromTo(const String& target, const String& source) {
  return FormatMessageText(TextId::CopyFromTo, {target, source});
}

// Copies source into the new file target from one open handle: the file is
// opened once without following a link at its name, its real location is
// checked by that handle to lie inside its side (the pack, or the IDE root
// for the IDE's own files), and the same handle is read for the copy. What
// was checked is what is copied, even if the name is swapped meanwhile.
// The target's folder is checked too, unless the step has just checked it.
void CopyChecked(const Places& at, const String& source, bool fromPack, const String& target,
                 bool folderChecked = false) {
  namespace fsn = FileSystemNative;
  fsn::SourceFile file;
  const int opened = file.Open(fsn::ToNative(source));
  if (opened == fsn::SourceFile::kNotPlainFile) throw Exception(FormatMessageText(TextId::CopySourceIsLink, {source}));
  if (opened != 0) throw EInOutError(fsn::SystemErrorText(opened), opened);
  fsn::NativePath real;
  const String side = fromPack ? at.pack : at.ide;
  const std::optional<String>& realSide = fromPack ? at.realPack : at.realIde;
  const String realText = file.RealPath(real) ? fsn::FromNative(real) : String();
  if (!realSide || realText.empty() || !FileInspection::IsSameOrBelowRealPath(realText, *realSide) ||
      realText.size() <= realSide->size())
    throw Exception(FormatMessageText(TextId::CopySourceOutside, {source, realText, side}));
  if (!folderChecked) at.EnsureFolderOfInside(target);
  const int copied = file.CopyToNewFile(fsn::ToNative(target));
  if (copied != 0) throw EInOutError(fsn::SystemErrorText(copied), copied);
}

// Copies a file under the target's temporary name and renames it into place,
// in the folder the copy has just checked.
void CopyIntoPlace(const Places& at, const PlanStep& s) {
  Attempt(TextId::StepCopyFile, FromTo(s.target, s.source),
          [&] { CopyChecked(at, s.source, s.sourceInPack, Temporary(s.target)); });
  Attempt(TextId::StepMoveFile, s.target, [&] { MoveEntry(Temporary(s.target), s.target); });
}

// What a step needs beside its plan entry.
struct StepContext {
  const OperationPlan& plan;
  const Places& at;
  String aside;  // where this step sets a file or folder aside
  String Rel(const String& full) const { return at.Relative(full); }
};

String Left(TextId text, std::initializer_list<std::wstring_view> args) { return FormatMessageText(text, args); }

namespace Rule = Confinement;
using Rule::Place;

// A record's path that names a single file: in one of the places and never
// one of the layout's own folders.
bool FileIn(const String& relative, std::initializer_list<Place> places) {
  return Rule::IsInAny(relative, places) && !Rule::IsLayoutFolder(relative);
}

// ============================================================================
// The steps. For each kind, side by side: the undo records that go into the
// journal before the step runs, the change itself, how a record is taken
// back (by the failing operation, or by a later start from the journal alone)
// with what is left when that fails, and where its record may lead (a record
// read back that leads anywhere else makes the journal untrusted). Record
// paths are relative to the IDE root. Every undo first looks whether its
// step happened, so it is harmless for a step that never ran and can be
// repeated.
// ============================================================================

// ---- CreateFolder: make the folder. Undo: remove it, empty again by then.
Records CreateFolderJournal(const PlanStep& s, const StepContext& c) { return {{L"create-folder", c.Rel(s.target)}}; }
void CreateFolderRun(const PlanStep& s, const StepContext& c) {
  Attempt(TextId::StepCreateFolder, s.target, [&] {
    c.at.EnsureFolderOfInside(s.target);
    CreateOneFolder(s.target);
  });
}
void CreateFolderUndo(const RecordFields& r, const Places& at) {
  const String folder = at.Full(r[1]);
  if (!DirectoryExists(folder)) return;
  at.EnsureFolderOfInside(folder);
  RemoveEmptyFolder(folder);
}
String CreateFolderLeft(const RecordFields& r, const Places& at, const String& why) {
  return Left(TextId::LeftNewEntry, {at.Full(r[1]), why});
}
bool CreateFolderConfined(const RecordFields& r, const String&) { return Rule::IsIn(r[1], Place::Anywhere); }

// ---- CopyTree: copy the whole tree under the folder's temporary name, then
// rename it into place. Undo: remove the folder and the temporary one.
Records CopyTreeJournal(const PlanStep& s, const StepContext& c) { return {{L"copy-tree", c.Rel(s.target)}}; }
void CopyTreeRun(const PlanStep& s, const StepContext& c) {
  const String temporary = Temporary(s.target);
  // Each folder is checked once it is made, before anything is written into it.
  const auto makeFolder = [&](const String& name, const String& folder) {
    Attempt(TextId::StepCreateFolder, name, [&] {
      CreateOneFolder(folder);
      c.at.EnsureInside(folder);
    });
  };
  Attempt(TextId::StepCreateFolder, s.target, [&] { c.at.EnsureFolderOfInside(temporary); });
  makeFolder(s.target, temporary);
  for (const auto& e : s.tree) {
    const String from = s.source + L"\\" + e.relative;
    const String to = temporary + L"\\" + e.relative;
    if (e.folder)
      makeFolder(s.target + L"\\" + e.relative, to);
    else
      Attempt(TextId::StepCopyFile, FromTo(s.target + L"\\" + e.relative, from),
              [&] { CopyChecked(c.at, from, s.sourceInPack, to, true); });  // its folder was checked when made
  }
  Attempt(TextId::StepCopyFolder, s.target, [&] { MoveWithin(c.at, temporary, s.target); });
}
void CopyTreeUndo(const RecordFields& r, const Places& at) {
  RemoveMade(at, at.Full(r[1]));
  RemoveMade(at, Temporary(at.Full(r[1])));
}
String CopyTreeLeft(const RecordFields& r, const Places& at, const String& why) {
  return Left(TextId::LeftNewEntry, {at.Full(r[1]), why});
}
bool CopyTreeConfined(const RecordFields& r, const String&) { return Rule::IsIn(r[1], Place::ChineseFolders); }

// ---- AddFile: copy under a temporary name, rename into place. Undo: remove
// the file and the temporary one.
Records AddFileJournal(const PlanStep& s, const StepContext& c) { return {{L"add-file", c.Rel(s.target)}}; }
void AddFileRun(const PlanStep& s, const StepContext& c) { CopyIntoPlace(c.at, s); }
void AddFileUndo(const RecordFields& r, const Places& at) {
  RemoveMade(at, at.Full(r[1]));
  RemoveMade(at, Temporary(at.Full(r[1])));
}
String AddFileLeft(const RecordFields& r, const Places& at, const String& why) {
  return Left(TextId::LeftNewEntry, {at.Full(r[1]), why});
}
bool AddFileConfined(const RecordFields& r, const String&) {
  return FileIn(r[1], {Place::ResourceFile, Place::ChineseFolders, Place::StyleSheets, Place::InstalledList});
}

// ---- ReplaceFile: copy under a temporary name, move the IDE's own file to
// where it is kept, rename the copy into place. Undo: once the own file is at
// its keeping place, it takes its old name again (the copy goes); the
// temporary file goes.
Records ReplaceFileJournal(const PlanStep& s, const StepContext& c) {
  return {{L"replace-file", c.Rel(s.target), c.Rel(s.kept)}};
}
void ReplaceFileRun(const PlanStep& s, const StepContext& c) {
  Attempt(TextId::StepCopyFile, FromTo(s.target, s.source),
          [&] { CopyChecked(c.at, s.source, s.sourceInPack, Temporary(s.target)); });
  // The target's folder was checked by the copy; the keeping place's now.
  Attempt(TextId::StepMoveFile, FromTo(s.kept, s.target), [&] {
    c.at.EnsureFolderOfInside(s.kept);
    MoveEntry(s.target, s.kept);
  });
  Attempt(TextId::StepReplaceFile, s.target, [&] { MoveEntry(Temporary(s.target), s.target); });
}
void ReplaceFileUndo(const RecordFields& r, const Places& at) {
  const String target = at.Full(r[1]), kept = at.Full(r[2]);
  if (Exists(kept)) {
    RemoveMade(at, target);
    MoveWithin(at, kept, target);
  }
  RemoveMade(at, Temporary(target));
}
String ReplaceFileLeft(const RecordFields& r, const Places& at, const String& why) {
  return Left(TextId::LeftOriginalAside, {at.Full(r[1]), at.Full(r[2]), why});
}
bool ReplaceFileConfined(const RecordFields& r, const String&) {
  return FileIn(r[1], {Place::ResourceFile, Place::ChineseFolders, Place::StyleSheets}) && FileIn(r[2], {Place::Kept});
}

// ---- MoveFile: move the entry to its new name. Undo: move it back, once it
// is at the new name and the old one is free.
Records MoveFileJournal(const PlanStep& s, const StepContext& c) {
  return {{L"move-file", c.Rel(s.source), c.Rel(s.target)}};
}
void MoveFileRun(const PlanStep& s, const StepContext& c) {
  Attempt(TextId::StepMoveFile, FromTo(s.target, s.source), [&] { MoveWithin(c.at, s.source, s.target); });
}
void MoveFileUndo(const RecordFields& r, const Places& at) {
  const String from = at.Full(r[1]), to = at.Full(r[2]);
  if (Exists(to) && !Exists(from)) MoveWithin(at, to, from);
}
String MoveFileLeft(const RecordFields& r, const Places& at, const String& why) {
  return Left(TextId::LeftMovedEntry, {at.Full(r[2]), at.Full(r[1]), why});
}
bool MoveFileConfined(const RecordFields& r, const String&) {
  return FileIn(r[1], {Place::Kept}) && FileIn(r[2], {Place::Bin, Place::ChineseFolders, Place::StyleSheets});
}

// ---- DeleteFile and RemoveTree: set the file (or the folder with its
// content) aside, to be deleted when the operation ends. Undo: once it is
// aside, it takes its name again.
Records SetAsideJournal(const PlanStep& s, const StepContext& c) {
  return {{L"set-aside", c.Rel(s.target), c.Rel(c.aside)}};
}
void DeleteFileRun(const PlanStep& s, const StepContext& c) {
  Attempt(TextId::StepDeleteFile, s.target, [&] { MoveWithin(c.at, s.target, c.aside); });
}
void RemoveTreeRun(const PlanStep& s, const StepContext& c) {
  Attempt(TextId::StepRemoveFolder, s.target, [&] { MoveWithin(c.at, s.target, c.aside); });
}
void SetAsideUndo(const RecordFields& r, const Places& at) {
  if (Exists(at.Full(r[2]))) MoveWithin(at, at.Full(r[2]), at.Full(r[1]));
}
String SetAsideLeft(const RecordFields& r, const Places& at, const String& why) {
  return Left(TextId::LeftOriginalAside, {at.Full(r[1]), at.Full(r[2]), why});
}
bool SetAsideConfined(const RecordFields& r, const String& aside) {
  return Rule::IsInAny(r[1], {Place::Bin, Place::ChineseFolders, Place::StyleSheets, Place::State}) &&
         Rule::IsBelow(r[2], aside);
}

// ---- RemoveFolder: remove the empty folder. Undo: make it again.
Records RemoveFolderJournal(const PlanStep& s, const StepContext& c) { return {{L"remove-folder", c.Rel(s.target)}}; }
void RemoveFolderRun(const PlanStep& s, const StepContext& c) {
  Attempt(TextId::StepRemoveFolder, s.target, [&] {
    c.at.EnsureFolderOfInside(s.target);
    RemoveEmptyFolder(s.target);
  });
}
void RemoveFolderUndo(const RecordFields& r, const Places& at) {
  const String folder = at.Full(r[1]);
  if (Exists(folder)) return;
  at.EnsureFolderOfInside(folder);
  CreateOneFolder(folder);
}
String RemoveFolderLeft(const RecordFields& r, const Places& at, const String& why) {
  return Left(TextId::LeftFolderMissing, {at.Full(r[1]), why});
}
bool RemoveFolderConfined(const RecordFields& r, const String&) { return Rule::IsIn(r[1], Place::Anywhere); }

// ---- ResetLayout: delete the keys and the value the plan lists. Undo: the
// keys below the IDE's key that hold them (the toolbar key and the tool-form
// key, whose value and subkey the reset deletes) are written back whole,
// values, types and subkeys, as they were. The reset opens the keys it
// deletes from, making any that are missing; for a missing one the record
// names the highest missing key above it up to the IDE's own key, which the
// undo removes. A record may name only those keys.
String KeyToRestore(const String& key) {
  TRegistry r(kKeyRead);
  r.SetRootKey(kHkeyCurrentUser);
  String top = IdeLayout::IdeSubKey(String());
  top.pop_back();  // the IDE's key without its trailing backslash
  String highest = key;
  for (String k = key; !r.KeyExists(k);) {
    highest = k;
    const auto pos = k.rfind(L'\\');
    if (k == top || pos == String::npos || pos == 0) break;
    k = k.substr(0, pos);
  }
  return highest;
}
// The keys whose trees hold every item: each item's key, unless it lies below
// another item's key ("ToolForm\Mapping" below "ToolForm").
bool BelowAnotherItem(const RegistryItem& item, const std::vector<RegistryItem>& items) {
  return std::any_of(items.begin(), items.end(), [&](const RegistryItem& other) {
    return item.key.size() > other.key.size() && item.key[other.key.size()] == L'\\' &&
           item.key.compare(0, other.key.size(), other.key) == 0;
  });
}
Records ResetLayoutJournal(const PlanStep& s, const StepContext&) {
  Records records;
  for (const auto& item : s.registryItems) {
    if (BelowAnotherItem(item, s.registryItems)) continue;
    RecordFields r{L"reset-layout"};
    AppendSnapshotFields(TakeRegistrySnapshot(KeyToRestore(item.key), true), r);
    records.push_back(std::move(r));
  }
  return records;
}
void ResetLayoutRun(const PlanStep& s, const StepContext&) {
  ResetIdeLayout(s.registryItems);  // reports nothing itself: what it could not delete is found below
  TRegistry r(kKeyRead);
  r.SetRootKey(kHkeyCurrentUser);
  for (const auto& item : s.registryItems) {
    if (item.wholeKey ? r.KeyExists(item.key) : r.OpenKeyReadOnly(item.key) && r.ValueExists(item.value))
      throw EStepFailed(TextId::StepResetLayout, item.wholeKey ? item.key : item.key + L"\\" + item.value,
                        LoadMessageText(TextId::RegistryKeyNotDeleted));
  }
}
void RegistryUndo(const RecordFields& r, const Places&) {
  RegistrySnapshot snapshot;
  ReadSnapshotFields(r, 1, snapshot);  // checked when the journal was read
  RestoreRegistrySnapshot(snapshot);
}
String RegistryLeft(const RecordFields& r, const Places&, const String& why) {
  return Left(TextId::LeftRegistry, {r[1], why});
}
bool ResetLayoutConfined(const RecordFields& r, const String&) {
  RegistrySnapshot snapshot;
  return ReadSnapshotFields(r, 1, snapshot) && snapshot.wholeTree && Rule::IsLayoutKey(snapshot.keyPath);
}

// ---- SetLocale: write the language code into the locale values the plan
// lists that are still there (a value added since is left alone, one deleted
// since is not made again). Undo: the values as they were,
// in place; values the write added go. A record may name only the locales
// key, its values alone.
Records SetLocaleJournal(const PlanStep& s, const StepContext&) {
  RecordFields r{L"set-locale"};
  AppendSnapshotFields(TakeRegistrySnapshot(s.target, false), r);
  return {r};
}
void SetLocaleRun(const PlanStep& s, const StepContext&) {
  Attempt(TextId::StepSetLocale, s.target, [&] { SetIdeLocale(s.registryItems, s.localeCode); });
}
bool SetLocaleConfined(const RecordFields& r, const String&) {
  RegistrySnapshot snapshot;
  return ReadSnapshotFields(r, 1, snapshot) && !snapshot.wholeTree && Rule::IsLocalesKey(snapshot.keyPath);
}

// ---- WriteInstalledList: write the list under a temporary name, durably,
// and rename it into place. Undo: remove it and the temporary file.
Records WriteListJournal(const PlanStep& s, const StepContext& c) { return {{L"add-file", c.Rel(s.target)}}; }
// Each installed file's size and hash are read back from the file as it now
// lies in the IDE, so the restore can tell a file changed since.
void WriteListRun(const PlanStep& s, const StepContext& c) {
  std::vector<InstalledEntry> installed = c.plan.installed;
  for (auto& e : installed) {
    if (e.kind == InstalledKind::Folder) continue;
    const String path = c.at.Full(e.path);
    Attempt(TextId::StepWriteList, path, [&] {
      e.installed = DigestOf(path);
      if (!e.installed) throw Exception(FormatMessageText(TextId::InstalledFileUnreadable, {path}));
    });
  }
  const std::string text = EncodeInstalledList(installed);
  Attempt(TextId::StepWriteList, s.target, [&] {
    c.at.EnsureFolderOfInside(s.target);
    const int code = FileSystemNative::WriteNewFileDurably(FileSystemNative::ToNative(Temporary(s.target)), text);
    if (code != 0) throw EInOutError(FileSystemNative::SystemErrorText(code), code);
  });
  Attempt(TextId::StepWriteList, s.target, [&] { MoveWithin(c.at, Temporary(s.target), s.target); });
}

// ---- KeepFile: move an installed file that was changed since the switch
// into the folder of kept changes, which stays after the restore. Undo: move
// it back, once it is there and its old name is free.
Records KeepFileJournal(const PlanStep& s, const StepContext& c) {
  return {{L"keep-file", c.Rel(s.source), c.Rel(s.target)}};
}
void KeepFileRun(const PlanStep& s, const StepContext& c) {
  Attempt(TextId::StepKeepFile, FromTo(s.target, s.source), [&] { MoveWithin(c.at, s.source, s.target); });
}
String KeepFileLeft(const RecordFields& r, const Places& at, const String& why) {
  return Left(TextId::LeftMovedEntry, {at.Full(r[2]), at.Full(r[1]), why});
}
bool KeepFileConfined(const RecordFields& r, const String&) {
  return FileIn(r[1], {Place::Bin, Place::ChineseFolders, Place::StyleSheets}) && Rule::IsIn(r[2], Place::EditsKept) &&
         Rule::IsBelow(r[2], IdeLayout::kEditsKeptFolder);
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
    {StepKind::KeepFile, TextId::StepKeepFile, KeepFileJournal, KeepFileRun},
};

// How each undo record is taken back, by its kind; fields counts the record's
// fields after its kind (0: a registry snapshot of any length); confined
// says whether a record read back leads only where its step may change
// things (aside: the journal's folder for files set aside, relative).
struct UndoRule {
  const wchar_t* kind;
  std::size_t fields;
  void (*undo)(const RecordFields&, const Places&);
  String (*left)(const RecordFields&, const Places&, const String& why);
  bool (*confined)(const RecordFields&, const String& aside);
};

const UndoRule kUndoRules[] = {
    {L"create-folder", 1, CreateFolderUndo, CreateFolderLeft, CreateFolderConfined},
    {L"copy-tree", 1, CopyTreeUndo, CopyTreeLeft, CopyTreeConfined},
    {L"add-file", 1, AddFileUndo, AddFileLeft, AddFileConfined},
    {L"replace-file", 2, ReplaceFileUndo, ReplaceFileLeft, ReplaceFileConfined},
    {L"move-file", 2, MoveFileUndo, MoveFileLeft, MoveFileConfined},
    {L"keep-file", 2, MoveFileUndo, KeepFileLeft, KeepFileConfined},
    {L"set-aside", 2, SetAsideUndo, SetAsideLeft, SetAsideConfined},
    {L"remove-folder", 1, RemoveFolderUndo, RemoveFolderLeft, RemoveFolderConfined},
    {L"reset-layout", 0, RegistryUndo, RegistryLeft, ResetLayoutConfined},
    {L"set-locale", 0, RegistryUndo, RegistryLeft, SetLocaleConfined},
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
std::vector<String> TakeBack(const std::vector<RecordFields>& records, const Places& at) {
  std::vector<String> left;
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    const UndoRule* rule = UndoRuleOf(*it);
    if (rule == nullptr) continue;  // records are checked before they are taken back
    try {
      rule->undo(*it, at);
    } catch (const Exception& e) {
      left.push_back(rule->left(*it, at, e.Message()));
    } catch (const std::exception& e) {
      left.push_back(rule->left(*it, at, Utf8ToWide(e.what())));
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
// Best effort: what cannot be deleted stays as harmless clutter, except the
// journal, which the next start finds again: the system's reason why it
// stays is returned (empty when it went).
String CleanUp(const InstallContext& context, const Places& at, const String& aside, bool removeStateFolder) {
  const String journal = JournalPath(context);
  try {
    at.EnsureInside(StateFolderPath(context));
    try {
      if (DirectoryExists(aside)) DeleteDirectoryTree(aside);
    } catch (const Exception&) {
      // Files set aside that stay are clutter; the journal still goes.
    }
    if (FileExists(journal)) DeleteOneFile(journal);
    const String state = StateFolderPath(context);
    if (removeStateFolder && DirectoryExists(state)) DeleteDirectoryTree(state);
  } catch (const Exception& e) {
    // A path the facility refuses, or a tool's folder that leads out of the
    // IDE root: the clutter stays.
    if (FileExists(journal)) return e.Message().empty() ? LoadMessageText(TextId::CliUnknown) : e.Message();
  }
  return FileExists(journal) ? LoadMessageText(TextId::CliUnknown) : String();
}

// What the tool's folder holds beside the journal (kept originals, files
// set aside), one line each, at most twenty and the number of the others:
// the listing that goes with any advice to delete the folder.
String StateFolderListing(const InstallContext& context) {
  const String state = StateFolderPath(context);
  const String journal = JournalPath(context).substr(state.size() + 1);
  std::vector<String> files;
  try {
    for (const auto& e : ListTree(state, false))
      if (!e.folder && AsciiLowerCase(e.relative) != AsciiLowerCase(journal)) files.push_back(state + L"\\" + e.relative);
  } catch (const Exception& e) {
    return FormatMessageText(TextId::StateFolderEntry, {e.Message()});
  }
  if (files.empty()) return LoadMessageText(TextId::StateFolderOnlyJournal);
  constexpr std::size_t kShown = 20;
  String out;
  for (std::size_t i = 0; i < files.size() && i < kShown; ++i)
    out += (out.empty() ? L"" : L"\r\n") + FormatMessageText(TextId::StateFolderEntry, {files[i]});
  if (files.size() > kShown)
    out += L"\r\n" + FormatMessageText(TextId::StateFolderMore, {DecimalText(files.size() - kShown)});
  return out;
}

// Makes the tool's own folder so that only administrators can change what
// is in it: Administrators and SYSTEM full control, the users read, nothing
// inherited from the IDE root (whose rights may let anybody write).
void CreateStateFolder(const String& state) {
  if (const int fault = FaultInjection::Hit(FaultKind::CreateFolder)) {
    const int code = FaultInjection::Failed(fault, {state});
    throw EInOutError(FileSystemNative::SystemErrorText(code), code);
  }
  String reason;
  if (!CreateProtectedFolder(state, ProtectedReaders::Users, reason)) throw EInOutError(reason, 0);
}

// One application of a plan.
class Transaction {
 public:
  Transaction(const OperationPlan& plan, IEngineHost& host) : plan_(plan), host_(host), at_(plan.context) {}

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
        RuleOf(step.kind).run(step, StepContext{plan_, at_, AsideOf(i)});
      }
      current_ = plan_.steps.size();
      Commit();
    } catch (const EStepFailed& e) {
      TakeBackAndRaise(e.Step(), e.Where(), e.Message());
    } catch (const Exception& e) {
      TakeBackAndRaise(CurrentStepName(), CurrentTarget(), e.Message());
    } catch (const std::exception& e) {
      TakeBackAndRaise(CurrentStepName(), CurrentTarget(), Utf8ToWide(e.what()));
    }
    journalStays_ = CleanUp(plan_.context, at_, aside_, plan_.kind == OperationKind::Restore);
    host_.SetProgressPosition(100);
  }

  // Why the journal of the completed operation could not be deleted; empty
  // when it was.
  const String& JournalStays() const { return journalStays_; }

 private:
  // Steps journaled ahead at once: their undo records are written in one
  // piece and made durable once, before the first of them runs. A record of
  // a step that has not run yet is harmless: every undo looks first.
  static constexpr std::size_t kJournalBatch = 512;

  // The tool's folder and the journal, whose header is durable before the
  // first change; then the folder for files set aside. The journal names the
  // aside folder relative to the IDE root, as every record does.
  void Begin() {
    const String state = StateFolderPath(plan_.context);
    const bool stateFolderNew = !DirectoryExists(state);
    for (int n = 0; aside_.empty() || Exists(aside_); ++n)
      aside_ = state + L"\\" + IdeLayout::kAsideFolderName + (n == 0 ? String() : DecimalText(n));
    const JournalHeader header{plan_.kind, stateFolderNew, at_.Relative(aside_)};
    stateFolderNew_ = header.stateFolderNew;
    try {
      Attempt(TextId::StepCreateFolder, state, [&] {
        at_.EnsureFolderOfInside(state);
        if (header.stateFolderNew) CreateStateFolder(state);
        at_.EnsureInside(state);
      });
      Attempt(TextId::StepWriteJournal, JournalPath(plan_.context),
              [&] { journal_.Begin(JournalPath(plan_.context), header); });
      Attempt(TextId::StepCreateFolder, aside_, [&] { CreateOneFolder(aside_); });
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
      for (auto& record : RuleOf(step.kind).journal(step, StepContext{plan_, at_, AsideOf(i)})) {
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
    std::vector<String> left = TakeBack(records_, at_);
    if (left.empty()) {
      CleanUp(plan_.context, at_, aside_, stateFolderNew_);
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
  const Places at_;
  JournalWriter journal_;
  std::vector<RecordFields> records_;  // as journaled, in order
  String aside_;
  String journalStays_;
  bool stateFolderNew_ = false;
  bool committing_ = false;
  std::size_t journaled_ = 0;
  std::size_t current_ = 0;
};

}  // namespace

String ApplyPlan(const OperationPlan& plan, IEngineHost& host) {
  Transaction transaction(plan, host);
  transaction.Run();
  if (transaction.JournalStays().empty()) return String();
  return FormatMessageText(TextId::JournalNotDeleted, {JournalPath(plan.context), transaction.JournalStays()});
}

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
  // A tool's folder that is a link, or that others may write, holds records
  // anybody could have put there: nothing is taken back from it.
  switch (CheckFolderTrust(StateFolderPath(context))) {
    case FolderTrust::Link:
      return {RecoveryResult::NotUndone, FormatMessageText(TextId::StateFolderIsLink, {StateFolderPath(context), path})};
    case FolderTrust::WritableByOthers:
      return {RecoveryResult::NotUndone,
              FormatMessageText(TextId::StateFolderWritableByOthers, {StateFolderPath(context), path})};
    default:
      break;
  }
  JournalContents journal;
  String reason;
  const JournalReadResult read = ReadJournal(path, journal, reason);
  bool intact = read == JournalReadResult::Read;
  for (const auto& record : journal.undos) intact = intact && UndoRuleOf(record) != nullptr;
  // A journal that cannot be read is not damaged: it is held by another
  // program or the system refused it, and nothing is lost.
  if (read == JournalReadResult::Unreadable)
    return {RecoveryResult::NotUndone,
            FormatMessageText(TextId::JournalUnreadable, {path, reason, StateFolderPath(context)})};
  if (!intact)
    return {RecoveryResult::NotUndone,
            FormatMessageText(TextId::JournalDamaged, {path, StateFolderPath(context), StateFolderListing(context)})};
  // Intact is not trusted: the check sums say only that no write was torn.
  // Every record must lead where its step may change things.
  bool trusted = !journal.started || Confinement::IsAsideFolder(journal.header.aside);
  for (const auto& record : journal.undos)
    trusted = trusted && UndoRuleOf(record)->confined(record, journal.header.aside);
  if (!trusted)
    return {RecoveryResult::NotUndone,
            FormatMessageText(TextId::JournalUntrusted, {path, StateFolderPath(context), StateFolderListing(context)})};
  const Places at(context);
  if (!journal.started) {
    // Killed while the journal was being made: nothing had changed yet.
    RemoveFile(path);
    RemoveEmptyStateFolder(context);
    return {};
  }
  const String name = OperationName(journal.header.operation);
  // A journal that cannot be deleted at the end is named with the reason:
  // else every start would find it again without saying why.
  if (journal.committed) {
    const String stays =
        CleanUp(context, at, at.Full(journal.header.aside), journal.header.operation == OperationKind::Restore);
    if (!stays.empty()) return {RecoveryResult::NotUndone, FormatMessageText(TextId::JournalNotDeleted, {path, stays})};
    return {RecoveryResult::Finished, String()};
  }
  const std::vector<String> left = TakeBack(journal.undos, at);
  if (!left.empty())
    return {RecoveryResult::NotUndone, FormatMessageText(TextId::UnfinishedNotUndone, {name, JoinLines(left), path})};
  const String stays = CleanUp(context, at, at.Full(journal.header.aside), journal.header.stateFolderNew);
  if (!stays.empty())
    return {RecoveryResult::NotUndone, FormatMessageText(TextId::UnfinishedUndone, {name}) + L"\r\n" +
                                           FormatMessageText(TextId::JournalNotDeleted, {path, stays})};
  return {RecoveryResult::Undone, FormatMessageText(TextId::UnfinishedUndone, {name})};
}
