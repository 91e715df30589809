// The logs the elevated tool appends to, against somebody who prepared their
// place beforehand: a log file that is a link or a hard link is refused and
// what it leads to stays untouched; a log past its size is renamed inside the
// folder where it really lies; and the operation log's folder, a link or open
// to others, is not used, and the note says where no log was written.
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "DiagnosticsLog.h"
#include "EngineFixture.h"
#include "Exceptions.h"
#include "FileSystemNative.h"
#include "LogFile.h"
#include "OperationLog.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

#ifdef _WIN32
constexpr int kIsLinkCode = ERROR_CANT_RESOLVE_FILENAME;
constexpr int kHasOtherNamesCode = ERROR_TOO_MANY_LINKS;
#else
constexpr int kIsLinkCode = ELOOP;
constexpr int kHasOtherNamesCode = EMLINK;
#endif

bool MakeHardLink(const String& link, const String& target) {
#ifdef _WIN32
  return ::CreateHardLinkW(link.c_str(), target.c_str(), nullptr) != FALSE;
#else
  return ::link(FileSystemNative::ToNative(target).c_str(), FileSystemNative::ToNative(link).c_str()) == 0;
#endif
}

// The error code an append raised; 0 when it did not raise.
int AppendError(const std::function<void()>& append) {
  try {
    append();
  } catch (const EInOutError& e) {
    return e.ErrorCode();
  }
  return 0;
}

// Runs in another current folder and returns to the old one at the end, so a
// rename that went by the current folder would show there.
class InFolder {
 public:
  explicit InFolder(const String& folder) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(ToFsPath(folder));
  }
  ~InFolder() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
  }

 private:
  std::filesystem::path old_;
};

// A log folder beside a folder outside it, with a precious file there.
struct LogPlace {
  TempDir t;
  String folder = t.Sub(L"logs");
  String outside = t.Sub(L"outside");
  String precious = t.Sub(L"outside\\precious.txt");
  String log = t.Sub(L"logs\\Lumivar.log");
  LogPlace() {
    MakeDirs(folder);
    WriteTextFile(precious, "precious");
  }
  String InFolder(const String& name) const { return folder + NativeSeparator() + name; }
};

}  // namespace

// ---------------------------------------------------------------- log files

TEST(LogFiles, ALinkedLogFileIsRefusedAndWhatItLeadsToIsUntouched) {
  const std::vector<std::pair<const char*, std::function<void(const String&)>>> appends = {
      {"diagnostics", [](const String& path) { AppendToLogFile(path, "written"); }},
      {"operation", [](const String& path) { AppendToRotatedLogFile(path, L"Lumivar.log.1", 10, "written"); }},
  };
  for (const auto& entry : appends) {
    SCOPED_TRACE(entry.first);
    const auto& append = entry.second;
    LogPlace p;
    ASSERT_TRUE(MakeFileLink(p.log, p.precious));
    EXPECT_EQ(AppendError([&] { append(p.log); }), kIsLinkCode);
    EXPECT_EQ(ReadTextFile(p.precious), "precious");
    RemoveLinkForCleanup(p.log);

    // A link to a file not there (any more): refused, and nothing is made at
    // its target. (Wine hides such a link from every listing, so it is made
    // to an existing file first.)
    const String absent = p.outside + NativeSeparator() + L"absent.txt";
    WriteTextFile(absent, "gone soon");
    ASSERT_TRUE(MakeFileLink(p.log, absent));
    ASSERT_TRUE(FileSystemNative::RemoveFileEntry(FileSystemNative::ToNative(absent)));
    EXPECT_NE(AppendError([&] { append(p.log); }), 0);
    EXPECT_FALSE(PathExists(absent));
    WriteTextFile(absent, "back, so the link can be found and removed");
    RemoveLinkForCleanup(p.log);
  }
}

