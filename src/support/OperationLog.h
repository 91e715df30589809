// The operation log: what the window and the console companion did to an IDE,
// one line per event (start, each step, each file that failed, the end and
// its outcome), appended to one plain UTF-8 text file. Each line carries the
// time, the user, the program with its version and the IDE root, so one log
// can serve several programs and IDEs. Past kMaxOperationLogBytes the file is
// renamed to "<name>.1" in its folder (replacing an older one) and a new one
// begun.
//
// The tool writes the log elevated, so nobody else may choose where those
// writes land: the log's folder is made protected when it is missing
// (ProtectedFolder.h: Administrators and SYSTEM full control, Users read), an
// existing one is used only when it is trusted (no link, owned by
// Administrators or SYSTEM, changeable by nobody else), and the file is
// opened without following links and refused when it has another name
// (LogFile.h). Otherwise the operation goes on without the log.
#pragma once

#include <cstdint>

#include "Strings.h"

constexpr std::uint64_t kMaxOperationLogBytes = 1024 * 1024;

class OperationLog {
 public:
  // A log at path ("" writes nothing) for the given program ("Lumivar.exe
  // 1.0.0.0") and IDE root. Makes the log's folder when it is missing, or
  // checks the existing one; a folder that cannot be made or trusted leaves
  // the log unwritten (FolderRefused).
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
  // True when the log's folder could not be made or was not trusted, so that
  // nothing is written.
  bool FolderRefused() const { return folderRefused_; }
  // True when the log is not (or not wholly) written: its folder refused, or a
  // line failed (the file a link or a hard link, the disk full...).
  bool NotWritten() const { return folderRefused_ || failed_; }
  // What the user is told then: where no log was written; "" otherwise.
  String NotWrittenNote() const;

 private:
  String path_;
  String program_;
  String ideRoot_;
  String user_;
  bool failed_ = false;
  bool folderRefused_ = false;
};

// "yyyy-mm-dd hh:mm:ss" of a local time.
String FormatLogTime(std::uint16_t year, std::uint16_t month, std::uint16_t day, std::uint16_t hour,
                     std::uint16_t minute, std::uint16_t second);
