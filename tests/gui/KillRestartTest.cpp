// The real Lumivar.exe killed part-way through a large switch and a large
// restore, then started again: the start takes the operation back before the
// window opens, says so in one dialog, and the IDE is exactly as it was before
// the operation. Under Wine only (it writes the IDE's registration and locale
// values of the test prefix).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "DialogAnswerer.h"
#include "EngineCalls.h"
#include "GuiFixture.h"
#include "LocalizationEngine.h"
#include "MessageTable.h"
#include "RegistrySnapshot.h"
#include "SavedRegistration.h"
#include "TempDir.h"

using namespace gui;
namespace fs = std::filesystem;

namespace {

bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void WriteFile(const fs::path& path, std::size_t size, char fill) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  const std::string block(64 * 1024, fill);
  for (std::size_t done = 0; done < size; done += block.size())
    out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - done)));
}

// A tool folder with Lumivar.exe, LumivarCli.exe and a large pack, and an
// English IDE.
struct Installation {
  TempDir temp;
  fs::path tool, ide;

  // resources .chs files in the pack, templates files in ObjRepos\en.
  explicit Installation(int resources = 1000, int templates = 200)
      : tool(fs::path(temp.Path()) / L"tool"), ide(fs::path(temp.Path()) / L"ide") {
    fs::create_directories(tool);
    fs::copy_file(fs::path(Utf8ToWide(LUMIVAR_EXE)), tool / L"Lumivar.exe");
    fs::copy_file(fs::path(Utf8ToWide(LUMIVAR_CLI)), tool / L"LumivarCli.exe");
    // Large files make the switch's copies take a while, many the restore's.
    for (int i = 0; i < resources; ++i)
      WriteFile(tool / L"bin" / (L"res" + std::to_wstring(i) + L".chs"), i < 300 ? 256 * 1024 : 4096, 'c');
    for (const wchar_t* piece : {L"Welcomepage\\chs", L"Welcomepage\\xml\\chs", L"Welcomepage\\xsl\\chs"})
      for (int i = 0; i < 100; ++i) WriteFile(tool / piece / (L"page" + std::to_wstring(i) + L".html"), 4096, 'p');
    WriteFile(tool / L"Welcomepage\\css\\bdshome.css", 3000, 'b');
    WriteFile(tool / L"Welcomepage\\css\\yapp.css", 3000, 'y');
    fs::create_directories(ide / L"bin");
    fs::copy_file(fs::path(Utf8ToWide(LUMIVAR_SANDBOX_BDS)), ide / L"bin\\bds.exe");
    for (int i = 0; i < templates; ++i)
      WriteFile(ide / L"ObjRepos\\en" / (L"item" + std::to_wstring(i) + L".dat"), templates > 200 ? 4096 : 64 * 1024, 'e');
    WriteFile(ide / L"Welcomepage\\css\\bdshome.css", 2000, 'B');
    WriteFile(ide / L"Welcomepage\\css\\yapp.css", 2000, 'Y');
  }
  InstallContext Context() const { return {tool.wstring() + L"\\", ide.wstring() + L"\\", false}; }
  bool Unfinished() const { return fs::exists(ide / L"Lumivar.state\\journal.txt"); }
};

// The IDE's files with their sizes and first bytes, and its registry keys.
std::vector<String> StateOf(const Installation& in) {
  std::vector<String> out;
  for (const auto& e : fs::recursive_directory_iterator(in.ide)) {
    String line = fs::relative(e.path(), in.ide).wstring();
    if (e.is_regular_file()) {
      std::ifstream f(e.path(), std::ios::binary);
      char first = 0;
      f.get(first);
      line += L" " + std::to_wstring(e.file_size()) + L" " + String(1, static_cast<wchar_t>(first));
    }
    out.push_back(line);
  }
  std::sort(out.begin(), out.end());
  AppendSnapshotFields(TakeRegistrySnapshot(L"\\Software\\Embarcadero", true), out);
  return out;
}

