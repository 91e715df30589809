/*
 * Provides process lookup by executable name, the module's file and folder, and the assertion log.
 * At start-up the module installs LogAssertionFailure as the process's assertion hook. Each
 * failure is formatted into a record holding the time, message, address, file and row. The record
 * is appended to Debug_Log.Log in the log folder, and EAbort is thrown. The time and folder come
 * from LogSeams, which tests replace through DiagnosticsLogTesting. Without that, the current
 * local time and the module's folder are used.
 */
#include "CommonUnit.h"

#include <mutex>

#include "Assert.h"
#include "Exceptions.h"
#include "ModuleFile.h"
#include "ProcessTable.h"

namespace {

#ifdef _WIN32
// Used when the module file name cannot be queried or is empty.
constexpr wchar_t kFallbackModuleFile[] = L"C:\\";
#else
constexpr wchar_t kFallbackModuleFile[] = L"/";
#endif

// On Windows the colon counts as a delimiter, so C:app.exe yields app.exe. On POSIX the slash
// counts too.
bool IsPathDelimiter(wchar_t c) {
#ifdef _WIN32
  return c == L'\\' || c == L':';
#else
  return c == L'\\' || c == L':' || c == L'/';
#endif
}

// The text after the last path delimiter (all of it when there is none).
String FileNamePart(const String& name) {
  for (std::size_t i = name.size(); i > 0; --i)
    if (IsPathDelimiter(name[i - 1])) return name.substr(i);
  return name;
}

// The longest full path the log file may have.
constexpr std::size_t kMaxLogPathLength = 259;
// The run-time's error code for an invalid file name.
constexpr int kInvalidFileNameCode = 3;

struct LogSeams {
  std::mutex lock;
  LocalDateTime (*clock)() = nullptr;
  String directory;
};

LogSeams& Seams() {
  static LogSeams seams;
  return seams;
}

LocalDateTime Now() {
  LogSeams& s = Seams();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.clock ? s.clock() : CurrentLocalDateTime();
}

String LogDirectory() {
  {
    LogSeams& s = Seams();
    std::lock_guard<std::mutex> guard(s.lock);
    // The guard is released before GetModulePath is called.
    if (!s.directory.empty()) return s.directory;
  }
  return TCommonFunctions::GetModulePath();
}

String HexAddress(const void* address) {
  // Eight digits on the 32-bit tool; a 64-bit build shows the wider value whole.
  static const wchar_t kDigits[] = L"0123456789ABCDEF";
  auto value = reinterpret_cast<std::uintptr_t>(address);
  String text;
  // The address is padded to at least eight digits, so 0x1A2B gives 00001A2B.
  do {
    text.insert(text.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  if (text.size() < 8) text.insert(0, 8 - text.size(), L'0');
  return text;
}

// Start-up code of this module: from here on every failed assertion of the
// process goes to the log. The previous hook is not kept and never restored.
[[maybe_unused]] const bool hookInstalled = (SetAssertionHook(&LogAssertionFailure), true);

}  // namespace

namespace ProcessNameMatch {

bool MatchesRunning(const String& listedName, const String& exeName) {
  const String wanted = AsciiUpperCase(exeName);
  // Matches either the file-name part or the whole listed name, ignoring ASCII case, so
  // C:\dir\APP.EXE matches app.exe.
  return AsciiUpperCase(FileNamePart(listedName)) == wanted || AsciiUpperCase(listedName) == wanted;
}

bool MatchesKill(const String& listedName, const String& exeName) {
  // Kill requires the whole listed name to match, unlike MatchesRunning.
  return AsciiUpperCase(listedName) == AsciiUpperCase(exeName);
}

}  // namespace ProcessNameMatch

bool TCommonFunctions::IsProcessRunning(const String& exeName) {
  bool running = false;
  ProcessTable::Walk([&](const ProcessEntry& entry) {
    if (ProcessNameMatch::MatchesRunning(entry.exeName, exeName)) running = true;
  });
  return running;
}

bool TCommonFunctions::KillProcessByName(const String& exeName) {
  bool killed = false;
  const std::uint32_t self = ProcessTable::CurrentProcessId();
  ProcessTable::Walk([&](const ProcessEntry& entry) {
    // The current process is never terminated. The result is true when at least one match was
    // terminated.
    if (entry.processId != self && ProcessNameMatch::MatchesKill(entry.exeName, exeName) &&
        ProcessTable::Terminate(entry.processId))
      killed = true;
  });
  return killed;
}

String TCommonFunctions::GetModuleFile() {
  const auto name = QueryModuleFileName();
  return name && !name->empty() ? *name : String(kFallbackModuleFile);
}

String TCommonFunctions::GetModulePath() {
  const String file = GetModuleFile();
  // The trailing delimiter is kept, so LogDirectory plus a file name joins directly. With no
  // delimiter the result is empty.
  for (std::size_t i = file.size(); i > 0; --i)
    if (IsPathDelimiter(file[i - 1])) return file.substr(0, i);
  return String();
}

String FormatLogRecord(const LocalDateTime& now, const String& message, const String& fileName,
                       std::int32_t lineNumber, const void* errorAddress) {
  String stamp = FormatShortDate(now);
  const bool midnight = now.hour == 0 && now.minute == 0 && now.second == 0 && now.millisecond == 0;
  // The time is left out at exactly midnight, so the stamp shows only the date.
  if (!midnight) stamp += L" " + FormatLongTime(now);
  return L"[" + stamp + L"]" + L"ErrorMsg=" + message + L"\r\n" + L"ErrorAddress=" + HexAddress(errorAddress) +
         L"\r\n" + L"FileName=" + fileName + L"\r\n" + L"Row=" + std::to_wstring(lineNumber) + L"\r\n" + L"\r\n";
}

void LogAssertionFailure(const String& message, const String& fileName, std::int32_t lineNumber,
                         const void* errorAddress) {
  const String record = FormatLogRecord(Now(), message, fileName, lineNumber, errorAddress);
  const String path = LogDirectory() + L"Debug_Log.Log";
  // A path over 259 characters raises before anything is written.
  if (path.size() > kMaxLogPathLength) throw EInOutError(InOutErrorMessage(kInvalidFileNameCode), kInvalidFileNameCode);
  AppendToLogFile(path, EncodeLogText(record));
  // Thrown after every write, so a failed assertion never returns to its caller.
  throw EAbort();
}

namespace DiagnosticsLogTesting {

void SetClock(LocalDateTime (*clock)()) {
  LogSeams& s = Seams();
  std::lock_guard<std::mutex> guard(s.lock);
  s.clock = clock;
}

void SetLogDirectory(const String& directory) {
  LogSeams& s = Seams();
  std::lock_guard<std::mutex> guard(s.lock);
  s.directory = directory;
}

}  // namespace DiagnosticsLogTesting
