#include "AppSystem.h"

#include "DesktopShell.h"
#include "IdeDiscovery.h"
#include "IdeLayout.h"
#include "OperationLog.h"
#include "ProcessControl.h"
#include "LocalizationEngine.h"
#include "Probes.h"
#include "Forms.h"

namespace {

class RealSystem final : public IAppSystem {
 public:
  bool IsAdministrator() override { return ::IsAdministrator(); }
  bool IsUacEnabled() override { return ::IsUacEnabled(); }
  bool IsWin64() override { return ::IsWin64(); }
  String ReadIdeSetting(const String& key, const String& valueName) override {
    return ::ReadIdeSetting(key, valueName);
  }
  String ReadIdeRootDir() override { return ::ReadIdeRootDir(); }
  String GetFileVersionText(const String& fileName) override { return ::GetFileVersionText(fileName); }

  bool IsProcessRunning(const String& exeName, const String& ideRoot) override {
    return IsIdeProcessRunning(exeName, ideRoot);
  }
  bool KillProcessByName(const String& exeName, const String& ideRoot) override {
    return EndIdeProcesses(exeName, ideRoot);
  }
  String GetModulePath() override { return TCommonFunctions::GetModulePath(); }

  int ShowMessageBox(const String& text, const String& title, UINT flags) override {
    return Application->MessageBox(text, title, flags);
  }
  void MessageDialog(const String& text) override { ::ShowMessage(text); }
  void ReportException(std::exception_ptr error) override { Application->HandleException(error); }
  // Ends at once: the window being created and the application object are
  // left to the system instead of being torn down from inside their creation.
  void EndProcess(UINT exitCode) override { ::ExitProcess(exitCode); }

  bool OpenInDesktopShell(const String& link) override { return ::OpenInDesktopShell(link); }

  String OperationLogPath() override { return OperationLog::DefaultPath(); }

  String SwitchToChinese(const InstallContext& context, IEngineHost& host) override {
    return ::SwitchToChinese(context, host);
  }
  String RestoreEnglish(const InstallContext& context, IEngineHost& host, bool acceptMissingOriginals) override {
    RestoreOptions options;
    options.acceptMissingOriginals = acceptMissingOriginals;
    return ::RestoreEnglish(context, host, options);
  }
  RecoveryOutcome RecoverUnfinishedOperation(const InstallContext& context) override {
    return ::RecoverUnfinishedOperation(context);
  }
};

IAppSystem* installed = nullptr;

}  // namespace

IAppSystem& RealAppSystem() {
  static RealSystem real;
  return real;
}

IAppSystem& AppSystem() { return installed ? *installed : RealAppSystem(); }

IAppSystem* SetAppSystem(IAppSystem* system) {
  IAppSystem* previous = installed;
  installed = system;
  return previous;
}
