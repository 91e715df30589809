/*
 * Starts the helper with posix_spawn, reaps it with waitpid and reads its /proc stat line to see
 * when a killed child has become a zombie. status_ is filled only once waitpid has reaped the
 * child; from then on WaitForExit answers from it and the destructor leaves the pid alone.
 */
#include "ChildProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

ChildProcess::ChildProcess(const String& path, const String& argument) {
  const std::string file = WideToUtf8(path);
  const std::string arg = WideToUtf8(argument);
  // The argv entries point into file and arg, which live until the constructor returns; const_cast
  // only fits the char* type that posix_spawn takes.
  std::vector<char*> argv{const_cast<char*>(file.c_str())};
  // An empty argument is left out rather than passed as an empty string.
  if (!arg.empty()) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns once the child has replaced its image, so the process
  // is listed under its own name from here on.
  const int rc = ::posix_spawn(&pid, file.c_str(), nullptr, nullptr, argv.data(), environ);
  // posix_spawn returns its error number instead of setting errno, so rc goes into the message.
  if (rc != 0) throw std::runtime_error("cannot start " + file + ": " + std::to_string(rc));
  id_ = static_cast<std::uint32_t>(pid);
}

ChildProcess::~ChildProcess() {
  // A reaped child's pid may already belong to another process, so it is neither signalled nor
  // waited for again.
  if (status_) return;
  ::kill(static_cast<pid_t>(id_), SIGKILL);
  // Blocking waitpid reaps the killed child, so no zombie outlives the object, also after
  // EndButKeepHold.
  int st = 0;
  ::waitpid(static_cast<pid_t>(id_), &st, 0);
}

std::optional<ExitStatus> ChildProcess::WaitForExit(int timeoutMs) {
  if (status_) return status_;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int st = 0;
    // With WNOHANG waitpid returns 0 while the child still runs, so the loop polls every 10 ms
    // until the deadline.
    const pid_t r = ::waitpid(static_cast<pid_t>(id_), &st, WNOHANG);
    if (r == static_cast<pid_t>(id_)) {
      // A killed child keeps its signal number, e.g. SIGKILL gives {true, 9}; otherwise the exit
      // code is kept.
      status_ = WIFSIGNALED(st) ? ExitStatus{true, WTERMSIG(st)} : ExitStatus{false, WEXITSTATUS(st)};
      return status_;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool ChildProcess::EndButKeepHold(int timeoutMs) {
  if (::kill(static_cast<pid_t>(id_), SIGKILL) != 0) return false;
  const std::string statPath = "/proc/" + std::to_string(id_) + "/stat";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(statPath);
    std::string stat;
    std::getline(in, stat);
    // The command name in parentheses may itself contain spaces or ')', so the last ')' is
    // searched; the state letter sits two characters after it, as in "1234 (helper) Z ...".
    const auto close = stat.rfind(')');
    // A stat file that cannot be read gives an empty line, so the loop simply keeps waiting.
    if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool EndedByKill(const ExitStatus& status) { return status.signalled && status.code == SIGKILL; }

void CopyExecutable(const String& from, const String& to) {
  std::filesystem::copy_file(WideToUtf8(from), WideToUtf8(to), std::filesystem::copy_options::overwrite_existing);
}
