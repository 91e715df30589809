// Starts a helper executable for a test and ends it again when the test is
// over, whatever happened in between.
#pragma once

#include <cstdint>
#include <optional>

#include "Strings.h"

struct ExitStatus {
  bool signalled;  // Linux: ended by a signal (code holds its number)
  int code;        // exit code, or the signal number
};

class ChildProcess {
 public:
  // Starts path with one optional argument. Throws std::runtime_error when the
  // start fails.
  explicit ChildProcess(const String& path, const String& argument = String());
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  std::uint32_t Id() const { return id_; }
  // Waits at most timeoutMs for the process to end; its status, or nothing
  // when it still runs.
  std::optional<ExitStatus> WaitForExit(int timeoutMs);
  // Ends the process and waits (bounded) until it has ended, while this object
  // still holds it: on Linux it stays an unreaped zombie, on Windows the
  // process handle stays open. False when it did not end in time.
  bool EndButKeepHold(int timeoutMs);

 private:
  std::uint32_t id_ = 0;
  void* handle_ = nullptr;  // Windows: the process handle
  std::optional<ExitStatus> status_;
};

// Whether a status is that of a process ended by KillProcessByName: exit code
// 0 on Windows, SIGKILL on Linux.
bool EndedByKill(const ExitStatus& status);

// Copies the file from to the path to (overwriting); throws on failure.
void CopyExecutable(const String& from, const String& to);
