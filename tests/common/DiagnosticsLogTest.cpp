// The diagnostics log: record layout to the byte, appending, the clock's
// midnight rule, encoding, the failing file steps, and the assertion macro
// end to end. The log folder and the clock are replaced through the test
// seams; everything else is the production path.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Assert.h"
#include "DiagnosticsLog.h"
#include "ProcessControl.h"
#include "Compat.h"
#include "Exceptions.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const String& path) {
  std::ifstream in(ToFsPath(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

LocalDateTime clockValue{};
LocalDateTime FixedClock() { return clockValue; }

// The bracketed stamp the log should show for t. On Linux the format is fixed;
// on Windows it follows the user's regional settings, so the expectation asks
// the same system services for the two parts and checks how they are joined.
std::string ExpectedStamp(const LocalDateTime& t, bool withTime) {
#ifdef _WIN32
  SYSTEMTIME st{};
  st.wYear = t.year, st.wMonth = t.month, st.wDay = t.day;
  st.wHour = t.hour, st.wMinute = t.minute, st.wSecond = t.second, st.wMilliseconds = t.millisecond;
  FILETIME ft;
  SystemTimeToFileTime(&st, &ft);
  FileTimeToSystemTime(&ft, &st);
  wchar_t date[128], time[128];
  EXPECT_GT(GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, 128), 0);
  EXPECT_GT(GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, time, 128), 0);
  String stamp = date;
  if (withTime) stamp += String(L" ") + time;
  char bytes[512];
  const int n = WideCharToMultiByte(CP_ACP, 0, stamp.c_str(), -1, bytes, sizeof(bytes), nullptr, nullptr);
  return "[" + std::string(bytes, static_cast<std::size_t>(n > 0 ? n - 1 : 0)) + "]";
#else
  std::string stamp = std::to_string(t.year) + "/" + std::to_string(t.month) + "/" + std::to_string(t.day);
  if (withTime) {
    char time[32];
    std::snprintf(time, sizeof(time), " %u:%02u:%02u", unsigned(t.hour), unsigned(t.minute), unsigned(t.second));
    stamp += time;
  }
  return "[" + stamp + "]";
#endif
}

class DiagnosticsLog : public ::testing::Test {
 protected:
  void SetUp() override {
    clockValue = LocalDateTime{2026, 3, 7, 9, 5, 4, 250};
    DiagnosticsLogTesting::SetClock(&FixedClock);
    UseFolder(dir_.WithSeparator());
  }
  void TearDown() override {
    DiagnosticsLogTesting::SetClock(nullptr);
    DiagnosticsLogTesting::SetLogDirectory(String());
  }
  void UseFolder(const String& folder) {
    folder_ = folder;
    DiagnosticsLogTesting::SetLogDirectory(folder);
  }
  String LogPath() const { return folder_ + L"Debug_Log.Log"; }

  // Calls the hook the way the assertion mechanism does; it must end in the
  // silent abort.
  static void Log(const String& message, const String& file, std::int32_t row, std::uintptr_t address) {
    EXPECT_THROW(LogAssertionFailure(message, file, row, reinterpret_cast<const void*>(address)), EAbort);
  }

  TempDir dir_;
  String folder_;
};

TEST_F(DiagnosticsLog, StartUpInstallsTheHook) { EXPECT_EQ(GetAssertionHook(), &LogAssertionFailure); }

TEST_F(DiagnosticsLog, RecordsAreAppendedByteForByte) {
  // An earlier run's record stays in front, untouched.
  const std::string earlier = "[2025/1/1 8:00:00]ErrorMsg=old\r\nErrorAddress=00401000\r\nFileName=a.pas\r\nRow=1\r\n\r\n";
  { std::ofstream(ToFsPath(LogPath()), std::ios::binary) << earlier; }

  struct Case {
    String message;
    String file;
    std::int32_t row;
    std::uintptr_t address;
    std::string expectedAfterStamp;
  };
  const Case cases[] = {
      {L"List index out of bounds", L"C:\\src\\Vcl.Controls.pas", 4711, 0x45A2F0,
       "ErrorMsg=List index out of bounds\r\nErrorAddress=0045A2F0\r\nFileName=C:\\src\\Vcl.Controls.pas\r\nRow=4711\r\n\r\n"},
      {L"", L"x.pas", 0, 0, "ErrorMsg=\r\nErrorAddress=00000000\r\nFileName=x.pas\r\nRow=0\r\n\r\n"},
      {L"negative", L"", -12, 0xFFFFFFFFu, "ErrorMsg=negative\r\nErrorAddress=FFFFFFFF\r\nFileName=\r\nRow=-12\r\n\r\n"},
      {L"edge", L"y.pas", INT32_MIN, 0xABCDEF, "ErrorMsg=edge\r\nErrorAddress=00ABCDEF\r\nFileName=y.pas\r\nRow=-2147483648\r\n\r\n"},
  };
  std::string expected = earlier;
  for (const auto& c : cases) {
    Log(c.message, c.file, c.row, c.address);
    expected += ExpectedStamp(clockValue, true) + c.expectedAfterStamp;
  }
  EXPECT_EQ(ReadBytes(LogPath()), expected);
}

