#include "ProcessTable.h"

#include <windows.h>
#include <tlhelp32.h>

#include <cwchar>

#include "SystemFunctions.h"
#include "UniqueHandle.h"

namespace {

// The toolhelp entry as the 32-bit tool knows it; its size field must say 556.
#ifndef _WIN64
static_assert(sizeof(PROCESSENTRY32W) == 556, "PROCESSENTRY32W layout of 32-bit Windows");
#endif

struct Toolhelp {
  decltype(SystemFunctions::CreateToolhelp32Snapshot()) createSnapshot = nullptr;
  decltype(SystemFunctions::Process32FirstW()) first = nullptr;
  decltype(SystemFunctions::Process32NextW()) next = nullptr;
  bool Bound() const { return createSnapshot && first && next; }
};

// The three toolhelp functions, bound at run time from the kernel module.
// When they cannot be bound, no snapshot can be taken and a walk finds nothing.
Toolhelp BindToolhelp() {
  return Toolhelp{SystemFunctions::CreateToolhelp32Snapshot(), SystemFunctions::Process32FirstW(),
                  SystemFunctions::Process32NextW()};
}

// The program file of the process behind the handle, as a Win32 path.
std::optional<String> ImagePath(HANDLE process) {
  std::wstring buffer(32768, L'\0');
  DWORD size = static_cast<DWORD>(buffer.size());
  if (!::QueryFullProcessImageNameW(process, 0, buffer.data(), &size)) return std::nullopt;
  buffer.resize(size);
  return buffer;
}

}  // namespace

namespace ProcessTable {

bool Walk(const std::function<void(const ProcessEntry&)>& visit) {
  static const Toolhelp toolhelp = BindToolhelp();
  if (!toolhelp.Bound()) return false;
  FileHandle snapshot(toolhelp.createSnapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return false;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = toolhelp.first(snapshot.Get(), &entry); more; more = toolhelp.next(snapshot.Get(), &entry)) {
    const std::size_t length = ::wcsnlen(entry.szExeFile, sizeof(entry.szExeFile) / sizeof(entry.szExeFile[0]));
    visit(ProcessEntry{entry.th32ProcessID, String(entry.szExeFile, length)});
  }
  return true;
}

std::uint32_t CurrentProcessId() { return ::GetCurrentProcessId(); }

std::optional<String> ProgramPath(std::uint32_t processId) {
  // The limited query right is granted for nearly every process, also one of
  // another user when the caller is elevated.
  NullableHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  if (!process) return std::nullopt;
  return ImagePath(process.Get());
}

bool TerminateIf(std::uint32_t processId, const std::function<bool(const String& programPath)>& shouldEnd) {
  NullableHandle process(
      ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId));
  if (!process) return false;
  const auto path = ImagePath(process.Get());
  if (!path || !shouldEnd(*path)) return false;
  return ::TerminateProcess(process.Get(), 0) != FALSE;
}

}  // namespace ProcessTable
