// Process control, the executable's own path, and the diagnostics log of
// failed assertions.
#pragma once

#include <cstdint>

#include "LogFile.h"  // LocalDateTime
#include "Strings.h"

class TCommonFunctions {
 public:
  TCommonFunctions() = delete;

  // True when some running process is listed under the executable name: the
  // listed name's file-name part (after its last "\" or ":", on Linux also
  // "/") or the listed name as a whole equals it, comparing with only a-z
  // folded. The calling process counts too. No trimming, no wildcards: the name
  // must carry its extension. False when no snapshot can be taken.
  static bool IsProcessRunning(const String& exeName);

  // Ends, without waiting, every process other than the calling one whose
  // listed name as a whole equals exeName (a-z folded). True when at least one
  // of them could be opened for termination; one that cannot is skipped.
  static bool KillProcessByName(const String& exeName);

  // The full file name of the running executable. When the system reports
  // none: "C:\" on Windows, "/" on Linux.
  static String GetModuleFile();

  // GetModuleFile() cut after its last "\" or ":" (on Linux also "/"), that
  // delimiter included.
  static String GetModulePath();
};

// The name-matching rules of the two process operations, on their own.
namespace ProcessNameMatch {
// IsProcessRunning's rule for one listed name.
bool MatchesRunning(const String& listedName, const String& exeName);
// KillProcessByName's rule for one listed name.
bool MatchesKill(const String& listedName, const String& exeName);
}  // namespace ProcessNameMatch

// The diagnostics log. Installed by this module's start-up code as the
// process-wide assertion hook (see Assert.h): appends one record about the
// failed assertion to GetModulePath() + "Debug_Log.Log" and raises EAbort.
// Any failing file step raises EInOutError with its error code instead (a full
// path longer than 259 characters: code 3); nothing is then retried.
[[noreturn]] void LogAssertionFailure(const String& message, const String& fileName, std::int32_t lineNumber,
                                      const void* errorAddress);

// The log record for the given values, as text (before encoding), including
// the empty line that ends it.
String FormatLogRecord(const LocalDateTime& now, const String& message, const String& fileName,
                       std::int32_t lineNumber, const void* errorAddress);

// Test seams. Production code never calls them; by default the log uses the
// system's local time and lies beside the executable.
namespace DiagnosticsLogTesting {
// nullptr restores the system clock.
void SetClock(LocalDateTime (*clock)());
// The folder (ending in its delimiter) that replaces GetModulePath() for the
// log; an empty text restores the default.
void SetLogDirectory(const String& directory);
}  // namespace DiagnosticsLogTesting