TEST(LogFiles, AHardLinkedLogFileIsRefused) {
  const std::vector<std::pair<const char*, std::function<void(const String&)>>> appends = {
      {"diagnostics", [](const String& path) { AppendToLogFile(path, "written"); }},
      {"operation", [](const String& path) { AppendToRotatedLogFile(path, L"Lumivar.log.1", 1, "written"); }},
  };
  for (const auto& entry : appends) {
    SCOPED_TRACE(entry.first);
    const auto& append = entry.second;
    LogPlace p;
    ASSERT_TRUE(MakeHardLink(p.log, p.precious));
    EXPECT_EQ(AppendError([&] { append(p.log); }), kHasOtherNamesCode);
    EXPECT_EQ(ReadTextFile(p.precious), "precious");
    EXPECT_EQ(ReadTextFile(p.log), "precious");
    // Not renamed aside either, though past its size.
    EXPECT_FALSE(PathExists(p.InFolder(L"Lumivar.log.1")));
  }
}

TEST(LogFiles, ALogPastItsSizeIsRenamedInItsOwnFolderReplacingALinkThere) {
  LogPlace p;
  const String elsewhere = p.t.Sub(L"elsewhere");
  MakeDirs(elsewhere);
  WriteTextFile(p.log, "0123456789");
  // Below or at the size, lines are appended.
  AppendToRotatedLogFile(p.log, L"Lumivar.log.1", 10, "");
  EXPECT_EQ(ReadTextFile(p.log), "0123456789");
  EXPECT_FALSE(PathExists(p.InFolder(L"Lumivar.log.1")));

  // Past it, the file moves aside to the older name in its own folder, even
  // from another current folder and with a link lying at the older name.
  AppendToRotatedLogFile(p.log, L"Lumivar.log.1", 10, "a");
  ASSERT_TRUE(MakeFileLink(p.InFolder(L"Lumivar.log.1"), p.precious));
  {
    const InFolder cwd(elsewhere);
    AppendToRotatedLogFile(p.log, L"Lumivar.log.1", 10, "new");
  }
  EXPECT_EQ(ReadTextFile(p.log), "new");
  EXPECT_EQ(ReadTextFile(p.InFolder(L"Lumivar.log.1")), "0123456789a");
  EXPECT_EQ(TreeListing(p.folder), (std::vector<String>{L"Lumivar.log", L"Lumivar.log.1"}));
  EXPECT_EQ(ReadTextFile(p.precious), "precious");
  EXPECT_TRUE(TreeListing(elsewhere).empty());
}

// The diagnostics log beside the executable, made a link or a hard link: the
// failed assertion surfaces as the input/output error instead of the silent
// abort, and nothing is written where the link leads.
TEST(LogFiles, TheDiagnosticsLogBesideTheExecutableRefusesALinkOrAHardLink) {
  for (const bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "hard link" : "link");
    LogPlace p;
    const String log = p.InFolder(L"Debug_Log.Log");
    ASSERT_TRUE(hard ? MakeHardLink(log, p.precious) : MakeFileLink(log, p.precious));
    DiagnosticsLogTesting::SetLogDirectory(p.folder + NativeSeparator());
    const int code = AppendError([] { LogAssertionFailure(L"message", L"unit.pas", 1, nullptr); });
    DiagnosticsLogTesting::SetLogDirectory(String());
    EXPECT_EQ(code, hard ? kHasOtherNamesCode : kIsLinkCode);
    EXPECT_EQ(ReadTextFile(p.precious), "precious");
    if (!hard) RemoveLinkForCleanup(log);
  }
}

// ---------------------------------------------------------------- the operation log

