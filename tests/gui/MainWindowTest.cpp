// The main window built from the real TMAINFORM resource, in this process,
// with the system around it scripted: start-up checks, the window as the user
// sees it, the two commands, the status bar and its progress bar.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ChildProcess.h"
#include "DiagnosticsLog.h"
#include "EngineFixture.h"
#include "ProcessControl.h"
#include "GuiFixture.h"
#include "MainForm.h"
#include "MessageTable.h"
#include "OperationErrors.h"
#include "ScriptedSystem.h"
#include "TempDir.h"

using namespace gui;

namespace {

SystemCall Box(const String& text, const String& title, UINT flags) { return {L"box", text, title, flags}; }
SystemCall Dialog(const String& text) { return {L"dialog", text}; }
SystemCall End() { return {L"end", L"0"}; }
const String kRoot = L"C:\\Studio\\15.0\\";
// Process queries and kills carry the IDE root that scopes them ("" for by name).
SystemCall Kill(const String& name, const String& root = kRoot) { return {L"kill", name, root}; }
SystemCall Running(const String& name, const String& root = kRoot) { return {L"running", name, root}; }
SystemCall Setting() { return {L"setting", L"Software\\Embarcadero\\BDS\\15.0\\", L"ProductVersion"}; }
SystemCall Version(const String& path) { return {L"version", path}; }
SystemCall Report(const String& text) { return {L"report", text}; }
SystemCall Recover() { return {L"recover", String(), String(), 0}; }

// What the start-up's recovery of an unfinished operation may report.
const String kUndoneText = L"上次的切换中文版没有完成（程序被结束或电脑断电），已撤销它所做的全部更改，IDE 已恢复到操作之前的状态。";
const String kNotUndoneText = L"上次的还原英文版没有完成，它所做的更改未能全部撤销，在此之前不能切换或还原。";

const String kBds = kRoot + L"bin\\bds.exe";

class MainWindowTest : public ScriptedWindowTest {
 protected:
  void SetUp() override {
    ScriptedWindowTest::SetUp();
    sys.rootDir = kRoot;
    sys.versions[kBds] = kIdeVersion;
  }

