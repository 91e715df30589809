// The operation log: what the window and the console companion did to an IDE,
// one line per event (start, each step, each file that failed, the end and
// its outcome), appended to one plain UTF-8 text file. Each line carries the
// time, the user, the program with its version and the IDE root, so one log
// can serve several programs and IDEs. Past kMaxOperationLogBytes the file is
// moved to "<name>.1" (replacing an older one) and a new one begun.
#pragma once

#include <cstdint>

#include "Strings.h"

constexpr std::uint64_t kMaxOperationLogBytes = 1024 * 1024;

class OperationLog {
 public:
  // A log at path ("" writes nothing) for the given program ("Lumivar.exe
  // 1.0.0.0") and IDE root.
  OperationLog(String path, String program, String ideRoot);

  // DefaultLogFolder() + "Lumivar.log": %ProgramData%\Lumivar\Lumivar.log on
  // Windows. "" when no folder can be named.
  static String DefaultPath();
  // "<exe file name> <file version>" of the running executable.
  static String ThisProgram();

  const String& Path() const { return path_; }

  // Appends one line. Never raises: a log that cannot be written must not stop
  // or fail what it records; the first failure is kept for Failed().
  void Write(const String& text);
  // True once a line could not be written.
  bool Failed() const { return failed_; }

 private:
  String path_;
  String program_;
  String ideRoot_;
  String user_;
  bool failed_ = false;
};

// "yyyy-mm-dd hh:mm:ss" of a local time.
String FormatLogTime(std::uint16_t year, std::uint16_t month, std::uint16_t day, std::uint16_t hour,
                     std::uint16_t minute, std::uint16_t second);
