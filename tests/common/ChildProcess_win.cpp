/*
 * Starts the helper with CreateProcessW and keeps its process handle in handle_ for waiting,
 * reading the exit code and the final close. status_ is filled once the process has been seen
 * ended, after which the destructor skips the termination.
 */
#include "ChildProcess.h"

#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

ChildProcess::ChildProcess(const String& path, const String& argument) {
  // Quoting the path keeps spaces in it from splitting the first token; the argument follows
  // unquoted.
  String commandLine = L"\"" + path + L"\"";
  if (!argument.empty()) commandLine += L" " + argument;
  // CreateProcessW may write into the command-line buffer, so it gets a writable copy ending in a
  // zero.
  std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back(L'\0');
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(path.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
    throw std::runtime_error("cannot start " + WideToUtf8(path) + ": " + std::to_string(::GetLastError()));
  ::CloseHandle(pi.hThread);
  // The thread handle was closed above as it is never used; only the process handle is kept.
  handle_ = pi.hProcess;
  id_ = pi.dwProcessId;
}

ChildProcess::~ChildProcess() {
  // A process not yet seen ended is terminated with code 1 and waited for up to 10 seconds; the
  // handle is closed in every case.
  if (!status_) {
    ::TerminateProcess(handle_, 1);
    ::WaitForSingleObject(handle_, 10000);
  }
  ::CloseHandle(handle_);
}

std::optional<ExitStatus> ChildProcess::WaitForExit(int timeoutMs) {
  if (status_) return status_;
  // A timeout and a failed wait both answer with nothing.
  if (::WaitForSingleObject(handle_, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  ::GetExitCodeProcess(handle_, &code);
  // signalled is always false on Windows; code holds the process's exit code.
  status_ = ExitStatus{false, static_cast<int>(code)};
  return status_;
}

bool ChildProcess::EndButKeepHold(int timeoutMs) {
  if (!::TerminateProcess(handle_, 7)) return false;
  // The handle stays open, so the ended process is still held by this object.
  return ::WaitForSingleObject(handle_, static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0;
}

bool EndedByKill(const ExitStatus& status) { return !status.signalled && status.code == 0; }

void CopyExecutable(const String& from, const String& to) {
  // FALSE as the last argument lets CopyFileW overwrite an existing target.
  if (!::CopyFileW(from.c_str(), to.c_str(), FALSE))
    throw std::runtime_error("cannot copy to " + WideToUtf8(to) + ": " + std::to_string(::GetLastError()));
}
