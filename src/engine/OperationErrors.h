// How an operation ends when it does not complete, and why one does not
// start. Each carries the complete Chinese message for the user, and a
// refusal also its kind, so that callers tell refusals apart without reading
// their texts.
#pragma once

#include <vector>

#include "Exceptions.h"

// What keeps an operation from starting.
enum class RefusalKind {
  // What the checks found, each finding one problem, said under the
  // refusal heading.
  Finding,
  // The IDE root is no full path of a drive: the one finding, under the
  // refusal heading.
  IdeRootForm,
  // Said alone, as their own text: nothing else matters then.
  SameFolder,      // the pack folder is the IDE root
  AlreadyChinese,  // the switch, in an IDE that is Chinese
  AlreadyEnglish,  // the restore, in an IDE that is English
  Unfinished,      // an operation's journal is there: it is taken back first
  // The restore's only finding: IDE files the switch kept are missing.
  OriginalsMissing,
  // The IDE's operation lock: another operation holds it, or it cannot be taken.
  Busy,
  LockUnavailable,
};

// One finding of the checks, or the reason an operation does not start: its
// kind and the text the user sees.
struct Finding {
  RefusalKind kind = RefusalKind::Finding;
  String text;

  bool operator==(const Finding&) const = default;
};

// What the checks before an operation found, with its kind: nothing (it may
// run), one finding said alone (IdeRootForm, SameFolder, a state refusal), or
// any number of findings (kind Finding).
struct CheckOutcome {
  RefusalKind kind = RefusalKind::Finding;
  std::vector<String> texts;
};

// True for a finding that is said alone, as its own text (see RefusalKind).
inline bool SaidAlone(RefusalKind kind) {
  return kind == RefusalKind::SameFolder || kind == RefusalKind::AlreadyChinese ||
         kind == RefusalKind::AlreadyEnglish || kind == RefusalKind::Unfinished;
}

// The operation refused before its first change: nothing was changed.
class EOperationRefused : public Exception {
 public:
  EOperationRefused(RefusalKind kind, String message) : Exception(std::move(message)), kind_(kind) {}
  RefusalKind Kind() const noexcept { return kind_; }

 private:
  RefusalKind kind_;
};

// Another Lumivar operation (in this process or another) is working on the
// same IDE: this one did not start and changed nothing.
class EOperationBusy : public EOperationRefused {
 public:
  explicit EOperationBusy(String message) : EOperationRefused(RefusalKind::Busy, std::move(message)) {}
};

// The restore refused only because IDE files that the switch kept are
// missing: the user may agree to restore the rest (RestoreOptions).
class EOriginalsMissing : public EOperationRefused {
 public:
  EOriginalsMissing(String message, std::vector<String> missing)
      : EOperationRefused(RefusalKind::OriginalsMissing, std::move(message)), missing_(std::move(missing)) {}
  const std::vector<String>& Missing() const noexcept { return missing_; }

 private:
  std::vector<String> missing_;
};

// A step failed after the first change. Undone() tells whether every change
// was taken back (the IDE is as it was before) or some are left, and where;
// then the journal stays for the next start to try again.
class EOperationFailed : public Exception {
 public:
  EOperationFailed(String message, bool undone) : Exception(std::move(message)), undone_(undone) {}
  bool Undone() const noexcept { return undone_; }

 private:
  bool undone_;
};
