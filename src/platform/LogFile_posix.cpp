#include "LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pwd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <ctime>

#include "Exceptions.h"
#include "FileSystemNative.h"
#include "UniqueHandle.h"

namespace {

[[noreturn]] void RaiseInOutError(int code) { throw EInOutError(InOutErrorMessage(code), code); }

String TwoDigits(unsigned v) { return (v < 10 ? L"0" : L"") + DecimalText(v); }

}  // namespace

LocalDateTime CurrentLocalDateTime() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  ::localtime_r(&seconds, &local);
  return LocalDateTime{static_cast<std::uint16_t>(local.tm_year + 1900), static_cast<std::uint16_t>(local.tm_mon + 1),
                       static_cast<std::uint16_t>(local.tm_mday),        static_cast<std::uint16_t>(local.tm_hour),
                       static_cast<std::uint16_t>(local.tm_min),         static_cast<std::uint16_t>(local.tm_sec),
                       static_cast<std::uint16_t>(millis < 0 ? 0 : millis)};
}

String FormatShortDate(const LocalDateTime& t) {
  return DecimalText(t.year) + L"/" + DecimalText(t.month) + L"/" + DecimalText(t.day);
}

String FormatLongTime(const LocalDateTime& t) {
  return DecimalText(t.hour) + L":" + TwoDigits(t.minute) + L":" + TwoDigits(t.second);
}

std::string EncodeLogText(std::wstring_view text) { return WideToUtf8(text); }

namespace {

// The file name of path and a descriptor of the folder it lies in, so that
// the file is opened, checked and renamed relative to that one folder.
struct LogPlace {
  UniqueFd folder;
  std::string name;
};

LogPlace PlaceOf(const String& path) {
  const std::string native = FileSystemNative::ToNative(path);
  const std::size_t cut = native.find_last_of('/');
  const std::string folder = cut == std::string::npos ? "." : (cut == 0 ? "/" : native.substr(0, cut));
  LogPlace place{UniqueFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
                 cut == std::string::npos ? native : native.substr(cut + 1)};
  if (!place.folder) RaiseInOutError(errno);
  return place;
}

// Opens the file for appending (creating it when absent) without following a
// link, and refuses a file with more than one name.
UniqueFd OpenLogFile(const LogPlace& place) {
  UniqueFd file(::openat(place.folder.Get(), place.name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC,
                         0644));
  if (!file) RaiseInOutError(errno);
  struct stat st {};
  if (::fstat(file.Get(), &st) != 0) RaiseInOutError(errno);
  if (st.st_nlink > 1) RaiseInOutError(EMLINK);
  return file;
}

void AppendAndClose(UniqueFd& file, const std::string& bytes) {
  // Linux has no share modes; other programs may read and write meanwhile.
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(file.Get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseInOutError(errno);
    }
    if (n == 0) RaiseInOutError(101);  // nothing taken: the disk is full
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(file.Get()) != 0) RaiseInOutError(errno);
  if (!file.Close()) RaiseInOutError(errno);
}

}  // namespace

void AppendToLogFile(const String& path, const std::string& bytes) {
  const LogPlace place = PlaceOf(path);
  UniqueFd file = OpenLogFile(place);
  AppendAndClose(file, bytes);
}

void AppendToRotatedLogFile(const String& path, const String& olderName, std::uint64_t maxBytes,
                            const std::string& bytes) {
  const LogPlace place = PlaceOf(path);
  UniqueFd file = OpenLogFile(place);
  struct stat opened {};
  if (::fstat(file.Get(), &opened) != 0) RaiseInOutError(errno);
  if (static_cast<std::uint64_t>(opened.st_size) > maxBytes) {
    // POSIX renames by name only: within the one folder descriptor, and only
    // while the name still is the file that was opened and checked.
    struct stat named {};
    if (::fstatat(place.folder.Get(), place.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) RaiseInOutError(errno);
    if (named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) RaiseInOutError(ELOOP);
    if (::renameat(place.folder.Get(), place.name.c_str(), place.folder.Get(), FileSystemNative::ToNative(olderName).c_str()) != 0)
      RaiseInOutError(errno);
    if (!file.Close()) RaiseInOutError(errno);
    file = OpenLogFile(place);
  }
  AppendAndClose(file, bytes);
}

String CurrentUserName() {
  const passwd* entry = ::getpwuid(::geteuid());
  return entry && entry->pw_name ? Utf8ToWide(entry->pw_name) : String();
}

String DefaultLogFolder() {
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state) return Utf8ToWide(state) + L"/lumivar/";
  if (const char* home = std::getenv("HOME"); home && *home) return Utf8ToWide(home) + L"/.local/state/lumivar/";
  return String();
}