struct Started {
  PROCESS_INFORMATION pi{};
  std::vector<HWND> answered;
  std::vector<AnsweredWindow> dialogs;

  // A console program's output and errors go to the file output.
  explicit Started(const fs::path& exe, const String& arguments = String(), const fs::path& output = fs::path()) {
    String commandLine = L"\"" + exe.wstring() + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    HANDLE file = INVALID_HANDLE_VALUE;
    if (!output.empty()) {
      SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
      file = CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
      si.dwFlags = STARTF_USESTDHANDLES;
      si.hStdOutput = si.hStdError = file;
    }
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, file != INVALID_HANDLE_VALUE,
                        CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
      ADD_FAILURE() << "cannot start " << exe.string() << ": " << GetLastError();
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  bool Running() const { return WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT; }
  // The exit code once the process has ended within the time; -1 otherwise.
  int ExitCode(int timeoutMs) {
    if (WaitForSingleObject(pi.hProcess, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    return static_cast<int>(code);
  }
  ~Started() {
    if (!pi.hProcess) return;
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, 5000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  // Answers dialogs until the main window is there; null when it is not in time.
  HWND MainWindow(int timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
    while (GetTickCount64() < deadline) {
      for (auto& d : AnswerMessageWindows(pi.dwProcessId, IDOK, answered)) dialogs.push_back(std::move(d));
      for (HWND w : TopLevelWindowsOf(pi.dwProcessId))
        if (WindowTextOf(w) == kCaption && IsWindowEnabled(w)) return w;
      Sleep(50);
    }
    return nullptr;
  }
  void Click(HWND window, const String& caption) {
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (WindowTextOf(c) == caption) {
        PostMessageW(c, BM_CLICK, 0, 0);
        return;
      }
    ADD_FAILURE() << "no button " << WideToUtf8(caption);
  }
  void Kill() {
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, 10000);
  }
  bool Close(HWND window, int timeoutMs) {
    PostMessageW(window, WM_CLOSE, 0, 0);
    return WaitForSingleObject(pi.hProcess, static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0;
  }
};

// Waits until done() holds or the time is up.
template <typename Done>
bool WaitFor(Done done, int timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
  while (GetTickCount64() < deadline) {
    if (done()) return true;
    Sleep(10);
  }
  return done();
}

std::size_t ChsFilesIn(const fs::path& bin) {
  std::size_t n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(bin, ec))
    if (e.path().extension() == L".chs") ++n;
  return n;
}

class NullHost : public IEngineHost {
 public:
  void SetProgressPosition(int) override {}
  void ProcessMessages() override {}
};

}  // namespace

TEST(LumivarProcess, KilledPartWayAndStartedAgainTakesTheOperationBack) {
  if (!UnderWine()) GTEST_SKIP() << "writes the current user's IDE registration";
  SavedRegistration saved;
  struct Case {
    const wchar_t* button;
    bool switched;  // the IDE is Chinese before the operation
  };
  for (const Case& c : {Case{L"切换中文版", false}, Case{L"还原英文版", true}}) {
    SCOPED_TRACE(WideToUtf8(c.button));
    Installation in;
    SavedRegistration::Write(L"ProductVersion", String(L"21.0"));
    SavedRegistration::Write(L"RootDir", in.ide.wstring() + L"\\");
    HKEY locales = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Embarcadero\\Locales", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    &locales, nullptr);
    const wchar_t en[] = L"EN";
    RegSetValueExW(locales, L"KillTest", 0, REG_SZ, reinterpret_cast<const BYTE*>(en), sizeof(en));
    RegCloseKey(locales);
    if (c.switched) {
      NullHost host;
      SwitchToChinese(in.Context(), host);
    }
    const auto before = StateOf(in);

    {
      Started first(in.tool / L"Lumivar.exe");
      HWND window = first.MainWindow(30000);
      ASSERT_NE(window, nullptr);
      first.Click(window, c.button);
      // Killed once the operation is well under way: its journal is there,
      // and resource files are being copied (switch) or the marker is gone
      // and resource files are being removed (restore).
      const bool underWay = WaitFor(
          [&] {
            if (!in.Unfinished()) return false;
            if (c.switched) return !fs::exists(in.ide / L"bin\\EN_bak");
            return ChsFilesIn(in.ide / L"bin") > 50;
          },
          60000);
      first.Kill();
      ASSERT_TRUE(underWay);
    }
    ASSERT_TRUE(in.Unfinished());
    EXPECT_NE(StateOf(in), before);

    Started again(in.tool / L"Lumivar.exe");
    HWND window = again.MainWindow(60000);
    ASSERT_NE(window, nullptr);
    const String name = c.switched ? L"还原英文版" : L"切换中文版";
    // The tool's own dialogs (a system box with the UAC advice may come first).
    std::vector<String> texts;
    for (const auto& d : again.dialogs)
      if (d.className == L"TMessageForm") texts.push_back(d.text);
    EXPECT_EQ(texts, std::vector<String>{FormatMessageText(TextId::UnfinishedUndone, {name})});
    EXPECT_TRUE(again.Close(window, 10000));
    EXPECT_FALSE(in.Unfinished());
    EXPECT_EQ(StateOf(in), before);
  }
  HKEY locales = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Embarcadero\\Locales", 0, KEY_ALL_ACCESS, &locales) == ERROR_SUCCESS) {
    RegDeleteValueW(locales, L"KillTest");
    RegCloseKey(locales);
  }
}

// One operation at a time, with real processes: while a companion switch of a
// large pack runs, a second companion's restore and a window started on the
// same IDE take nothing back and change nothing; they say that another
// operation is running, and the switch finishes whole.
TEST(LumivarProcess, SecondProcessDuringASwitchLeavesItAlone) {
  if (!UnderWine()) GTEST_SKIP() << "writes the current user's IDE registration";
  SavedRegistration saved;
  // Many small templates make the switch long (it copies ObjRepos\en after
  // the pack's resource files), while the others' look at the pack stays short.
  Installation in(100, 5000);
  SavedRegistration::Write(L"ProductVersion", String(L"21.0"));
  SavedRegistration::Write(L"RootDir", in.ide.wstring() + L"\\");
  const String busy = FormatMessageText(TextId::OperationBusy, {in.ide.wstring() + L"\\"});

  const fs::path firstOut = in.temp.Path() + L"\\first.txt", secondOut = in.temp.Path() + L"\\second.txt";
  const auto text = [](const fs::path& file) {
    std::ifstream f(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  Started first(in.tool / L"LumivarCli.exe", L"switch", firstOut);
  ASSERT_TRUE(WaitFor([&] { return in.Unfinished() && ChsFilesIn(in.ide / L"bin") > 20; }, 120000)) << text(firstOut);
  {
    Started second(in.tool / L"LumivarCli.exe", L"restore", secondOut);
    EXPECT_EQ(second.ExitCode(60000), 8) << text(secondOut);
  }
  ASSERT_TRUE(first.Running()) << "the switch ended before the second process was done: make the pack larger";
  {
    Started window(in.tool / L"Lumivar.exe");
    HWND main = window.MainWindow(60000);
    ASSERT_NE(main, nullptr);
    std::vector<String> texts;
    for (const auto& d : window.dialogs)
      if (d.className == L"TMessageForm") texts.push_back(d.text);
    EXPECT_EQ(texts, std::vector<String>{busy});
    EXPECT_TRUE(window.Close(main, 10000));
  }
  EXPECT_TRUE(first.Running()) << "the switch ended before the window had started: make the pack larger";
  EXPECT_EQ(first.ExitCode(300000), 0) << text(firstOut);
  EXPECT_FALSE(in.Unfinished());
  EXPECT_TRUE(fs::is_directory(in.ide / L"bin\\EN_bak"));
  EXPECT_EQ(ChsFilesIn(in.ide / L"bin"), 100u);
  EXPECT_TRUE(fs::exists(in.ide / L"ObjRepos\\chs\\item4999.dat"));
}
