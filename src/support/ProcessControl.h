// Process control (find and end processes by executable name) and the
// executable's own path.
#pragma once

#include <cstdint>

#include "Strings.h"

class TCommonFunctions {
 public:
  TCommonFunctions() = delete;

  // True when some running process of one installation is listed under the
  // executable name: the listed name's file-name part (after its last "\" or
  // ":", on Linux also "/") or the listed name as a whole equals it, comparing
  // with only a-z folded (no trimming, no wildcards: the name must carry its
  // extension), and its program file lies inside the folder rootDir, compared
  // by identity (so another spelling, drive letter or link of either does not
  // matter). The calling process counts too; a process whose program file
  // cannot be found out does not. False when no snapshot can be taken.
  static bool IsProcessRunningIn(const String& exeName, const String& rootDir);

  // Ends, without waiting, every process other than the calling one whose
  // listed name as a whole equals exeName (a-z folded) and whose program file
  // lies inside rootDir, as IsProcessRunningIn decides, each checked and ended
  // through one handle (ProcessTable::TerminateIf). True when at least one was
  // ended; one that cannot be opened is skipped.
  static bool KillProcessByNameIn(const String& exeName, const String& rootDir);

  // The full file name of the running executable. When the system reports
  // none: "C:\" on Windows, "/" on Linux.
  static String GetModuleFile();

  // GetModuleFile() cut after its last "\" or ":" (on Linux also "/"), that
  // delimiter included.
  static String GetModulePath();
};

// The name-matching rules of the two process operations, on their own.
namespace ProcessNameMatch {
// IsProcessRunningIn's rule for one listed name.
bool MatchesRunning(const String& listedName, const String& exeName);
// KillProcessByNameIn's rule for one listed name.
bool MatchesKill(const String& listedName, const String& exeName);
}  // namespace ProcessNameMatch
