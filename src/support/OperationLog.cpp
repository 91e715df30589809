#include "OperationLog.h"

#include "FileSystem.h"
#include "FileVersion.h"
#include "LogFile.h"
#include "ProcessControl.h"

namespace {

String Pad(unsigned value, std::size_t width) {
  String text = DecimalText(value);
  if (text.size() < width) text.insert(0, width - text.size(), L'0');
  return text;
}

}  // namespace

String FormatLogTime(std::uint16_t year, std::uint16_t month, std::uint16_t day, std::uint16_t hour,
                     std::uint16_t minute, std::uint16_t second) {
  return Pad(year, 4) + L"-" + Pad(month, 2) + L"-" + Pad(day, 2) + L" " + Pad(hour, 2) + L":" + Pad(minute, 2) +
         L":" + Pad(second, 2);
}

OperationLog::OperationLog(String path, String program, String ideRoot)
    : path_(std::move(path)), program_(std::move(program)), ideRoot_(std::move(ideRoot)), user_(CurrentUserName()) {}

String OperationLog::DefaultPath() {
  const String folder = DefaultLogFolder();
  return folder.empty() ? String() : folder + L"Lumivar.log";
}

String OperationLog::ThisProgram() {
  const String file = TCommonFunctions::GetModuleFile();
  const String version = ApplicationEx::GetFileVersion(file);
  return FileSystem::ExtractFileName(file) + (version.empty() ? String() : L" " + version);
}

void OperationLog::Write(const String& text) {
  if (path_.empty()) return;
  try {
    const std::size_t cut = path_.find_last_of(L"\\/");
    if (cut != String::npos) FileSystem::ForceDirectories(path_.substr(0, cut));
    if (LogFileSize(path_) > kMaxOperationLogBytes) ReplaceLogFile(path_, path_ + L".1");
    const LocalDateTime t = CurrentLocalDateTime();
    const String line = FormatLogTime(t.year, t.month, t.day, t.hour, t.minute, t.second) + L" | " + user_ + L" | " +
                        program_ + L" | " + ideRoot_ + L" | " + text + L"\r\n";
    AppendToLogFile(path_, WideToUtf8(line));
  } catch (...) {
    failed_ = true;
  }
}