  // Builds the window as the program does; its creation runs the start-up checks.
  TMainForm* Open() {
    Application->CreateForm(form, L"TMAINFORM", sys);
    Pump(100);
    return form;
  }
};

// ---------------------------------------------------------------- start-up checks

struct StartCase {
  const char* name;
  void (*script)(ScriptedSystem&);
  std::vector<SystemCall> expected;  // every call, in order
  bool windowReady;                  // caption and idle text set, context filled
};

// The calls of a start-up that passes every check, after the process question.
std::vector<SystemCall> Then(std::vector<SystemCall> head, std::vector<SystemCall> tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}
const std::vector<SystemCall> kRegistrationOk = {Setting(), Version(kBds)};
const std::vector<SystemCall> kNoIde = {Running(L"bds.exe"), Running(L"delphi32.exe")};

const StartCase kStartCases[] = {
    {"NotAdministratorSeesOnlyT1",
     [](ScriptedSystem& s) {
       s.admin = false;
       s.uac = true;
       s.running = {L"bds.exe"};
     },
     {Box(kAdminText, L"提示", 0x10), End()},
     false},
    {"UacOnAdvisesThenOpens", [](ScriptedSystem& s) { s.uac = true; },
     Then(Then({Box(kUacText, L"提示", 0x40)}, kNoIde), kRegistrationOk), true},
    {"QuietStartOpens", [](ScriptedSystem&) {}, Then(kNoIde, kRegistrationOk), true},
    {"IdeRunningCancelStops",
     [](ScriptedSystem& s) {
       s.running = {L"bds.exe"};
       s.answers = {IDCANCEL};
     },
     {Running(L"bds.exe"), Box(kIdeRunningText, L"警告", 0x233), End()},
     false},
    {"Delphi32AloneAsksTooAndCancelStops",
     [](ScriptedSystem& s) {
       s.running = {L"delphi32.exe"};
       s.answers = {IDCANCEL};
     },
     Then(kNoIde, {Box(kIdeRunningText, L"警告", 0x233), End()}),
     false},
    {"IdeRunningNoLeavesProcesses",
     [](ScriptedSystem& s) {
       s.running = {L"bds.exe", L"DCC32.exe"};
       s.answers = {IDNO};
     },
     Then({Running(L"bds.exe"), Box(kIdeRunningText, L"警告", 0x233)}, kRegistrationOk), true},
    {"IdeRunningYesEndsCompilersAndIdeOn64Bit",
     [](ScriptedSystem& s) {
       s.win64 = true;
       s.running = {L"bds.exe"};
       s.answers = {IDYES};
     },
     Then({Running(L"bds.exe"), Box(kIdeRunningText, L"警告", 0x233), Kill(L"DCC32.exe"), Kill(L"DCC64.exe"),
           Kill(L"bds.exe"), Kill(L"delphi32.exe")},
          kRegistrationOk),
     true},
    {"IdeRunningYesLeaves64BitCompilerOn32Bit",
     [](ScriptedSystem& s) {
       s.running = {L"bds.exe"};
       s.answers = {IDYES};
     },
     Then({Running(L"bds.exe"), Box(kIdeRunningText, L"警告", 0x233), Kill(L"DCC32.exe"), Kill(L"bds.exe"),
           Kill(L"delphi32.exe")},
          kRegistrationOk),
     true},
    {"OtherInstallationsIdeIsNotAsked",
     [](ScriptedSystem& s) { s.runningElsewhere = {L"bds.exe", L"delphi32.exe", L"DCC32.exe"}; },
     Then(kNoIde, kRegistrationOk), true},
    {"YesEndsOnlyThisIdesProcesses",
     [](ScriptedSystem& s) {
       s.running = {L"bds.exe"};
       s.runningElsewhere = {L"bds.exe", L"DCC32.exe"};
       s.answers = {IDYES};
     },
     Then({Running(L"bds.exe"), Box(kIdeRunningText, L"警告", 0x233), Kill(L"DCC32.exe"), Kill(L"bds.exe"),
           Kill(L"delphi32.exe")},
          kRegistrationOk),
     true},
    // Without a root no process is this IDE's: another installation's
    // processes are neither asked about nor ended.
    {"UnreadableRootAsksNothing",
     [](ScriptedSystem& s) {
       s.rootDir.clear();
       s.runningElsewhere = {L"delphi32.exe"};
       s.answers = {IDYES};
     },
     {Setting(), Dialog(kNotInstalledText), End()},
     false},
    {"MissingProductVersion", [](ScriptedSystem& s) { s.productVersion.clear(); },
     Then(kNoIde, {Setting(), Dialog(kNotInstalledText), End()}), false},
    {"MissingRootDir", [](ScriptedSystem& s) { s.rootDir.clear(); }, {Setting(), Dialog(kNotInstalledText), End()}, false},
    {"RootDirWithoutBackslashGetsOne", [](ScriptedSystem& s) { s.rootDir = L"C:\\Studio\\15.0"; },
     Then(kNoIde, kRegistrationOk), true},
    {"OtherIdeBuild", [](ScriptedSystem& s) { s.versions[kBds] = L"21.0.17707.5021"; },
     Then(kNoIde, {Setting(), Version(kBds), Dialog(WrongVersionText(L"21.0.17707.5021")), End()}), false},
    {"VersionIsComparedUntrimmed", [](ScriptedSystem& s) { s.versions[kBds] = L"21.0.17707.5020 "; },
     Then(kNoIde, {Setting(), Version(kBds), Dialog(WrongVersionText(L"21.0.17707.5020 ")), End()}), false},
    // The root read for the process question fails quietly (no question is
    // asked); the registration step then reports the same failure.
    {"FailingStepIsReportedAndEnds",
     [](ScriptedSystem& s) { s.rootDirThrows = [] { throw ERegistryException(L"Invalid data type for 'RootDir'"); }; },
     {Setting(), Report(L"Invalid data type for 'RootDir'"), End()},
     false},
    {"UnfinishedOperationTakenBackBeforeTheWindowShows",
     [](ScriptedSystem& s) { s.recoveries = {{RecoveryResult::Undone, kUndoneText}}; },
     Then(Then(kNoIde, kRegistrationOk), {Recover(), Dialog(kUndoneText)}), true},
    {"UnfinishedOperationNotTakenBackSaysSoAndOpens",
     [](ScriptedSystem& s) { s.recoveries = {{RecoveryResult::NotUndone, kNotUndoneText}}; },
     Then(Then(kNoIde, kRegistrationOk), {Recover(), Dialog(kNotUndoneText)}), true},
    {"FinishedCleanUpShowsNothing",
     [](ScriptedSystem& s) { s.recoveries = {{RecoveryResult::Finished, String()}}; },
     Then(Then(kNoIde, kRegistrationOk), {Recover()}), true},
};

class StartupTest : public MainWindowTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartupTest, ChecksInOrder) {
  const StartCase& c = GetParam();
  c.script(sys);
  Open();
  EXPECT_EQ(sys.calls, c.expected);
  EXPECT_EQ(sys.Ended(), !c.windowReady);
  // The recovery runs once the start-up checks have passed, never before.
  EXPECT_EQ(sys.recoveryCalls, c.windowReady ? 1 : 0);
  if (c.windowReady) {
    EXPECT_EQ(WindowText(form->Handle()), kCaption);
    EXPECT_EQ(form->StatusBar1->Panel(0).Text, kIdleText);
    EXPECT_EQ(form->Context().IdeRootDir, kRoot);
    EXPECT_EQ(form->Context().ToolDir, sys.modulePath);
    EXPECT_EQ(form->Context().Win64Flag, sys.win64);
  } else {
    // Nothing after the stopping step: no caption and no idle text.
    EXPECT_NE(WindowText(form->Handle()), kCaption);
    EXPECT_NE(form->StatusBar1->Panel(0).Text, kIdleText);
    EXPECT_TRUE(form->Context().ToolDir.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StartupTest, ::testing::ValuesIn(kStartCases),
                         [](const auto& param) { return std::string(param.param.name); });

// IDE and compiler processes that really run: copies of the sleeper inside
// the registered IDE root and, under the same names, inside another
// installation. The question concerns only the first; Yes ends only them.
struct ProcessCase {
  const char* name;
  bool thisIdeRuns;  // copies inside the registered root run too
  int answer;
  bool asked;
  bool thisIdeEnds;
  bool windowReady;
};

class RunningIdeTest : public MainWindowTest, public ::testing::WithParamInterface<ProcessCase> {};

// Only processes whose program lies in this test's temp folder can be ended,
// so the case is safe on any machine.
TEST_P(RunningIdeTest, RealProcesses) {
  const ProcessCase& c = GetParam();
  TempDir dir;
  const String root = dir.Sub(L"Studio") + L"\\", other = dir.Sub(L"Other") + L"\\";
  std::filesystem::create_directories(std::filesystem::path(root + L"bin"));
  std::filesystem::create_directories(std::filesystem::path(other + L"bin"));
  std::vector<std::unique_ptr<ChildProcess>> ours, theirs;
  const auto start = [](const String& path, std::vector<std::unique_ptr<ChildProcess>>& into) {
    CopyExecutable(Utf8ToWide(LUMIVAR_SLEEPER), path);
    into.push_back(std::make_unique<ChildProcess>(path));
  };
  if (c.thisIdeRuns)
    for (const wchar_t* name : {L"bds.exe", L"DCC32.exe", L"delphi32.exe"}) start(root + L"bin\\" + name, ours);
  for (const wchar_t* name : {L"bds.exe", L"DCC32.exe", L"delphi32.exe"}) start(other + L"bin\\" + name, theirs);
  for (int i = 0; i < 100 && !TCommonFunctions::IsProcessRunningIn(L"delphi32.exe", other); ++i) Sleep(50);
  ASSERT_TRUE(TCommonFunctions::IsProcessRunningIn(L"bds.exe", other));
  if (c.thisIdeRuns) {
    for (int i = 0; i < 100 && !TCommonFunctions::IsProcessRunningIn(L"delphi32.exe", root); ++i) Sleep(50);
    ASSERT_TRUE(TCommonFunctions::IsProcessRunningIn(L"bds.exe", root));
  }

  sys.rootDir = root;
  sys.versions[root + L"bin\\bds.exe"] = kIdeVersion;
  sys.realProcesses = true;
  sys.answers = {c.answer};
  Open();
  ASSERT_EQ(sys.Calls(L"box").size(), c.asked ? 1u : 0u);
  if (c.asked) {
    EXPECT_EQ(sys.Calls(L"box")[0], Box(kIdeRunningText, L"警告", 0x233));
  }
  EXPECT_EQ(sys.Ended(), !c.windowReady);
  for (auto& child : ours) {
    const auto status = child->WaitForExit(c.thisIdeEnds ? 10000 : 300);
    EXPECT_EQ(status.has_value(), c.thisIdeEnds);
    if (status) {
      EXPECT_TRUE(EndedByKill(*status));
    }
  }
  for (auto& child : theirs) EXPECT_FALSE(child->WaitForExit(300).has_value()) << "another installation's process ended";
}

INSTANTIATE_TEST_SUITE_P(Answers, RunningIdeTest,
                         ::testing::Values(ProcessCase{"Yes", true, IDYES, true, true, true},
                                           ProcessCase{"No", true, IDNO, true, false, true},
                                           ProcessCase{"Cancel", true, IDCANCEL, true, false, false},
                                           ProcessCase{"OnlyAnotherInstallationRuns", false, IDYES, false, false, true}),
                         [](const auto& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------- the window as shown

std::vector<String> SourceLinesOfInformationText() {
  std::ifstream in(std::filesystem::path(Utf8ToWide(LUMIVAR_RESOURCES_DIR "/VezOdor.txt")), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const String text = Utf8ToWide(bytes.str());
  std::vector<String> lines;
  size_t start = 0;
  for (size_t pos; (pos = text.find(L"\r\n", start)) != String::npos; start = pos + 2)
    lines.push_back(text.substr(start, pos - start));
  return lines;
}

TEST_F(MainWindowTest, WindowAsShown) {
  Open();
  ASSERT_FALSE(sys.Ended());
  HWND w = form->Handle();
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_EQ(WindowText(w), kCaption);

  RECT client{};
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, 352);
  EXPECT_EQ(client.bottom, 305);
  // Centred on the screen.
  RECT frame{};
  GetWindowRect(w, &frame);
  EXPECT_NEAR((frame.left + frame.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((frame.top + frame.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
  // Close button only.
  const LONG style = GetWindowLongW(w, GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));

  struct Expected {
    TControl* control;
    TControl* parent;
    RECT rect;  // left, top, right, bottom in the parent's client area
    const wchar_t* text;
    bool enabled;
    int checked;  // -1: not a check box
  };
  const Expected controls[] = {
      {form->btn_chs, form, {248, 160, 339, 217}, L"切换中文版", true, -1},
      {form->btn_en, form, {248, 223, 339, 280}, L"还原英文版", true, -1},
      {form->StatusBar1, form, {0, 286, 352, 305}, nullptr, true, -1},
      {form->GroupBox1, form, {249, 8, 339, 154}, L"选项", true, -1},
      {form->cbx_ide, form->GroupBox1, {7, 23, 76, 40}, L" IDE", true, 1},
      {form->cbx_dotnet, form->GroupBox1, {7, 54, 76, 71}, L" .net", false, 0},
      {form->cbx_welcome, form->GroupBox1, {7, 85, 87, 102}, L" Welcome", true, 1},
      {form->cbx_Source, form->GroupBox1, {7, 116, 76, 133}, L" Source", false, 0},
      {form->GroupBox2, form, {3, 8, 241, 281}, L"信息", true, -1},
      {form->Memo1, form->GroupBox2, {6, 15, 231, 265}, nullptr, true, -1},
  };
  for (const auto& e : controls) {
    ASSERT_NE(e.control, nullptr);
    SCOPED_TRACE(WideToUtf8(e.control->Name()));
    HWND h = e.control->Handle();
    EXPECT_EQ(GetParent(h), e.parent->Handle());
    const RECT r = RectIn(h, e.parent->Handle());
    EXPECT_EQ(r.left, e.rect.left);
    EXPECT_EQ(r.top, e.rect.top);
    EXPECT_EQ(r.right, e.rect.right);
    EXPECT_EQ(r.bottom, e.rect.bottom);
    if (e.text) {
      EXPECT_EQ(WindowText(h), e.text);
    }
    EXPECT_EQ(IsWindowEnabled(h) != FALSE, e.enabled);
    EXPECT_TRUE(IsWindowVisible(h));
    if (e.checked >= 0) {
      EXPECT_EQ(SendMessageW(h, BM_GETCHECK, 0, 0), e.checked);
    }
  }

  // The information text: 14 lines, as in its source, in the model and the window.
  const std::vector<String> lines = SourceLinesOfInformationText();
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(form->Memo1->Lines().Strings(), lines);
  String joined;
  for (size_t i = 0; i < lines.size(); ++i) joined += (i ? L"\r\n" : L"") + lines[i];
  String shown = WindowText(form->Memo1->Handle());
  while (shown.size() >= 2 && shown.compare(shown.size() - 2, 2, L"\r\n") == 0) shown.resize(shown.size() - 2);
  EXPECT_EQ(shown, joined);
  EXPECT_TRUE(GetWindowLongW(form->Memo1->Handle(), GWL_STYLE) & ES_READONLY);

  // The status bar: idle text in panel 0, panel 1 from 310 to the bar's end.
  EXPECT_EQ(form->StatusBar1->Panel(0).Text, kIdleText);
  RECT p1{};
  SendMessageW(form->StatusBar1->Handle(), SB_GETRECT, 1, reinterpret_cast<LPARAM>(&p1));
  EXPECT_EQ(p1.left, 310);
  EXPECT_EQ(p1.right, 352);
  ASSERT_NE(form->ImageList1, nullptr);
  EXPECT_EQ(form->ImageList1->Count(), 1);
}

// A picture of the window as it stands idle, for people to look at.
// The information text is GBK: whatever the system's ANSI code page, the memo
// shows the same 14 lines. The suite runs a second time under an English
// locale (code page 1252), where LUMIVAR_EXPECT_ACP tells this test so.
TEST_F(MainWindowTest, InformationTextIsTheSameOnAnyCodePage) {
  if (const char* expected = std::getenv("LUMIVAR_EXPECT_ACP")) {
    EXPECT_EQ(GetACP(), std::stoul(expected));
  }
  Open();
  ASSERT_FALSE(sys.Ended());
  EXPECT_EQ(form->Memo1->Lines().Strings(), SourceLinesOfInformationText());
}

TEST_F(MainWindowTest, IdleScreenshotSaved) {
  Open();
  HWND w = form->Handle();
  SetForegroundWindow(w);
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Pump(300);
  const ScreenCapture shot = CaptureWindow(w);
  ASSERT_GT(shot.width, 0);
  ASSERT_TRUE(SaveArtifact(shot, L"idle.bmp"));
  // The capture holds the window, not an empty screen: more than one colour.
  const bool varied =
      std::any_of(shot.rgb.begin(), shot.rgb.end(), [&](std::uint32_t p) { return p != shot.rgb.front(); });
  EXPECT_TRUE(varied);
  // A 24-bit BMP: the two headers, then rows padded to four bytes.
  const std::uintmax_t stride = (static_cast<std::uintmax_t>(shot.width) * 3 + 3) & ~std::uintmax_t{3};
  const std::filesystem::path file = std::filesystem::path(Utf8ToWide(LUMIVAR_ARTIFACTS_DIR)) / L"idle.bmp";
  EXPECT_EQ(std::filesystem::file_size(file), 14 + 40 + stride * static_cast<std::uintmax_t>(shot.height));
}

// ---------------------------------------------------------------- commands

enum class Marker { None, Directory, File };
enum class Engine { Succeeds, Raises, NotCalled };

struct CommandCase {
  const char* name;
  bool chinese;  // btn_chs, else btn_en
  Marker marker;
  Engine engine;
  const wchar_t* refusal;  // the refusal message, or nullptr when the command runs
};

const CommandCase kCommandCases[] = {
    {"SwitchRefusedWhenInstalled", true, Marker::Directory, Engine::NotCalled, L"当前使用的是汉化版，请还原英文版再切换！"},
    {"RestoreRefusedWhenEnglish", false, Marker::None, Engine::NotCalled, L"当前使用的是英文版！"},
    {"RestoreRefusedWhenMarkerIsAFile", false, Marker::File, Engine::NotCalled, L"当前使用的是英文版！"},
    {"SwitchAllowedWhenMarkerIsAFile", true, Marker::File, Engine::Succeeds, nullptr},
    {"SwitchRuns", true, Marker::None, Engine::Succeeds, nullptr},
    {"RestoreRuns", false, Marker::Directory, Engine::Succeeds, nullptr},
    {"SwitchRaisingIsReported", true, Marker::None, Engine::Raises, nullptr},
    {"RestoreRaisingIsReported", false, Marker::Directory, Engine::Raises, nullptr},
};

// Records that a message posted before the click was handled, which tells that
// the command let pending messages through before the operation started.
LRESULT CALLBACK FlagWindowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_APP) *reinterpret_cast<bool*>(GetWindowLongPtrW(w, GWLP_USERDATA)) = true;
  return DefWindowProcW(w, msg, wp, lp);
}

// A message window whose posted message the command must let through:
// Handled() tells whether it was, at any moment.
class PendingMessage {
 public:
  PendingMessage() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = FlagWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"LumivarTestFlag";
    RegisterClassW(&wc);
    window_ = CreateWindowW(L"LumivarTestFlag", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&handled_));
    PostMessageW(window_, WM_APP, 0, 0);
  }
  ~PendingMessage() { DestroyWindow(window_); }
  PendingMessage(const PendingMessage&) = delete;
  PendingMessage& operator=(const PendingMessage&) = delete;
  bool Handled() const { return handled_; }

 private:
  HWND window_ = nullptr;
  bool handled_ = false;
};

class CommandTest : public MainWindowTest, public ::testing::WithParamInterface<CommandCase> {
 protected:
  // The window as the operation and the dialogs see it.
  struct Seen {
    String status;
    bool enabled;
    bool pending;
    bool progressBar;
  };

  // An IDE in ide with the case's marker, the log below it, and the window
  // opened on it.
  void OpenOn(const CommandCase& c) {
    sys.rootDir = ide.WithSeparator();
    sys.logPath = ide.Sub(L"log\\Lumivar.log");
    sys.versions[sys.rootDir + L"bin\\bds.exe"] = kIdeVersion;
    std::filesystem::create_directories(std::filesystem::path(ide.Sub(L"bin")));
    if (c.marker == Marker::Directory) std::filesystem::create_directory(marker);
    if (c.marker == Marker::File) std::ofstream(marker) << "x";
    Open();
  }

  // Clicks the case's button with a message pending, recording the window as
  // the operation (which raises for Engine::Raises) and each dialog see it.
  void Click(const CommandCase& c) {
    PendingMessage pending;
    const auto seen = [&] {
      return Seen{form->StatusBar1->Panel(0).Text, IsWindowEnabled(form->Handle()) != FALSE, pending.Handled(),
                  form->ProgressBar() != nullptr};
    };
    const auto engine = [&](IEngineHost&) {
      inEngine.push_back(seen());
      if (c.engine == Engine::Raises) throw Exception(L"The specified path was not found");
    };
    sys.switchToChinese = engine;
    sys.restoreEnglish = engine;
    sys.onDialog = [&](const String&) { atDialog.push_back(seen()); };
    sys.calls.clear();
    TButton* button = c.chinese ? form->btn_chs : form->btn_en;
    SendMessageW(button->Handle(), BM_CLICK, 0, 0);
    Pump(50);
  }

  String LogText() const {
    std::ifstream logFile{std::filesystem::path(sys.logPath), std::ios::binary};
    std::stringstream logBytes;
    logBytes << logFile.rdbuf();
    return Utf8ToWide(logBytes.str());
  }

  TempDir ide;
  const std::filesystem::path marker{ide.Sub(L"bin\\EN_bak")};
  std::vector<Seen> inEngine, atDialog;
};

TEST_P(CommandTest, Click) {
  const CommandCase& c = GetParam();
  OpenOn(c);
  ASSERT_FALSE(sys.Ended());
  const String operation = c.chinese ? L"切换中文版" : L"还原英文版";
  RecordReportedErrors();

  Click(c);

  const String waiting = L"正在" + operation + L",请稍候......";
  if (c.refusal) {
    // Refused: one dialog over the idle window; the engine never ran.
    EXPECT_EQ(sys.calls, std::vector<SystemCall>{Dialog(c.refusal)});
    EXPECT_TRUE(inEngine.empty());
    ASSERT_EQ(atDialog.size(), 1u);
    EXPECT_EQ(atDialog[0].status, kIdleText);
    EXPECT_TRUE(atDialog[0].enabled);
    EXPECT_TRUE(LogText().empty());
  } else {
    std::vector<SystemCall> expected = {{c.chinese ? L"chs" : L"en"}};
    ASSERT_EQ(inEngine.size(), 1u);
    EXPECT_EQ(inEngine[0].status, waiting);
    EXPECT_FALSE(inEngine[0].enabled);
    EXPECT_TRUE(inEngine[0].pending);
    // The operation runs with the progress bar up and the context the start-up found.
    EXPECT_TRUE(inEngine[0].progressBar);
    EXPECT_EQ(sys.lastContext.IdeRootDir, sys.rootDir);
    EXPECT_EQ(sys.lastContext.ToolDir, sys.modulePath);
    if (c.engine == Engine::Succeeds) {
      expected.push_back(Dialog(operation + L"已完成，谢谢合作！"));
      ASSERT_EQ(atDialog.size(), 1u);
      EXPECT_EQ(atDialog[0].status, waiting);
      EXPECT_FALSE(atDialog[0].enabled);
      // The bar is gone before the completion message comes up.
      EXPECT_FALSE(atDialog[0].progressBar);
    }
    EXPECT_EQ(sys.calls, expected);
    // The operation log records each run.
    const String logText = LogText();
    EXPECT_NE(logText.find(L"开始：" + operation), String::npos) << WideToUtf8(logText);
    EXPECT_NE(logText.find(c.engine == Engine::Raises ? L"失败：" + operation + L"：The specified path was not found"
                                                      : L"完成：" + operation),
              String::npos)
        << WideToUtf8(logText);
  }
  // A failure is reported naming the operation log.
  EXPECT_EQ(reported, c.engine == Engine::Raises ? std::vector<String>{L"The specified path was not found\r\n"
                                                                       L"详细记录见日志：" + sys.logPath}
                                                  : std::vector<String>{});
  // Idle again on every way out, without a progress bar.
  EXPECT_TRUE(IsWindowEnabled(form->Handle()));
  EXPECT_EQ(form->ProgressBar(), nullptr);
  EXPECT_EQ(form->StatusBar1->Panel(0).Text, kIdleText);
  // The commands leave the installation to the operation: the marker is as it was.
  EXPECT_EQ(std::filesystem::is_directory(marker), c.marker == Marker::Directory);
  EXPECT_EQ(std::filesystem::is_regular_file(marker), c.marker == Marker::File);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandTest, ::testing::ValuesIn(kCommandCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The operation log's folder made a link beforehand: both commands still run,
// the completion message and the failure report say where no log was
// written, and nothing appears behind the link.
TEST_F(MainWindowTest, ALinkedLogFolderIsNotUsedAndTheMessagesSayWhereNoLogWasWritten) {
  TempDir ide;
  sys.rootDir = ide.WithSeparator();
  sys.versions[sys.rootDir + L"bin\\bds.exe"] = kIdeVersion;
  std::filesystem::create_directories(std::filesystem::path(ide.Sub(L"bin")));
  const String outside = ide.Sub(L"outside");
  WriteTextFile(outside + L"\\precious.txt", "precious");
  ASSERT_TRUE(MakeFolderLink(ide.Sub(L"log"), outside));
  sys.logPath = ide.Sub(L"log\\Lumivar.log");
  const String note = L"未写入日志：" + sys.logPath;
  Open();
  ASSERT_FALSE(sys.Ended());
  RecordReportedErrors();
  sys.switchToChinese = [](IEngineHost&) { throw Exception(L"The specified path was not found"); };
  sys.calls.clear();
  SendMessageW(form->btn_chs->Handle(), BM_CLICK, 0, 0);
  Pump(50);
  sys.switchToChinese = nullptr;
  SendMessageW(form->btn_chs->Handle(), BM_CLICK, 0, 0);
  Pump(50);

  EXPECT_EQ(reported, std::vector<String>{L"The specified path was not found\r\n" + note});
  EXPECT_EQ(sys.calls, (std::vector<SystemCall>{{L"chs"}, {L"chs"}, Dialog(L"切换中文版已完成，谢谢合作！\r\n" + note)}));
  EXPECT_EQ(TreeListing(outside), std::vector<String>{L"precious.txt"});
  RemoveLinkForCleanup(ide.Sub(L"log"));
}

// While an operation is not taken back, neither button starts one: each
// click tries the recovery again and says how it went.
TEST_F(MainWindowTest, UnfinishedOperationBlocksBothCommands) {
  TempDir ide;
  sys.rootDir = ide.WithSeparator();
  sys.versions[sys.rootDir + L"bin\\bds.exe"] = kIdeVersion;
  std::filesystem::create_directories(std::filesystem::path(ide.Sub(L"bin\\EN_bak")));
  std::filesystem::create_directories(std::filesystem::path(ide.Sub(L"Lumivar.state")));
  std::ofstream(std::filesystem::path(ide.Sub(L"Lumivar.state\\journal.txt"))) << "journal";
  sys.recoveries = {{RecoveryResult::NotUndone, kNotUndoneText},
                    {RecoveryResult::NotUndone, kNotUndoneText},
                    {RecoveryResult::NotUndone, kNotUndoneText}};
  Open();
  ASSERT_FALSE(sys.Ended());
  sys.calls.clear();
  bool engineCalled = false;
  sys.switchToChinese = [&](IEngineHost&) { engineCalled = true; };
  sys.restoreEnglish = [&](IEngineHost&) { engineCalled = true; };
  for (TButton* button : {form->btn_chs, form->btn_en}) {
    SendMessageW(button->Handle(), BM_CLICK, 0, 0);
    Pump(50);
  }
  EXPECT_FALSE(engineCalled);
  EXPECT_EQ(sys.calls, (std::vector<SystemCall>{Recover(), Dialog(kNotUndoneText), Recover(), Dialog(kNotUndoneText)}));
  EXPECT_EQ(sys.recoveryCalls, 3);
  EXPECT_EQ(sys.lastContext.IdeRootDir, sys.rootDir);
  EXPECT_TRUE(IsWindowEnabled(form->Handle()));
  EXPECT_EQ(form->StatusBar1->Panel(0).Text, kIdleText);
}

// Kept originals are missing: the restore goes on without them only after a
// yes to the question (default no), and the completion names what it adds.
class MissingOriginalsTest : public MainWindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(MissingOriginalsTest, RestoreAsksFirst) {
  const int answer = GetParam();
  const String missing = L"C:\\IDE\\Welcomepage\\css\\EN_bak\\bdshome.css";
  TempDir ide;
  sys.rootDir = ide.WithSeparator();
  sys.versions[sys.rootDir + L"bin\\bds.exe"] = kIdeVersion;
  std::filesystem::create_directories(std::filesystem::path(ide.Sub(L"bin\\EN_bak")));
  Open();
  ASSERT_FALSE(sys.Ended());
  RecordReportedErrors();
  int restores = 0;
  sys.restoreEnglish = [&](IEngineHost&) {
    if (++restores == 1) throw EOriginalsMissing(L"refused: originals missing", {missing});
  };
  sys.calls.clear();
  sys.answers = {answer};
  SendMessageW(form->btn_en->Handle(), BM_CLICK, 0, 0);
  Pump(50);
  const String question =
      FormatMessageText(TextId::RestoreMissingQuestion, {FormatMessageText(TextId::StateFolderEntry, {missing})});
  std::vector<SystemCall> expected = {
      {L"en"}, {L"box", question, LoadMessageText(TextId::WarningTitle), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2}};
  if (answer == IDYES) {
    expected.push_back({L"en accept-missing"});
    expected.push_back(Dialog(L"还原英文版已完成，谢谢合作！"));
  }
  EXPECT_EQ(sys.calls, expected);
  // No: the refusal goes on to the exception report, nothing else ran.
  EXPECT_EQ(reported.size(), answer == IDYES ? 0u : 1u);
  EXPECT_TRUE(IsWindowEnabled(form->Handle()));
}

INSTANTIATE_TEST_SUITE_P(Answers, MissingOriginalsTest, ::testing::Values(IDNO, IDYES));

// ---------------------------------------------------------------- status bar

// Puts the mouse cursor at a point of the status bar's client area.
void CursorAt(HWND bar, int x, int y) {
  POINT p{x, y};
  ClientToScreen(bar, &p);
  SetCursorPos(p.x, p.y);
}

TEST_F(MainWindowTest, StatusBarClickFindsPanelFromCursor) {
  Open();
  HWND bar = form->StatusBar1->Handle();
  struct Case {
    int x, y;
    int panel;
  };
  // Only x counts: a cursor above the bar still selects by x.
  const Case cases[] = {{309, 5, 0}, {310, 5, 1}, {340, 5, 1}, {351, 10, 1}, {0, 5, 0}, {-3, 5, 0}, {320, -40, 1}, {100, -40, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "x=" << c.x << " y=" << c.y);
    sys.calls.clear();
    CursorAt(bar, c.x, c.y);
    EXPECT_EQ(form->GetStatusBarOnClickPanel(), c.panel);
    form->StatusBar1Click(form->StatusBar1);
    if (c.panel == 1) {
      ASSERT_EQ(sys.calls.size(), 1u);
      EXPECT_EQ(sys.calls[0].what, L"shell");
      EXPECT_EQ(sys.calls[0].text, L"tencent://message/?uin=3307145226&Site=;Menu=yes");
    } else {
      EXPECT_TRUE(sys.calls.empty());
    }
  }

  // In single-text mode there is no panel to hit.
  form->StatusBar1->SetSimplePanel(true);
  sys.calls.clear();
  CursorAt(bar, 340, 5);
  EXPECT_EQ(form->GetStatusBarOnClickPanel(), -1);
  form->StatusBar1Click(form->StatusBar1);
  EXPECT_TRUE(sys.calls.empty());
  form->StatusBar1->SetSimplePanel(false);

  // A real click on the icon panel reaches the handler through the bar's event.
  CursorAt(bar, 330, 9);
  SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(330, 9));
  SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(330, 9));
  Pump(50);
  EXPECT_EQ(sys.Calls(L"shell").size(), 1u);
}

// Where the desktop shell cannot take the link, the elevated window starts
// nothing itself: it shows the link as text to copy.
TEST_F(MainWindowTest, ContactLinkShownAsTextWithoutDesktopShell) {
  Open();
  HWND bar = form->StatusBar1->Handle();
  const String link = L"tencent://message/?uin=3307145226&Site=;Menu=yes";
  for (const bool shellOpens : {true, false}) {
    SCOPED_TRACE(shellOpens ? "desktop shell" : "no desktop shell");
    sys.desktopShellOpens = shellOpens;
    sys.calls.clear();
    CursorAt(bar, 330, 9);
    form->StatusBar1Click(form->StatusBar1);
    std::vector<SystemCall> expected{{L"shell", link}};
    if (!shellOpens)
      expected.push_back(Box(L"无法通过桌面打开联系链接。请复制下面的链接（按 Ctrl+C 复制本提示），在 QQ 中打开：\r\n" + link,
                             L"提示", MB_ICONINFORMATION));
    EXPECT_EQ(sys.calls, expected);
  }
}

TEST_F(MainWindowTest, ContactIconDrawnLeftAndAboveItsPanel) {
  Open();
  HWND w = form->Handle();
  HWND bar = form->StatusBar1->Handle();
  SetForegroundWindow(w);
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Pump(200);
  RECT panel{};
  SendMessageW(bar, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&panel));
  HDC dc = GetDC(bar);
  // The figure covers columns 4..18 and rows 3..18 of the image, drawn at
  // (left - 5, top - 4): left - 1 .. left + 13 in the bar.
  int inFigure = 0, rightOfFigure = 0;
  for (int y = 0; y < 19; ++y) {
    // The bar's own background in this row, taken right of the figure.
    const COLORREF background = GetPixel(dc, 348, y);
    for (int x = panel.left - 1; x <= panel.left + 13; ++x) inFigure += GetPixel(dc, x, y) != background;
    for (int x = panel.left + 15; x <= panel.left + 30; ++x) rightOfFigure += GetPixel(dc, x, y) != background;
  }
  ReleaseDC(bar, dc);
  EXPECT_GT(inFigure, 30);
  EXPECT_EQ(rightOfFigure, 0);
}

TEST_F(MainWindowTest, ProgressBarOverPanelZero) {
  Open();
  HWND bar = form->StatusBar1->Handle();
  RECT panel0{};
  SendMessageW(bar, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&panel0));
  EXPECT_EQ(panel0.left, 0);
  EXPECT_LE(panel0.right, 310);

  TMainForm& host = *form;
  EXPECT_EQ(host.ProgressBar(), nullptr);
  host.AttachProgressBar();
  ASSERT_NE(host.ProgressBar(), nullptr);
  TProgressBar* first = host.ProgressBar();
  HWND h = first->Handle();
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(GetParent(h), bar);
    EXPECT_TRUE(IsWindowVisible(h));
    const RECT r = RectIn(h, bar);
    EXPECT_EQ(r.left, panel0.left);
    EXPECT_EQ(r.top, panel0.top);
    EXPECT_EQ(r.right, panel0.right);
    EXPECT_EQ(r.bottom, panel0.bottom);
    EXPECT_EQ(SendMessageW(h, PBM_GETRANGE, TRUE, 0), 0);
    EXPECT_EQ(SendMessageW(h, PBM_GETRANGE, FALSE, 0), 100);
    EXPECT_EQ(SendMessageW(h, PBM_GETPOS, 0, 0), 0);
    EXPECT_EQ(first->Step(), 1);
  };
  check("new bar");

  // A bar left behind is reused and reset.
  host.SetProgressPosition(40);
  EXPECT_EQ(SendMessageW(h, PBM_GETPOS, 0, 0), 40);
  host.AttachProgressBar();
  EXPECT_EQ(host.ProgressBar(), first);
  check("reused bar");

  host.ReleaseProgressBar();
  EXPECT_EQ(host.ProgressBar(), nullptr);
  EXPECT_FALSE(IsWindow(h));

  // The next operation gets a fresh bar at 0, for the length of its scope.
  {
    const ProgressBarScope scope(host);
    ASSERT_NE(host.ProgressBar(), nullptr);
    EXPECT_EQ(SendMessageW(host.ProgressBar()->Handle(), PBM_GETPOS, 0, 0), 0);
  }
  EXPECT_EQ(host.ProgressBar(), nullptr);
}

}  // namespace
