// Lumivar.exe itself, started as a separate process against the IDE
// registration of the current user: a start-up that stops shows its message,
// never the main window, and ends with exit code 0.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>

#include "DialogAnswerer.h"
#include "GuiFixture.h"
#include "SavedRegistration.h"
#include "TempDir.h"

using namespace gui;

namespace {

struct ProcessRun {
  std::vector<AnsweredWindow> windows;
  DWORD exitCode = STILL_ACTIVE;
};

ProcessRun RunLumivar() {
  const String exe = Utf8ToWide(LUMIVAR_EXE);
  String commandLine = L"\"" + exe + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  ProcessRun run;
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    ADD_FAILURE() << "cannot start Lumivar.exe: " << GetLastError();
    return run;
  }
  run.windows = AnswerUntilExit(pi.hProcess, pi.dwProcessId, IDOK, 30000, run.exitCode);
  if (run.exitCode == STILL_ACTIVE) {
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, 5000);
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return run;
}

TEST(LumivarProcess, StopsWithMessageAndExitCodeZero) {
  SavedRegistration saved;
  TempDir ide;  // an IDE folder without bin\bds.exe
  struct Case {
    const char* name;
    std::optional<String> productVersion, rootDir;
    String message;
  };
  const Case cases[] = {
      {"not registered", std::nullopt, std::nullopt, kNotInstalledText},
      {"RootDir without trailing backslash", L"21.0", ide.Path(), WrongVersionText(L"")},
      {"no bds.exe", L"21.0", ide.WithSeparator(), WrongVersionText(L"")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SavedRegistration::Write(L"ProductVersion", c.productVersion);
    SavedRegistration::Write(L"RootDir", c.rootDir);
    const ProcessRun run = RunLumivar();
    EXPECT_EQ(run.exitCode, 0u);
    // The user account control advice may come first where UAC is on; the
    // last message is the stopping one, in the toolkit's dialog.
    ASSERT_FALSE(run.windows.empty());
    EXPECT_EQ(run.windows.back().className, L"TMessageForm");
    EXPECT_EQ(run.windows.back().caption, L"Lumivar");
    EXPECT_EQ(run.windows.back().text, c.message);
    for (size_t i = 0; i + 1 < run.windows.size(); ++i) EXPECT_EQ(run.windows[i].text, kUacText);
  }
}

}  // namespace
