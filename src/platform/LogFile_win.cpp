#include "LogFile.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "Exceptions.h"
#include "UniqueHandle.h"

namespace {

SYSTEMTIME ToSystemTime(const LocalDateTime& t) {
  SYSTEMTIME st{};
  st.wYear = t.year;
  st.wMonth = t.month;
  st.wDay = t.day;
  st.wHour = t.hour;
  st.wMinute = t.minute;
  st.wSecond = t.second;
  st.wMilliseconds = t.millisecond;
  // A round trip through FILETIME fills in the day of the week that some date
  // formats show.
  FILETIME ft;
  SYSTEMTIME normalised;
  if (::SystemTimeToFileTime(&st, &ft) && ::FileTimeToSystemTime(&ft, &normalised)) st.wDayOfWeek = normalised.wDayOfWeek;
  return st;
}

template <class Formatter>
String FormatWith(Formatter format) {
  const int needed = format(nullptr, 0);
  if (needed <= 0) return String();
  std::vector<wchar_t> buffer(static_cast<std::size_t>(needed));
  const int written = format(buffer.data(), needed);
  if (written <= 0) return String();
  return String(buffer.data(), static_cast<std::size_t>(written - 1));  // without the terminating null
}

[[noreturn]] void RaiseInOutError(DWORD code) {
  const int c = static_cast<int>(code);
  throw EInOutError(InOutErrorMessage(c), c);
}

}  // namespace

LocalDateTime CurrentLocalDateTime() {
  SYSTEMTIME st;
  ::GetLocalTime(&st);
  return LocalDateTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
}

String FormatShortDate(const LocalDateTime& t) {
  const SYSTEMTIME st = ToSystemTime(t);
  return FormatWith([&](wchar_t* out, int size) {
    return ::GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, out, size);
  });
}

String FormatLongTime(const LocalDateTime& t) {
  const SYSTEMTIME st = ToSystemTime(t);
  return FormatWith([&](wchar_t* out, int size) { return ::GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, out, size); });
}

std::string EncodeLogText(std::wstring_view text) {
  if (text.empty()) return std::string();
  // Best-fit mapping would write look-alike letters; the default character
  // marks a missing one honestly. UTF-8 as the ANSI code page takes no flags.
  const DWORD flags = ::GetACP() == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const int length = static_cast<int>(text.size());
  const int needed = ::WideCharToMultiByte(CP_ACP, flags, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return std::string();
  std::string bytes(static_cast<std::size_t>(needed), '\0');
  const int written = ::WideCharToMultiByte(CP_ACP, flags, text.data(), length, bytes.data(), needed, nullptr, nullptr);
  bytes.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  return bytes;
}

void AppendToLogFile(const String& path, const std::string& bytes) {
  FileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
  if (!file) RaiseInOutError(::GetLastError());
  LARGE_INTEGER zero{};
  if (!::SetFilePointerEx(file.Get(), zero, nullptr, FILE_END)) RaiseInOutError(::GetLastError());
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    if (!::WriteFile(file.Get(), bytes.data() + done, chunk, &written, nullptr)) RaiseInOutError(::GetLastError());
    if (written == 0) RaiseInOutError(101);  // nothing taken: the disk is full
    done += written;
  }
  if (!::FlushFileBuffers(file.Get())) RaiseInOutError(::GetLastError());
  if (!file.Close()) RaiseInOutError(::GetLastError());
}

std::uint64_t LogFileSize(const String& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool ReplaceLogFile(const String& path, const String& older) {
  return ::MoveFileExW(path.c_str(), older.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

String CurrentUserName() {
  wchar_t name[257] = {};
  DWORD size = 257;
  if (!::GetUserNameW(name, &size)) return String();
  return String(name);
}

String DefaultLogFolder() {
  wchar_t buffer[MAX_PATH] = {};
  const DWORD n = ::GetEnvironmentVariableW(L"ProgramData", buffer, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return String();
  String folder(buffer, n);
  if (folder.back() != L'\\') folder += L'\\';
  return folder + L"Lumivar\\";
}
