// A stand-in for the IDE and compiler processes in tests: copied to names such
// as bds.exe or DCC32.exe and started.
//
//   lumivar_sleeper                  sleeps 60 seconds, then exits with code 0
//   lumivar_sleeper --kill-own-name  calls TCommonFunctions::KillProcessByName
//                                    with its own executable's file name and
//                                    exits with 11 when that answered true,
//                                    10 when it answered false
#include <chrono>
#include <cstring>
#include <thread>

#include "ProcessControl.h"

namespace {

String OwnFileName() {
  const String file = TCommonFunctions::GetModuleFile();
  const String dir = TCommonFunctions::GetModulePath();
  return file.substr(dir.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--kill-own-name") == 0)
    return TCommonFunctions::KillProcessByName(OwnFileName()) ? 11 : 10;
  std::this_thread::sleep_for(std::chrono::seconds(60));
  return 0;
}