TEST(OperationLogPlace, AMissingFolderIsMadeAndTheLogWritten) {
  LogPlace p;
  const String folder = p.t.Sub(L"made");
  const String path = folder + NativeSeparator() + L"Lumivar.log";
  OperationLog log(path, L"LumivarCli.exe 1.0", L"C:\\IDE\\");
  log.Write(L"line");
  EXPECT_FALSE(log.NotWritten());
  EXPECT_EQ(log.NotWrittenNote(), L"");
  EXPECT_NE(ReadTextFile(path).find(" | LumivarCli.exe 1.0 | C:\\IDE\\ | line\r\n"), std::string::npos);
#ifndef _WIN32
  struct stat st{};
  ASSERT_EQ(::lstat(FileSystemNative::ToNative(folder).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 022, 0u);
#endif
}

TEST(OperationLogPlace, ALinkedFolderIsNotUsedAndTheNoteSaysWhereNoLogWasWritten) {
  LogPlace p;
  const String link = p.t.Sub(L"linked");
  ASSERT_TRUE(MakeFolderLink(link, p.outside));
  const String path = link + NativeSeparator() + L"Lumivar.log";
  OperationLog log(path, L"Lumivar.exe 1.0", L"C:\\IDE\\");
  log.Write(L"line");
  EXPECT_TRUE(log.FolderRefused());
  EXPECT_EQ(log.NotWrittenNote(), L"未写入日志：" + path);
  EXPECT_EQ(TreeListing(p.outside), std::vector<String>{L"precious.txt"});
  RemoveLinkForCleanup(link);
}

#ifndef _WIN32
// What the folder check sees natively; on Windows the same decision is
// tested as data (ProtectedFolderTest).
TEST(OperationLogPlace, AFolderOthersMayWriteOrOwnedByAnotherUserIsNotUsed) {
  LogPlace p;
  const std::string native = FileSystemNative::ToNative(p.folder);
  ASSERT_EQ(::chmod(native.c_str(), 0777), 0);
  OperationLog open(p.log, L"x", L"y");
  open.Write(L"line");
  EXPECT_TRUE(open.FolderRefused());
  EXPECT_FALSE(PathExists(p.log));
  ASSERT_EQ(::chmod(native.c_str(), 0755), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(native.c_str(), 4242, 4242), 0);
    OperationLog foreign(p.log, L"x", L"y");
    foreign.Write(L"line");
    EXPECT_TRUE(foreign.FolderRefused());
    EXPECT_FALSE(PathExists(p.log));
  }
}
#endif

TEST(OperationLogPlace, ALinkedLogFileIsNotFollowedAndTheNoteSaysWhereNoLogWasWritten) {
  LogPlace p;
  const String path = p.t.Sub(L"made\\Lumivar.log");
  OperationLog log(path, L"Lumivar.exe 1.0", L"C:\\IDE\\");  // makes the folder
  ASSERT_FALSE(log.FolderRefused());
  ASSERT_TRUE(MakeFileLink(path, p.precious));
  log.Write(L"line");
  EXPECT_TRUE(log.NotWritten());
  EXPECT_EQ(log.NotWrittenNote(), L"未写入日志：" + path);
  EXPECT_EQ(ReadTextFile(p.precious), "precious");
  RemoveLinkForCleanup(path);
}

TEST(OperationLogPlace, AOneMegabyteLogRotatesOnlyInsideItsRealFolder) {
  LogPlace p;
  const String folder = p.t.Sub(L"made");
  const String path = folder + NativeSeparator() + L"Lumivar.log";
  OperationLog log(path, L"Lumivar.exe 1.0", L"C:\\IDE\\");  // makes the folder
  ASSERT_FALSE(log.FolderRefused());
  const std::string full(kMaxOperationLogBytes + 1, 'x');
  WriteTextFile(path, full);
  ASSERT_TRUE(MakeFileLink(folder + NativeSeparator() + L"Lumivar.log.1", p.precious));
  const String elsewhere = p.t.Sub(L"elsewhere");
  MakeDirs(elsewhere);
  {
    const InFolder cwd(elsewhere);
    log.Write(L"line");
  }
  EXPECT_FALSE(log.NotWritten());
  EXPECT_EQ(ReadTextFile(folder + NativeSeparator() + L"Lumivar.log.1"), full);
  const std::string fresh = ReadTextFile(path);
  EXPECT_LT(fresh.size(), 200u);
  EXPECT_NE(fresh.find(" | line\r\n"), std::string::npos);
  EXPECT_EQ(ReadTextFile(p.precious), "precious");
  EXPECT_EQ(TreeListing(p.t.Path()),
            (std::vector<String>{L"elsewhere\\", L"logs\\", L"made\\", L"made\\Lumivar.log", L"made\\Lumivar.log.1",
                                 L"outside\\", L"outside\\precious.txt"}));
}
