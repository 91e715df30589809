// Platform pieces of the diagnostics log: the local clock and its regional
// formatting, the text encoding of the log, and appending bytes to a file.
#pragma once

#include <cstdint>
#include <string>

#include "Strings.h"

// A local calendar date and time of day.
struct LocalDateTime {
  std::uint16_t year;
  std::uint16_t month;  // 1..12
  std::uint16_t day;    // 1..31
  std::uint16_t hour;
  std::uint16_t minute;
  std::uint16_t second;
  std::uint16_t millisecond;
};

// The current local date and time.
LocalDateTime CurrentLocalDateTime();

// Windows: the user's short date format and long time format
// (GetDateFormatW DATE_SHORTDATE / GetTimeFormatW, LOCALE_USER_DEFAULT).
// Linux, which has no such user setting here: "yyyy/M/d" and "H:mm:ss", the
// formats of the Simplified-Chinese regional settings the tool is made for.
String FormatShortDate(const LocalDateTime& t);
String FormatLongTime(const LocalDateTime& t);

// The bytes the log holds for a text. Windows: the ANSI code page, with the
// code page's default character for every character it lacks (no best-fit
// look-alikes). Linux: UTF-8.
std::string EncodeLogText(std::wstring_view text);

// Opens path for writing at its end (creating it when absent) while letting
// others only read it, writes bytes, flushes them to the disk and closes the
// file. Each step is checked; a failed one raises EInOutError with the
// system's error code and skips the rest. The file is opened without
// following a link (FILE_FLAG_OPEN_REPARSE_POINT; POSIX: O_NOFOLLOW), and a
// link (reparse point) or a file with more than one name (a hard link) is
// refused before anything is written: Windows ERROR_CANT_RESOLVE_FILENAME
// and ERROR_TOO_MANY_LINKS, POSIX ELOOP and EMLINK.
void AppendToLogFile(const String& path, const std::string& bytes);
// The same for a log that is begun anew once it grows past maxBytes: a file
// opened larger than that is first renamed, through the open handle, to
// olderName (a bare file name) in the folder where it really lies, replacing
// an entry of that name there, and a new file is opened at path.
void AppendToRotatedLogFile(const String& path, const String& olderName, std::uint64_t maxBytes,
                            const std::string& bytes);

// The text of an input/output error of the given code.
String InOutErrorMessage(int code);

// The name of the user the process runs as ("" when it cannot be asked).
String CurrentUserName();
// The machine-wide folder for the tool's logs, ending in a delimiter:
// %ProgramData%\Lumivar\ on Windows; $XDG_STATE_HOME/lumivar/ (by default
// ~/.local/state/lumivar/) on POSIX. "" when none can be named.
String DefaultLogFolder();
