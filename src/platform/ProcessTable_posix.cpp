#include "ProcessTable.h"

#include <dirent.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "UniqueHandle.h"

namespace {

bool IsProcessIdName(const char* name) {
  if (!*name) return false;
  for (const char* p = name; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}

std::string ReadFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// A process that has ended but is not yet reaped by its parent (state Z or X)
// still has a /proc entry; it is not running and is left out, as the Windows
// process list leaves out ended processes.
bool HasEnded(const std::string& procDir) {
  const std::string stat = ReadFirstLine(procDir + "/stat");
  const auto close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return stat.empty();
  const char state = stat[close + 2];
  return state == 'Z' || state == 'X';
}

std::string ReadLink(const std::string& path) {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

// The target of the exe link ("" when it cannot be read), without the mark
// the kernel adds when the executable's file was removed after the start.
std::string ExeLinkTarget(const std::string& procDir) {
  std::string target = ReadLink(procDir + "/exe");
  static const std::string kDeleted = " (deleted)";
  if (target.size() > kDeleted.size() && target.compare(target.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
    target.resize(target.size() - kDeleted.size());
  return target;
}

// The listed executable name: the file-name part of the exe link, or the
// kernel's short command name when the link cannot be read.
std::string ListedName(const std::string& procDir) {
  const std::string target = ExeLinkTarget(procDir);
  if (!target.empty()) {
    const auto slash = target.rfind('/');
    return slash == std::string::npos ? target : target.substr(slash + 1);
  }
  return ReadFirstLine(procDir + "/comm");
}

}  // namespace

namespace ProcessTable {

bool Walk(const std::function<void(const ProcessEntry&)>& visit) {
  const UniqueDir proc(::opendir("/proc"));
  if (!proc) return false;
  // Take the picture first, then report it, so that a visitor that ends
  // processes does not change the listing being read.
  std::vector<ProcessEntry> entries;
  while (const dirent* e = ::readdir(proc.Get())) {
    if (!IsProcessIdName(e->d_name)) continue;
    const std::string dir = std::string("/proc/") + e->d_name;
    if (HasEnded(dir)) continue;
    const unsigned long id = std::stoul(e->d_name);
    if (id > 0xFFFFFFFFul) continue;
    entries.push_back(ProcessEntry{static_cast<std::uint32_t>(id), Utf8ToWide(ListedName(dir))});
  }
  for (const auto& entry : entries) visit(entry);
  return true;
}

std::uint32_t CurrentProcessId() { return static_cast<std::uint32_t>(::getpid()); }

std::optional<String> ProgramPath(std::uint32_t processId) {
  const std::string target = ExeLinkTarget("/proc/" + std::to_string(processId));
  if (target.empty()) return std::nullopt;
  return Utf8ToWide(target);
}

bool TerminateIf(std::uint32_t processId, const std::function<bool(const String& programPath)>& shouldEnd) {
  // Process id 0 and values beyond pid_t would address process groups.
  if (processId == 0 || processId > 0x7FFFFFFFu) return false;
  // A pidfd names this process, not its number: once it ends, signals through
  // the pidfd fail even when the number is given to another process.
  const UniqueFd process(static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(processId), 0)));
  if (!process) return false;
  const std::string target = ExeLinkTarget("/proc/" + std::to_string(processId));
  // Still the process the pidfd names, so the path read was its own.
  if (target.empty() || ::syscall(SYS_pidfd_send_signal, process.Get(), 0, nullptr, 0) != 0) return false;
  if (!shouldEnd(Utf8ToWide(target))) return false;
  return ::syscall(SYS_pidfd_send_signal, process.Get(), SIGKILL, nullptr, 0) == 0;
}

}  // namespace ProcessTable
