// How an operation ends when it does not complete. Both carry the complete
// Chinese message for the user.
#pragma once

#include <vector>

#include "Exceptions.h"

// The operation refused before its first change: nothing was changed.
class EOperationRefused : public Exception {
 public:
  using Exception::Exception;
};

// Another Lumivar operation (in this process or another) is working on the
// same IDE: this one did not start and changed nothing.
class EOperationBusy : public EOperationRefused {
 public:
  using EOperationRefused::EOperationRefused;
};

// The restore refused only because IDE files that the switch kept are
// missing: the user may agree to restore the rest (RestoreOptions).
class EOriginalsMissing : public EOperationRefused {
 public:
  EOriginalsMissing(String message, std::vector<String> missing)
      : EOperationRefused(std::move(message)), missing_(std::move(missing)) {}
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
