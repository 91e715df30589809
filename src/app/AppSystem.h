// What the main window needs of the system outside it: the probes, process
// control, the message windows, ending the process, the desktop shell, the two
// localization operations and the recovery of an unfinished one. The program uses the real implementation; tests
// install a scripted one with SetAppSystem so that nothing really exits,
// launches or changes the machine.
#pragma once

#include <exception>

#include <windows.h>

#include "EngineHost.h"
#include "IdeDiscovery.h"
#include "InstallContext.h"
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

  // The localization operations.
  // Each returns what the completion message adds (LocalizationEngine.h).
  virtual String SwitchToChinese(const InstallContext& context, IEngineHost& host) = 0;
  virtual String RestoreEnglish(const InstallContext& context, IEngineHost& host, bool acceptMissingOriginals) = 0;
  // Takes back an operation that a killed process or a power loss left
  // unfinished (Transaction.h).
  virtual RecoveryOutcome RecoverUnfinishedOperation(const InstallContext& context) = 0;
};

// The implementation in use: the real one unless a test installed another.
IAppSystem& AppSystem();
// Installs another implementation (nullptr restores the real one); returns the
// previously installed one (nullptr when the real one was in use).
IAppSystem* SetAppSystem(IAppSystem* system);
// The real implementation.
IAppSystem& RealAppSystem();
