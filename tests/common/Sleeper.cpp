// A stand-in for the IDE and compiler processes in tests: copied to names such
// as bds.exe or DCC32.exe and started.
//
//   lumivar_sleeper                  sleeps 60 seconds, then exits with code 0
//   lumivar_sleeper --kill-own-name=DIR
//                                    calls TCommonFunctions::KillProcessByNameIn
//                                    with its own executable's file name and
//                                    DIR and exits with 11 when that answered
//                                    true, 10 when it answered false
//   lumivar_sleeper --hold FILE      opens FILE for reading and writing,
//                                    sharing nothing (Windows: share mode 0,
//                                    as a program that keeps its file locked),
//                                    and keeps it open for 60 seconds; exits
//                                    with 12 when the file cannot be opened
//   lumivar_sleeper --lock-ide=DIR   takes the operation lock of the IDE
//                                    rooted at DIR, as a running operation
//                                    does, makes the folder DIR\lock-taken to say so
//                                    and holds the lock for 60 seconds; exits
//                                    with 13 when the lock is not to be had
#include <chrono>
#include <cstring>
#include <cwchar>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "FileSystem.h"
#include "OperationLock.h"
#include "ProcessControl.h"
#include "UniqueHandle.h"

namespace {

String OwnFileName() {
  const String file = TCommonFunctions::GetModuleFile();
  const String dir = TCommonFunctions::GetModulePath();
  return file.substr(dir.size());
}

void Sleep60() { std::this_thread::sleep_for(std::chrono::seconds(60)); }

String ArgumentText(const char* text) {
#ifdef _WIN32
  // The argument arrives in the ANSI code page.
  const int n = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 1), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), n);
  wide.resize(std::wcslen(wide.c_str()));
  return wide;
#else
  return Utf8ToWide(text);
#endif
}

int HoldFile(const char* file) {
#ifdef _WIN32
  const String wide = ArgumentText(file);
  // The test that started the helper looks for the hold by opening the file
  // briefly with full sharing; an open of ours that meets one of those looks
  // fails for sharing, so it is tried again for a while.
  FileHandle held;
  for (int tries = 0; tries < 1000 && !held; ++tries) {
    held.Reset(::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!held && ::GetLastError() != ERROR_SHARING_VIOLATION) break;
    if (!held) ::Sleep(10);
  }
  if (!held) return 12;
  Sleep60();
#else
  const UniqueFd held(::open(file, O_RDWR | O_CLOEXEC));
  if (!held) return 12;
  Sleep60();
#endif
  return 0;
}

int LockIde(const char* dir) {
  const String root = ArgumentText(dir);
  OperationLock lock;
  String reason;
  if (lock.TryAcquire(root, reason) != OperationLock::Result::Acquired) return 13;
  FileSystem::CreateOneFolder(root + L"\\lock-taken");
  Sleep60();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The folder comes in the same argument, so that the tests' helper starter
  // passes it the same way on both systems.
  if (argc > 1 && std::strncmp(argv[1], "--kill-own-name=", 16) == 0)
    return TCommonFunctions::KillProcessByNameIn(OwnFileName(), ArgumentText(argv[1] + 16)) ? 11 : 10;
  if (argc > 2 && std::strcmp(argv[1], "--hold") == 0) return HoldFile(argv[2]);
  if (argc > 1 && std::strncmp(argv[1], "--lock-ide=", 11) == 0) return LockIde(argv[1] + 11);
  Sleep60();
  return 0;
}