TEST_F(DiagnosticsLog, FirstFailureCreatesTheFile) {
  ASSERT_FALSE(fs::exists(ToFsPath(LogPath())));
  Log(L"m", L"f", 1, 0x1000);
  EXPECT_EQ(ReadBytes(LogPath()),
            ExpectedStamp(clockValue, true) + "ErrorMsg=m\r\nErrorAddress=00001000\r\nFileName=f\r\nRow=1\r\n\r\n");
}

TEST_F(DiagnosticsLog, TimeIsLeftOutOnlyAtExactMidnight) {
  struct Case {
    LocalDateTime time;
    bool withTime;
  };
  const Case cases[] = {
      {{2026, 12, 31, 0, 0, 0, 0}, false},
      {{2026, 12, 31, 0, 0, 0, 1}, true},
      {{2026, 12, 31, 0, 0, 1, 0}, true},
      {{2026, 1, 2, 23, 59, 59, 999}, true},
      {{2026, 1, 2, 12, 0, 0, 0}, true},
  };
  std::string expected;
  for (const auto& c : cases) {
    clockValue = c.time;
    Log(L"t", L"f", 2, 0x10);
    expected += ExpectedStamp(c.time, c.withTime) + "ErrorMsg=t\r\nErrorAddress=00000010\r\nFileName=f\r\nRow=2\r\n\r\n";
  }
  EXPECT_EQ(ReadBytes(LogPath()), expected);
#ifndef _WIN32
  // The fixed Linux formats, spelled out once.
  EXPECT_EQ(expected.substr(0, 13), "[2026/12/31]E");
  EXPECT_NE(expected.find("[2026/1/2 23:59:59]"), std::string::npos);
  EXPECT_NE(expected.find("[2026/12/31 0:00:00]"), std::string::npos);
#endif
}

#ifdef _WIN32
// Characters the ANSI code page lacks become its default character; the rest
// of the record is written as usual.
TEST_F(DiagnosticsLog, UnmappableCharactersBecomeTheDefaultCharacter) {
  CPINFO info{};
  ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
  const std::string defaultChar(reinterpret_cast<const char*>(info.DefaultChar),
                                info.DefaultChar[1] ? 2 : 1);
  // U+0E01 (Thai) is in neither 1252 nor 936; U+0100 has only a best-fit
  // look-alike ("A") in 1252.
  String message = L"a\u0E01b";
  std::string expectedMessage = "a" + defaultChar + "b";
  const UINT acp = GetACP();
  if (acp == 1252) {
    message += L"\u0100\u00E9";
    expectedMessage += defaultChar + "\xE9";
  } else if (acp == 936) {
    message += L"\u4E2D";
    expectedMessage += "\xD6\xD0";
  } else {
    GTEST_SKIP() << "ANSI code page " << acp << " is not one this test knows";
  }
  Log(message, L"f.pas", 3, 0x20);
  EXPECT_EQ(ReadBytes(LogPath()), ExpectedStamp(clockValue, true) + "ErrorMsg=" + expectedMessage +
                                      "\r\nErrorAddress=00000020\r\nFileName=f.pas\r\nRow=3\r\n\r\n");
}
#else
TEST_F(DiagnosticsLog, TextIsWrittenAsUtf8) {
  Log(L"\u4E2D\u6587", L"\u00E4.pas", 3, 0x20);
  EXPECT_EQ(ReadBytes(LogPath()), ExpectedStamp(clockValue, true) +
                                      "ErrorMsg=\xE4\xB8\xAD\xE6\x96\x87\r\nErrorAddress=00000020\r\nFileName=\xC3\xA4.pas\r\nRow=3\r\n\r\n");
}
#endif

