#include "LogFile.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "Exceptions.h"
#include "SystemFunctions.h"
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

namespace {

// The errors of a log file that is refused before anything is written: a
// link (a reparse point) and a file with more than one name (a hard link),
// either of which would let the log write into a file somewhere else.
constexpr DWORD kLogFileIsLink = ERROR_CANT_RESOLVE_FILENAME;
constexpr DWORD kLogFileHasOtherNames = ERROR_TOO_MANY_LINKS;

// The final path of an opened file or folder, every link on the way resolved
// ("\\?\C:\ProgramData\Lumivar\Lumivar.log").
String FinalPathOf(HANDLE h) {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD n = ::GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) RaiseInOutError(::GetLastError());
    if (n < buffer.size()) return String(buffer.data(), n);
    buffer.resize(n + 1);
  }
  RaiseInOutError(ERROR_BAD_PATHNAME);
}

// The folder part of a final path, with its trailing delimiter.
String FolderOf(const String& finalPath) {
  const std::size_t cut = finalPath.find_last_of(L'\\');
  if (cut == String::npos) RaiseInOutError(ERROR_BAD_PATHNAME);
  return finalPath.substr(0, cut + 1);
}

FileHandle OpenWith(const String& path, DWORD access, DWORD disposition) {
  return FileHandle(::CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// True when the opened file is the entry its path names in its folder, not
// one that a link there led to: Windows opens a link itself
// (FILE_FLAG_OPEN_REPARSE_POINT) and shows it by its attribute, but Wine
// follows a Unix symbolic link to a file and shows it as that file, whose
// real path then lies elsewhere or carries another name.
bool LiesWhereNamed(const FileHandle& file, const String& fullPath) {
  const std::size_t cut = fullPath.find_last_of(L'\\');
  if (cut == String::npos) return false;
  const FileHandle folder(::CreateFileW(fullPath.substr(0, cut + 1).c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!folder) RaiseInOutError(::GetLastError());
  String expected = FinalPathOf(folder.Get());
  if (expected.back() != L'\\') expected += L'\\';
  expected += fullPath.substr(cut + 1);
  const String real = FinalPathOf(file.Get());
  return ::CompareStringOrdinal(real.c_str(), static_cast<int>(real.size()), expected.c_str(),
                                static_cast<int>(expected.size()), TRUE) == CSTR_EQUAL;
}

// Opens path for writing (creating it when absent) while letting others only
// read it, without following a link, and refuses a link or a hard link.
FileHandle OpenLogFile(const String& path, DWORD access) {
  wchar_t full[MAX_PATH + 1] = {};
  const DWORD length = ::GetFullPathNameW(path.c_str(), MAX_PATH + 1, full, nullptr);
  if (length == 0) RaiseInOutError(::GetLastError());
  if (length > MAX_PATH) RaiseInOutError(ERROR_FILENAME_EXCED_RANGE);
  const String fullPath(full, length);
  // Wine shows a Unix symbolic link to a folder as a reparse point only by
  // path; on Windows the handle's own attributes below decide.
  const DWORD byPath = ::GetFileAttributesW(fullPath.c_str());
  if (byPath != INVALID_FILE_ATTRIBUTES && (byPath & FILE_ATTRIBUTE_REPARSE_POINT)) RaiseInOutError(kLogFileIsLink);
  FileHandle file = OpenWith(fullPath, access, OPEN_EXISTING);
  // A missing file is made new: CREATE_NEW fails on any entry of that name,
  // a link to nothing included, so it never makes a file where a link leads.
  if (!file && ::GetLastError() == ERROR_FILE_NOT_FOUND) file = OpenWith(fullPath, access, CREATE_NEW);
  if (!file) RaiseInOutError(::GetLastError());
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file.Get(), &info)) RaiseInOutError(::GetLastError());
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) RaiseInOutError(kLogFileIsLink);
  if (info.nNumberOfLinks > 1) RaiseInOutError(kLogFileHasOtherNames);
  if (!LiesWhereNamed(file, fullPath)) RaiseInOutError(kLogFileIsLink);
  return file;
}

// Writes bytes at the file's end, flushes them to the disk and closes it.
void AppendAndClose(FileHandle& file, const std::string& bytes) {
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

// Renames the opened file to newName in the folder where it really lies,
// replacing an entry of that name (a link there is replaced, not followed).
// The rename goes through the handle, so the file renamed is the one opened
// and checked; a bare name would be taken relative to the current folder, so
// the real folder is named in full.
void RenameOpenFile(const FileHandle& file, const String& newName) {
  const auto setFileInformation = SystemFunctions::SetFileInformationByHandle();
  if (setFileInformation == nullptr) RaiseInOutError(ERROR_CALL_NOT_IMPLEMENTED);
  const String target = FolderOf(FinalPathOf(file.Get())) + newName;
  const std::size_t nameBytes = target.size() * sizeof(wchar_t);
  // DWORD-aligned storage for the structure and the name that follows it.
  std::vector<DWORD> buffer((sizeof(FILE_RENAME_INFO) + nameBytes + sizeof(DWORD)) / sizeof(DWORD) + 1);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(nameBytes);
  std::copy(target.begin(), target.end(), info->FileName);
  info->FileName[target.size()] = L'\0';
  if (!setFileInformation(file.Get(), FileRenameInfo, info, static_cast<DWORD>(buffer.size() * sizeof(DWORD))))
    RaiseInOutError(::GetLastError());
}

}  // namespace

void AppendToLogFile(const String& path, const std::string& bytes) {
  FileHandle file = OpenLogFile(path, GENERIC_WRITE);
  AppendAndClose(file, bytes);
}

void AppendToRotatedLogFile(const String& path, const String& olderName, std::uint64_t maxBytes,
                            const std::string& bytes) {
  FileHandle file = OpenLogFile(path, GENERIC_WRITE | DELETE);
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.Get(), &size)) RaiseInOutError(::GetLastError());
  if (static_cast<std::uint64_t>(size.QuadPart) > maxBytes) {
    RenameOpenFile(file, olderName);
    if (!file.Close()) RaiseInOutError(::GetLastError());
    file = OpenLogFile(path, GENERIC_WRITE | DELETE);
  }
  AppendAndClose(file, bytes);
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
