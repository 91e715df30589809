#include "OperationLog.h"

#include "Exceptions.h"
#include "FileSystem.h"
#include "FileVersion.h"
#include "LogFile.h"
#include "MessageTable.h"
#include "ProcessControl.h"
#include "ProtectedFolder.h"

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

namespace {

// The folder of a log file: made protected when missing, else used only when
// trusted. One made by somebody else between the check and the making is
// judged like any existing one. The folders above it are the system's
// (%ProgramData%) or, on POSIX, the user's own, made when missing.
bool UsableLogFolder(const String& folder) {
  FolderTrust trust = CheckFolderTrust(folder);
  if (trust == FolderTrust::Missing) {
    const std::size_t cut = folder.find_last_of(L"\\/");
    try {
      if (cut != String::npos && cut > 0) FileSystem::ForceDirectories(folder.substr(0, cut));
    } catch (const Exception&) {
      return false;
    }
    String reason;
    if (CreateProtectedFolder(folder, ProtectedReaders::Users, reason)) return true;
    trust = CheckFolderTrust(folder);
  }
  return trust == FolderTrust::Trusted;
}

}  // namespace

OperationLog::OperationLog(String path, String program, String ideRoot)
    : path_(std::move(path)), program_(std::move(program)), ideRoot_(std::move(ideRoot)), user_(CurrentUserName()) {
  if (path_.empty()) return;
  const std::size_t cut = path_.find_last_of(L"\\/");
  if (cut != String::npos && cut > 0) folderRefused_ = !UsableLogFolder(path_.substr(0, cut));
}

String OperationLog::NotWrittenNote() const {
  return NotWritten() ? FormatMessageText(TextId::LogNotWritten, {path_}) : String();
}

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
  if (path_.empty() || folderRefused_) return;
  try {
    const LocalDateTime t = CurrentLocalDateTime();
    const String line = FormatLogTime(t.year, t.month, t.day, t.hour, t.minute, t.second) + L" | " + user_ + L" | " +
                        program_ + L" | " + ideRoot_ + L" | " + text + L"\r\n";
    const String name = path_.substr(path_.find_last_of(L"\\/") + 1);  // the whole path when it has no folder
    AppendToRotatedLogFile(path_, name + L".1", kMaxOperationLogBytes, WideToUtf8(line));
  } catch (...) {
    failed_ = true;
  }
}
