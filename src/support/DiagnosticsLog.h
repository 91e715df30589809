// The diagnostics log of failed assertions. Its start-up code installs
// LogAssertionFailure as the process-wide assertion hook (see Assert.h).
#pragma once

#include <cstdint>

#include "LogFile.h"  // LocalDateTime
#include "Strings.h"

// The diagnostics log. Installed by this module's start-up code as the
// process-wide assertion hook (see Assert.h): appends one record about the
// failed assertion to TCommonFunctions::GetModulePath() + "Debug_Log.Log" and raises EAbort.
// Any failing file step raises EInOutError with its error code instead (a full
// path longer than 259 characters: code 3); nothing is then retried. The file
// is opened without following a link, and a link or a file with another name
// (a hard link) is refused that way too (AppendToLogFile in LogFile.h).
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

// Installs LogAssertionFailure as the assertion hook. The module's start-up
// code already does this; programs call it as well so that the linker keeps
// this module in every executable that needs the log.
void InstallDiagnosticsLog();
