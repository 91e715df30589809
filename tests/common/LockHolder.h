// A helper process that holds an IDE's operation lock, as a running switch or
// restore does, until the test ends it. The sleeper helper (Sleeper.cpp,
// "--lock-ide=DIR") is found at LUMIVAR_SLEEPER.
#pragma once

#include <chrono>
#include <memory>
#include <thread>

#include "ChildProcess.h"
#include "FileSystem.h"
#include "Strings.h"

class LockHolder {
 public:
  // root is the IDE root, ending in a delimiter.
  explicit LockHolder(const String& root) : sign_(root + L"lock-taken") {
#ifdef _WIN32
    // A command line: quoted, and without the trailing backslash, which would
    // make the closing quote a literal one.
    String folder = root;
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    const String argument = L"--lock-ide=\"" + folder + L"\"";
#else
    const String argument = L"--lock-ide=" + root;  // one argument as it stands
#endif
    process_ = std::make_unique<ChildProcess>(Utf8ToWide(LUMIVAR_SLEEPER), argument);
    // The helper says it holds the lock by making a folder; it needs a moment
    // to start (seconds on a busy machine under Wine).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline && !FileSystem::DirectoryExists(sign_)) {
      if (process_->WaitForExit(0)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    holding_ = FileSystem::DirectoryExists(sign_);
  }
  ~LockHolder() { RemoveSign(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool Holding() const { return holding_; }
  // Ends the holder as a kill would: it never releases the lock itself. The
  // folder it made to say it holds the lock goes with it.
  bool Kill() {
    const bool ended = process_->EndButKeepHold(10000);
    RemoveSign();
    return ended;
  }

 private:
  void RemoveSign() {
    if (FileSystem::DirectoryExists(sign_)) FileSystem::RemoveEmptyFolder(sign_);
  }

  String sign_;
  std::unique_ptr<ChildProcess> process_;
  bool holding_ = false;
};
