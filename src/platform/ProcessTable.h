// The process table facility: a moment's picture of the running processes,
// the own process id, and ending a process. Windows: the toolhelp snapshot and
// TerminateProcess; Linux: /proc and SIGKILL.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "Strings.h"

struct ProcessEntry {
  std::uint32_t processId;
  // The executable's name as the system lists it, normally without a directory.
  // Windows: szExeFile up to its first null. Linux: the file-name part of the
  // /proc/<pid>/exe link, or /proc/<pid>/comm when the link cannot be read.
  String exeName;
};

namespace ProcessTable {

// Calls visit for every process in a snapshot, first to last. Returns false
// (and visits nothing) when no snapshot can be taken.
bool Walk(const std::function<void(const ProcessEntry&)>& visit);

// The id of the calling process.
std::uint32_t CurrentProcessId();

// The full path of the process's program file as the system gives it
// (Windows: QueryFullProcessImageNameW, a Win32 path; Linux: the target of
// /proc/<pid>/exe). Nothing when the process cannot be asked (ended, or no
// right to ask). Never raises.
std::optional<String> ProgramPath(std::uint32_t processId);

// Ends the process (exit code 0 on Windows, SIGKILL on Linux) without waiting,
// and only when shouldEnd says so of its program file's full path (as
// ProgramPath gives it). The process is opened once, and
// the path is asked of, and the process ended through, that one handle
// (Windows: query, terminate and wait rights; Linux: a pidfd), so a process id
// reused in between cannot make it end another process. True when the process
// was ended; false when it could not be opened or asked, or shouldEnd said no.
bool TerminateIf(std::uint32_t processId, const std::function<bool(const String& programPath)>& shouldEnd);

}  // namespace ProcessTable
