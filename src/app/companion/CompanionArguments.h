// The console companion's command line: a command word and options in the
// Windows manner ("/json", also "--json"; letters compared without case).
#pragma once

#include <optional>
#include <vector>

#include "Strings.h"

enum class CompanionCommand { Help, Status, PreviewSwitch, PreviewRestore, Switch, Restore, Verify };

struct CompanionArguments {
  CompanionCommand command = CompanionCommand::Help;
  bool json = false;      // /json: status, preview and verify as one JSON document
  bool closeIde = false;  // /closeide: switch and restore end this IDE's processes first
  bool legacy = false;         // /legacy: restore without a list by the earlier version's rules
  bool acceptMissing = false;  // /accept-missing: restore although kept originals are missing
};

// The exit codes, documented in the usage text and README.
enum class CompanionExit : int {
  Done = 0,                 // done; status/preview: the IDE was found and reported; verify: all files match
  Error = 1,                // an unexpected error outside an operation
  BadUsage = 2,             // unknown command or option
  AlreadyInLanguage = 3,    // switch/restore: the IDE already is in that language
  Refused = 4,              // pre-flight refused: not admin, IDE missing or other build, IDE running, pack incomplete
  FailedRolledBack = 5,     // the operation failed and every change was undone
  FailedNotRolledBack = 6,  // the operation failed and could not undo everything
  VerifyMismatch = 7,       // verify: installed files are missing or changed
  Busy = 8,                 // switch/restore: another Lumivar operation is running on this IDE; nothing changed
};

// The parsed command line, or nothing with the reason in error (bad usage).
// No arguments at all asks for the usage text.
std::optional<CompanionArguments> ParseCompanionArguments(const std::vector<String>& args, String& error);
