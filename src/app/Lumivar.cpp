// Program entry. The diagnostics log has already installed itself as the
// assertion hook (its module's start-up code) when wWinMain runs.
#include <windows.h>

#include "AppSystem.h"
#include "DiagnosticsLog.h"
#include "Forms.h"
#include "MainForm.h"
#include "SystemFunctions.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // First, before anything can load a DLL: the program lies in a downloaded
  // folder, so DLLs come from the system folder only.
  RestrictDllSearchToSystemFolder();
  InstallDiagnosticsLog();
  Application->Initialize();
  Application->SetMainFormOnTaskbar(true);
  Application->SetStyle(L"Metropolis UI Green");
  // Creating the window runs its start-up checks, which may end the process.
  // The window reaches the system through this object, which lives until
  // the message loop ends.
  RealAppSystem system;
  TMainForm* mainForm = nullptr;
  Application->CreateForm(mainForm, L"TMAINFORM", system);
  Application->Run();
  return 0;
}
