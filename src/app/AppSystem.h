// What the main window needs of the system outside it: the probes, process
// control, the message windows, ending the process, the desktop shell, the two
// localization operations and the recovery of an unfinished one. The program
// passes the real implementation (RealAppSystem) to the main window, which
// hands it to its start-up checks; tests pass a scripted one so that nothing
// really exits, launches or changes the machine.
#pragma once

#include <exception>

#include <windows.h>

#include "EngineHost.h"
#include "IdeDiscovery.h"
#include "InstallContext.h"
#include "LocalizationEngine.h"
#include "Strings.h"
#include "Transaction.h"

// The probes of the IDE's registration and build come from IIdeProbes, so the
// start-up checks hand the seam to the engine's discovery (IdeDiscovery.h).
class IAppSystem : public IIdeProbes {
 public:
  // Probes.
  virtual bool IsAdministrator() = 0;
  virtual bool IsUacEnabled() = 0;
  virtual bool IsWin64() = 0;

  // Processes and the tool's own directory: the IDE's processes of that
  // program name (IsIdeProcessRunning, EndIdeProcesses in IdeLayout.h).
  virtual bool IsProcessRunning(const String& exeName, const String& ideRoot) = 0;
  virtual bool KillProcessByName(const String& exeName, const String& ideRoot) = 0;
  virtual String GetModulePath() = 0;

  // The system message box (returns the button pressed) and the toolkit's
  // message dialog.
  virtual int ShowMessageBox(const String& text, const String& title, UINT flags) = 0;
  virtual void MessageDialog(const String& text) = 0;
  // The application-wide exception report.
  virtual void ReportException(std::exception_ptr error) = 0;
  // Ends the process with the given exit code. The real one does not return;
  // a scripted one records the call and returns, and the caller then returns
  // at once as if the process had ended.
  virtual void EndProcess(UINT exitCode) = 0;

  // Opens a link through the signed-in user's desktop shell, never from this
  // elevated process (DesktopShell.h). False when that shell is not there;
  // nothing was started then.
  virtual bool OpenInDesktopShell(const String& link) = 0;

  // Where the operation log is written ("" for none).
  virtual String OperationLogPath() = 0;

  // The localization operations (LocalizationEngine.h): the engine's answer
  // whether one may start, and running one that may; it returns what the
  // completion message adds.
  virtual OperationStart AskToStart(const InstallContext& context, OperationKind kind) = 0;
  virtual String RunOperation(OperationStart& start, IEngineHost& host, bool acceptMissingOriginals) = 0;
  // Takes back an operation that a killed process or a power loss left
  // unfinished (Transaction.h).
  virtual RecoveryOutcome RecoverUnfinishedOperation(const InstallContext& context) = 0;
};

// The real implementation.
class RealAppSystem final : public IAppSystem {
 public:
  bool IsAdministrator() override;
  bool IsUacEnabled() override;
  bool IsWin64() override;
  String ReadIdeSetting(const String& key, const String& valueName) override;
  String ReadIdeRootDir() override;
  String GetFileVersionText(const String& fileName) override;
  bool IsProcessRunning(const String& exeName, const String& ideRoot) override;
  bool KillProcessByName(const String& exeName, const String& ideRoot) override;
  String GetModulePath() override;
  int ShowMessageBox(const String& text, const String& title, UINT flags) override;
  void MessageDialog(const String& text) override;
  void ReportException(std::exception_ptr error) override;
  // Ends at once: the window being created and the application object are
  // left to the system instead of being torn down from inside their creation.
  void EndProcess(UINT exitCode) override;
  bool OpenInDesktopShell(const String& link) override;
  String OperationLogPath() override;
  OperationStart AskToStart(const InstallContext& context, OperationKind kind) override;
  String RunOperation(OperationStart& start, IEngineHost& host, bool acceptMissingOriginals) override;
  RecoveryOutcome RecoverUnfinishedOperation(const InstallContext& context) override;
};
