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

void AppendToLogFile(const String& path, const std::string& bytes) {
  // Linux has no share modes; other programs may read and write meanwhile.
  UniqueFd file(::open(WideToUtf8(path).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  if (!file) RaiseInOutError(errno);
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

std::uint64_t LogFileSize(const String& path) {
  struct stat st {};
  if (::stat(WideToUtf8(path).c_str(), &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

bool ReplaceLogFile(const String& path, const String& older) {
  return std::rename(WideToUtf8(path).c_str(), WideToUtf8(older).c_str()) == 0;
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
