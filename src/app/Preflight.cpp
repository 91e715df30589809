#include "Preflight.h"

#include <windows.h>

#include "AppSystem.h"
#include "MessageTable.h"

const String CompilerExe32 = L"DCC32.exe";
const String CompilerExe64 = L"DCC64.exe";

const String AdminRequiredText = L"当前用户不是管理员身份，请选择\"以管理员身份运行\"本程序！！";
const String UacAdviceText =
    L"系统检测到您电脑的UAC已开启，为正常运行建议在 \"控制面板\" - \"用户账户\" - \"更改用户账户控制设置\" "
    L"里将UAC调为\"从不通知\"！！";
const String IdeRunningText =
    L"已检测到有Delphi正在运行中,请您选择：\r\n"
    L"是    - 系统自动结束Delphi进程后继续运行本程序。\r\n"
    L"否    - 忽略此警告继续运行本程序。\r\n"
    L"取消 - 退出系统。";
const String HintTitle = L"提示";
const String WarningTitle = L"警告";

namespace {

// Message-table numbers used here.
constexpr int kTextEdition = 0;
constexpr int kTextRelease = 1;
constexpr int kTextToolName = 2;
constexpr int kTextIdeVersion = 4;
constexpr int kTextIdeKey = 5;
constexpr int kTextNotInstalled = 7;
constexpr int kTextWrongVersion = 8;

std::optional<InstallContext> Stop() {
  AppSystem().EndProcess(0);
  return std::nullopt;
}

String NotInstalledText() {
  return FormatText(LoadMessageText(kTextNotInstalled), {LoadMessageText(kTextEdition), LoadMessageText(kTextIdeVersion)});
}

}  // namespace

bool IsIdeRunning() {
  IAppSystem& sys = AppSystem();
  return sys.IsProcessRunning(L"bds.exe") || sys.IsProcessRunning(L"delphi32.exe");
}

void KillIdeProcesses(bool win64) {
  IAppSystem& sys = AppSystem();
  sys.KillProcessByName(CompilerExe32);
  if (win64) sys.KillProcessByName(CompilerExe64);
  sys.KillProcessByName(L"bds.exe");
  sys.KillProcessByName(L"delphi32.exe");
}

std::optional<InstallContext> RunPreflightChecks() {
  IAppSystem& sys = AppSystem();
  InstallContext found;

  if (!sys.IsAdministrator()) {
    sys.ShowMessageBox(AdminRequiredText, HintTitle, MB_ICONERROR);
    return Stop();
  }

  if (sys.IsUacEnabled()) sys.ShowMessageBox(UacAdviceText, HintTitle, MB_ICONINFORMATION);

  found.Win64Flag = sys.IsWin64();

  if (IsIdeRunning()) {
    const int answer = sys.ShowMessageBox(IdeRunningText, WarningTitle, MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON3);
    if (answer == IDYES) {
      KillIdeProcesses(found.Win64Flag);
    } else if (answer != IDNO) {
      // Cancel, or the box closed, which the system reports as Cancel.
      return Stop();
    }
  }

  if (sys.ReadIdeSetting(LoadMessageText(kTextIdeKey), L"ProductVersion").empty()) {
    sys.MessageDialog(NotInstalledText());
    return Stop();
  }

  // Stored before it is tested: the value is kept exactly as read.
  found.IdeRootDir = sys.ReadIdeRootDir();
  if (found.IdeRootDir.empty()) {
    sys.MessageDialog(NotInstalledText());
    return Stop();
  }

  const String version = sys.GetFileVersionText(found.IdeRootDir + L"bin\\bds.exe");
  const String expected = LoadMessageText(kTextIdeVersion);
  if (version != expected) {
    sys.MessageDialog(
        FormatText(LoadMessageText(kTextWrongVersion), {LoadMessageText(kTextEdition), version, expected}));
    return Stop();
  }

  // The executable's directory, with its trailing delimiter.
  found.ToolDir = sys.GetModulePath();
  return found;
}

String MainWindowCaption() {
  return LoadMessageText(kTextEdition) + LoadMessageText(kTextToolName) + L" - " + LoadMessageText(kTextRelease) +
         L"（" + L"共享免费版" + L"）";
}
