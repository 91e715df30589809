/*
 * Each RealAppSystem method hands its call, unchanged, to the global function, engine entry point
 * or application object that does the work, so the main window and its start-up checks never name
 * those directly and tests can replace them. The "::" on calls such as ::IsAdministrator is
 * needed: inside a member of the same name, an unqualified call would resolve to that member and
 * recurse without end.
 */
#include "AppSystem.h"

#include "DesktopShell.h"
#include "IdeDiscovery.h"
#include "IdeLayout.h"
#include "OperationLog.h"
#include "ProcessControl.h"
#include "Probes.h"
#include "Forms.h"

bool RealAppSystem::IsAdministrator() { return ::IsAdministrator(); }
bool RealAppSystem::IsUacEnabled() { return ::IsUacEnabled(); }
bool RealAppSystem::IsWin64() { return ::IsWin64(); }
String RealAppSystem::ReadIdeSetting(const String& key, const String& valueName) {
  return ::ReadIdeSetting(key, valueName);
}
String RealAppSystem::ReadIdeRootDir() { return ::ReadIdeRootDir(); }
String RealAppSystem::GetFileVersionText(const String& fileName) { return ::GetFileVersionText(fileName); }

bool RealAppSystem::IsProcessRunning(const String& exeName, const String& ideRoot) {
  return IsIdeProcessRunning(exeName, ideRoot);
}
// The seam's name says kill; the work goes to EndIdeProcesses, limited to that program name under
// ideRoot.
bool RealAppSystem::KillProcessByName(const String& exeName, const String& ideRoot) {
  return EndIdeProcesses(exeName, ideRoot);
}
String RealAppSystem::GetModulePath() { return TCommonFunctions::GetModulePath(); }

int RealAppSystem::ShowMessageBox(const String& text, const String& title, UINT flags) {
  return Application->MessageBox(text, title, flags);
}
void RealAppSystem::MessageDialog(const String& text) { ::ShowMessage(text); }
void RealAppSystem::ReportException(std::exception_ptr error) { Application->HandleException(error); }
// ExitProcess does not return, so nothing after a call here runs in the real program.
void RealAppSystem::EndProcess(UINT exitCode) { ::ExitProcess(exitCode); }

bool RealAppSystem::OpenInDesktopShell(const String& link) { return ::OpenInDesktopShell(link); }

String RealAppSystem::OperationLogPath() { return OperationLog::DefaultPath(); }

OperationStart RealAppSystem::AskToStart(const InstallContext& context, OperationKind kind) {
  return ::AskToStart(context, kind);
}
// The options reach only RestoreEnglish; a Switch ignores acceptMissingOriginals. RunStarted
// passes false first and true only on a retry after EOriginalsMissing that the user agreed to.
String RealAppSystem::RunOperation(OperationStart& start, IEngineHost& host, bool acceptMissingOriginals) {
  RestoreOptions options;
  options.acceptMissingOriginals = acceptMissingOriginals;
  return start.Kind() == OperationKind::Switch ? ::SwitchToChinese(start, host) : ::RestoreEnglish(start, host, options);
}
RecoveryOutcome RealAppSystem::RecoverUnfinishedOperation(const InstallContext& context) {
  return ::RecoverUnfinishedOperation(context);
}
