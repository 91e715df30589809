// The plan of an operation: plain data that says, before anything changes,
// every step the switch or the restore will take in order, so that it can be
// checked, listed (a preview) and then applied with an undo for every step
// (Transaction.h). Planning reads the IDE and the pack and changes nothing.
//
// Paths in a plan are full paths, the IDE root or the tool folder joined with
// the layout's pieces (IdeLayout.h) by plain concatenation.
#pragma once

#include <cstdint>
#include <vector>

#include <optional>

#include "FileSystem.h"
#include "IdeRegistry.h"
#include "IdeLayout.h"
#include "InstalledList.h"
#include "InstallContext.h"
#include "OperationErrors.h"
#include "Strings.h"

enum class OperationKind { Switch, Restore };

enum class StepKind {
  // The IDE's saved toolbar and tool-form layout is reset: the keys and the
  // value in registryItems are deleted.
  ResetLayout,
  // The values of the locales key in registryItems (those it held when
  // planned) are set to localeCode.
  SetLocale,
  // The new folder target is made.
  CreateFolder,
  // The folder source is copied whole into the new folder target; tree lists
  // what is copied (relative paths). It is written under a temporary name and
  // renamed into place.
  CopyTree,
  // source is copied into the new file target (under a temporary name first).
  AddFile,
  // source is copied over the existing file target, whose file is kept at
  // kept for the restore.
  ReplaceFile,
  // The file (or folder) source is moved to the new name target.
  MoveFile,
  // The file target is removed.
  DeleteFile,
  // The folder target is removed with everything in it.
  RemoveTree,
  // The empty folder target is removed.
  RemoveFolder,
  // The list of what the switch installed is written to target.
  WriteInstalledList,
  // An installed file changed since the switch (source) is moved to target
  // in the folder of kept changes, where it stays after the restore.
  KeepFile,
  // Progress: the position moves to position, after one pass of the window's
  // messages when processMessages is set. Changes nothing.
  Progress,
};

struct PlanStep {
  StepKind kind = StepKind::Progress;
  String target;
  String source;
  String kept;
  bool sourceInPack = false;                 // source lies in the pack (else in the IDE root)
  std::uint64_t bytes = 0;                   // what the step writes (copies)
  std::vector<FileSystem::TreeEntry> tree;   // CopyTree; RemoveTree: what the folder held when planned
  std::vector<RegistryItem> registryItems;   // ResetLayout, SetLocale
  String localeCode;                         // SetLocale: "CHS" or "EN"
  int position = 0;                          // Progress
  bool processMessages = false;              // Progress
};

struct OperationPlan {
  OperationKind kind = OperationKind::Switch;
  InstallContext context;
  // Why the operation cannot run in the IDE's present state (already in that
  // language, or an unfinished operation); no steps are planned then.
  std::optional<Finding> stateRefusal;
  // What planning found that keeps the operation from running (a missing
  // folder or file of the pack or the IDE, a temporary name in use).
  std::vector<String> problems;
  std::vector<PlanStep> steps;
  // Switch: the list of what it installs, written by its last file step.
  std::vector<InstalledEntry> installed;
  // Restore: the IDE's own files the switch kept that are no longer there,
  // full paths (a refusal unless the user agreed to go on without them).
  std::vector<String> missingOriginals;
  // Restore: the folder where changed installed files are kept; empty when
  // none is changed.
  String changesKeptIn;

  // The bytes the operation writes to the IDE's volume.
  std::uint64_t BytesToWrite() const;
};

// What the user allowed a restore beyond its rules.
struct RestoreOptions {
  // The tool's folder is there but not the list of what the switch
  // installed: restore by an earlier version's rules anyway (files not in
  // the pack are kept). Without it, such a restore is refused.
  bool earlierRules = false;
  // The IDE's own files that the switch kept are missing: restore what can
  // be restored. Without it, such a restore is refused, naming them.
  bool acceptMissingOriginals = false;
};

// Each plans for the IDE's language as read once by the one who asked
// whether the operation may start (LocalizationEngine.h).
OperationPlan PlanSwitch(const InstallContext& context, IdeLanguage language);
OperationPlan PlanRestore(const InstallContext& context, const RestoreOptions& options, IdeLanguage language);

// The plan as a flat list of changes for a preview: tree copies come as one
// added file or folder each, progress steps are left out.
enum class ChangeKind {
  FolderCreated,
  FileAdded,
  FileReplaced,      // keptAt: where the IDE's own file goes
  FileMoved,         // from: where it comes from
  FileDeleted,
  FolderDeleted,     // with everything in it
  RegistryKeyReset,      // a key deleted with everything below it
  RegistryValueDeleted,  // a value deleted; path is "key\value"
  RegistryValueSet,      // value: the data
  ListWritten,       // the list of what the switch installed
  FileKept,          // a changed installed file; keptAt: where it is kept
};
struct PlannedChange {
  ChangeKind kind;
  String path;    // a file, folder, registry key or "key\value"
  String from;    // the source of a copy or move
  String keptAt;  // FileReplaced
  String value;   // RegistryValueSet
  std::uint64_t bytes = 0;
};
std::vector<PlannedChange> ListChanges(const OperationPlan& plan);
