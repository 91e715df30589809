// Applying a plan all or nothing. Before each step its undo goes into the
// operation's journal (Journal.h), made durable; replaced and deleted files
// are moved aside in the tool's folder and deleted only once every step is
// done; a copy is written under a temporary name and renamed into place. A
// step that fails takes every change back in reverse order, files and
// registry alike, and raises EOperationFailed; a journal left by a killed
// process or a power loss is taken back at the next start.
//
// Only errors are taken back: what a step, an undo or the journal raises that
// is not a std::exception passes through untouched, with nothing more done
// (no undo, no clean-up), exactly as if the process had ended there; the
// journal stays for the next start. Code that must abandon an operation that
// way throws such a value.
#pragma once

#include "EngineHost.h"
#include "InstallContext.h"
#include "OperationPlan.h"
#include "Strings.h"

// Applies the plan, reporting the plan's progress positions to host and 100
// at the end. Raises EOperationFailed after taking back what it changed.
// Returns, for the completion message, the journal that could not be deleted
// once every change was made, and why (the next start finds it again);
// empty when it was deleted.
String ApplyPlan(const OperationPlan& plan, IEngineHost& host);

enum class RecoveryResult {
  NothingFound,  // no unfinished operation
  Finished,      // an operation that had made all its changes: its clean-up was finished
  Undone,        // an unfinished operation was taken back; message says so
  NotUndone,     // it could not be (fully) taken back; message says what is left and where
  Busy,          // another operation holds the IDE: its journal is not ours to take back; message says so
};
struct RecoveryOutcome {
  RecoveryResult result = RecoveryResult::NothingFound;
  String message;  // for Undone and NotUndone
};
// Finds the journal of an operation that did not finish and takes it back.
// Safe to call again after NotUndone: steps already taken back are skipped.
// Holds the IDE's operation lock throughout; finds Busy, changing nothing,
// when another operation holds it.
RecoveryOutcome RecoverUnfinishedOperation(const InstallContext& context);