// A log file that cannot be written surfaces as EInOutError with the failing
// step's code, instead of the silent abort, and leaves no file behind. (As
// root a read-only folder would not stop the write, so the cases use a folder
// that does not exist and a folder standing where the file should be.)
TEST_F(DiagnosticsLog, UnwritableLogRaisesInOutError) {
#ifdef _WIN32
  const int kMissingFolder = ERROR_PATH_NOT_FOUND;
  const int kFolderInTheWay = ERROR_ACCESS_DENIED;
#else
  const int kMissingFolder = ENOENT;
  const int kFolderInTheWay = EISDIR;
#endif
  struct Case {
    const char* what;
    String folder;
    int code;
  };
  fs::create_directory(ToFsPath(dir_.Sub(L"taken")));
  fs::create_directory(ToFsPath(dir_.Sub(L"taken\\Debug_Log.Log")));
  const Case cases[] = {
      {"missing folder", dir_.Sub(L"missing\\deeper") + NativeSeparator(), kMissingFolder},
      {"folder in the way", dir_.Sub(L"taken") + NativeSeparator(), kFolderInTheWay},
  };
  for (const auto& c : cases) {
    UseFolder(c.folder);
    try {
      LogAssertionFailure(L"m", L"f", 1, nullptr);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.ErrorCode(), c.code) << c.what;
    }
    EXPECT_FALSE(fs::is_regular_file(ToFsPath(LogPath()))) << c.what;
  }
  EXPECT_FALSE(fs::exists(ToFsPath(dir_.Sub(L"missing"))));
}

// The full path of the log may have 259 characters; one more is an invalid
// file name (code 3) and nothing is created.
TEST_F(DiagnosticsLog, LogPathLongerThan259CharactersIsRefused) {
  const std::size_t fileNameLength = String(L"Debug_Log.Log").size();
  for (const std::size_t total : {std::size_t{259}, std::size_t{260}}) {
    const std::size_t base = dir_.WithSeparator().size();
    const std::size_t filler = total - fileNameLength - base - 1;  // one for the folder's delimiter
    ASSERT_LT(filler, 240u);
    const String folder = dir_.Sub(String(filler - 3, L'x') + std::to_wstring(total)) + NativeSeparator();
    ASSERT_EQ(folder.size() + fileNameLength, total);
    ASSERT_TRUE(fs::create_directory(ToFsPath(folder)));
    UseFolder(folder);
    if (total <= 259) {
      Log(L"long", L"f", 5, 0x30);
      EXPECT_TRUE(fs::is_regular_file(ToFsPath(LogPath())));
    } else {
      try {
        LogAssertionFailure(L"long", L"f", 5, nullptr);
        ADD_FAILURE() << "no error for " << total << " characters";
      } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode(), 3);
      }
      EXPECT_FALSE(fs::exists(ToFsPath(LogPath())));
    }
  }
}

// An assertion that fails somewhere in the process ends in the log, with the
// line and file of the assertion and an address inside the asserting routine.
bool passedTheAssertion = false;
int assertionLine = 0;

LUMIVAR_NOINLINE void AssertingRoutine(bool condition) {
  passedTheAssertion = false;
  assertionLine = __LINE__ + 1;
  LUMIVAR_ASSERT(condition, L"count must be positive");
  passedTheAssertion = true;
}

TEST_F(DiagnosticsLog, FailedAssertionIsLoggedThenAborts) {
  AssertingRoutine(true);
  EXPECT_TRUE(passedTheAssertion);
  EXPECT_FALSE(fs::exists(ToFsPath(LogPath())));

  EXPECT_THROW(AssertingRoutine(false), EAbort);
  EXPECT_FALSE(passedTheAssertion);

  const std::string log = ReadBytes(LogPath());
  const std::string head = ExpectedStamp(clockValue, true) + "ErrorMsg=count must be positive\r\nErrorAddress=";
  ASSERT_EQ(log.compare(0, head.size(), head), 0) << log;
  const std::size_t addressEnd = log.find("\r\n", head.size());
  ASSERT_NE(addressEnd, std::string::npos);
  const std::string hex = log.substr(head.size(), addressEnd - head.size());
  ASSERT_GE(hex.size(), 8u);
  EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << hex;
  EXPECT_EQ(log.substr(addressEnd), "\r\nFileName=" + std::string(__FILE__) + "\r\nRow=" +
                                        std::to_string(assertionLine) + "\r\n\r\n");
  // The address lies just after the call in AssertingRoutine, not in the
  // assertion machinery or the test.
  const auto address = std::stoull(hex, nullptr, 16);
  const auto routine = reinterpret_cast<std::uintptr_t>(&AssertingRoutine);
  EXPECT_GT(address, routine);
  EXPECT_LT(address, routine + 512) << std::hex << "routine at " << routine;
}

TEST(Assertion, WithoutHookRaisesAssertionFailed) {
  const AssertionHook previous = SetAssertionHook(nullptr);
  int line = 0;
  try {
    line = __LINE__ + 1;
    LUMIVAR_ASSERT(1 + 1 == 3, L"sum");
    ADD_FAILURE() << "the assertion passed";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), L"sum (" + Utf8ToWide(__FILE__) + L", line " + std::to_wstring(line) + L")");
  }
  SetAssertionHook(previous);
  EXPECT_EQ(GetAssertionHook(), &LogAssertionFailure);
}

}  // namespace
