// Entry of the console companion LumivarCli.exe.
#include <vector>

#include "Companion.h"
#include "DiagnosticsLog.h"

#ifdef _WIN32
#include "SystemFunctions.h"

int wmain(int argc, wchar_t** argv) {
  // First, before anything can load a DLL: the program lies in a downloaded
  // folder, so DLLs come from the system folder only.
  RestrictDllSearchToSystemFolder();
  std::vector<String> args(argv + 1, argv + argc);
#else
int main(int argc, char** argv) {
  std::vector<String> args;
  for (int i = 1; i < argc; ++i) args.push_back(Utf8ToWide(argv[i]));
#endif
  InstallDiagnosticsLog();
  return RunCompanion(args, RealCompanionEnvironment(), ProcessOutput());
}
