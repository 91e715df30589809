#include "Preflight.h"

#include <windows.h>

#include "AppSystem.h"
#include "IdeDiscovery.h"
#include "IdeLayout.h"
#include "MessageTable.h"

namespace {

std::optional<InstallContext> Stop(IAppSystem& sys) {
  sys.EndProcess(0);
  return std::nullopt;
}

// The IDE root for the running-IDE question; "" when it cannot be read.
String IdeRootForProcesses(IAppSystem& sys) {
  try {
    return IdeRootFromRegistry(sys.ReadIdeRootDir());
  } catch (const std::exception&) {
    return String();
  }
}

String NotInstalledText() {
  return FormatText(LoadMessageText(TextId::IdeNotInstalled), {LoadMessageText(TextId::Edition), IdeLayout::ExpectedBuild()});
}

}  // namespace

std::optional<InstallContext> RunPreflightChecks(IAppSystem& sys) {
  InstallContext found;

  if (!sys.IsAdministrator()) {
    sys.ShowMessageBox(LoadMessageText(TextId::AdminRequired), LoadMessageText(TextId::HintTitle), MB_ICONERROR);
    return Stop(sys);
  }

  if (sys.IsUacEnabled()) sys.ShowMessageBox(LoadMessageText(TextId::UacAdvice), LoadMessageText(TextId::HintTitle), MB_ICONINFORMATION);

  found.Win64Flag = sys.IsWin64();

  // The running-IDE question concerns only this IDE's processes (the
  // engine's notion of them, asked through the system seam), so its root is
  // read first: quietly, for a value that cannot be read is reported by the
  // registration check below, in its turn. Without a root no process is this
  // IDE's, and the question is not asked.
  const String processScope = IdeRootForProcesses(sys);
  const auto isRunning = [&sys](const String& exeName, const String& root) { return sys.IsProcessRunning(exeName, root); };
  if (IsIdeRunning(processScope, isRunning)) {
    const int answer = sys.ShowMessageBox(LoadMessageText(TextId::IdeRunningQuestion), LoadMessageText(TextId::WarningTitle),
                                          MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON3);
    if (answer == IDYES) {
      KillIdeProcesses(found.Win64Flag, processScope,
                       [&sys](const String& exeName, const String& root) { return sys.KillProcessByName(exeName, root); });
    } else if (answer != IDNO) {
      // Cancel, or the box closed, which the system reports as Cancel.
      return Stop(sys);
    }
  }

  // The registration and the build, learnt through the system seam as the
  // companion learns them through the real probes. A RootDir value without
  // its trailing delimiter still names the IDE's folder; the paths built by
  // appending relative pieces get one.
  const IdeFindings ide = FindIde(sys);
  if (!ide.registered) {
    sys.MessageDialog(NotInstalledText());
    return Stop(sys);
  }
  found.IdeRootDir = ide.rootDir;
  if (!ide.versionMatches) {
    sys.MessageDialog(FormatText(LoadMessageText(TextId::IdeWrongVersion),
                                 {LoadMessageText(TextId::Edition), ide.bdsVersion, ide.expectedVersion}));
    return Stop(sys);
  }

  // The executable's directory, with its trailing delimiter.
  found.ToolDir = sys.GetModulePath();
  return found;
}

String MainWindowCaption() {
  return FormatMessageText(TextId::WindowCaption,
                           {LoadMessageText(TextId::Edition), LoadMessageText(TextId::ToolName),
                            LoadMessageText(TextId::Release), LoadMessageText(TextId::FreeEdition)});
}
