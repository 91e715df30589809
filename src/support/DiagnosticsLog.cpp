#include "DiagnosticsLog.h"

#include "Assert.h"
#include "Exceptions.h"
#include "ProcessControl.h"

namespace {

// The longest full path the log file may have.
constexpr std::size_t kMaxLogPathLength = 259;
// The run-time's error code for an invalid file name.
constexpr int kInvalidFileNameCode = 3;

// The test seams. The tool is single-threaded; tests set them before use.
struct LogSeams {
  LocalDateTime (*clock)() = nullptr;
  String directory;
};

LogSeams& Seams() {
  static LogSeams seams;
  return seams;
}

LocalDateTime Now() {
  LogSeams& s = Seams();
  return s.clock ? s.clock() : CurrentLocalDateTime();
}

String LogDirectory() {
  {
    LogSeams& s = Seams();
      if (!s.directory.empty()) return s.directory;
  }
  return TCommonFunctions::GetModulePath();
}

String HexAddress(const void* address) {
  // Eight digits on the 32-bit tool; a 64-bit build shows the wider value whole.
  static const wchar_t kDigits[] = L"0123456789ABCDEF";
  auto value = reinterpret_cast<std::uintptr_t>(address);
  String text;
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

String FormatLogRecord(const LocalDateTime& now, const String& message, const String& fileName,
                       std::int32_t lineNumber, const void* errorAddress) {
  String stamp = FormatShortDate(now);
  const bool midnight = now.hour == 0 && now.minute == 0 && now.second == 0 && now.millisecond == 0;
  if (!midnight) stamp += L" " + FormatLongTime(now);
  return L"[" + stamp + L"]" + L"ErrorMsg=" + message + L"\r\n" + L"ErrorAddress=" + HexAddress(errorAddress) +
         L"\r\n" + L"FileName=" + fileName + L"\r\n" + L"Row=" + DecimalText(lineNumber) + L"\r\n" + L"\r\n";
}

void LogAssertionFailure(const String& message, const String& fileName, std::int32_t lineNumber,
                         const void* errorAddress) {
  const String record = FormatLogRecord(Now(), message, fileName, lineNumber, errorAddress);
  const String path = LogDirectory() + L"Debug_Log.Log";
  if (path.size() > kMaxLogPathLength) throw EInOutError(InOutErrorMessage(kInvalidFileNameCode), kInvalidFileNameCode);
  AppendToLogFile(path, EncodeLogText(record));
  throw EAbort();
}

namespace DiagnosticsLogTesting {

void SetClock(LocalDateTime (*clock)()) {
  LogSeams& s = Seams();
  s.clock = clock;
}

void SetLogDirectory(const String& directory) {
  LogSeams& s = Seams();
  s.directory = directory;
}

}  // namespace DiagnosticsLogTesting

void InstallDiagnosticsLog() { SetAssertionHook(&LogAssertionFailure); }
