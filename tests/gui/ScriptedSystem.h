// A scripted stand-in for the system outside the main window, passed to the
// window in place of the real one: probe results
// and message-box answers come from the test, and every call that shows
// something, ends the process, opens the shell or changes the machine is
// written to an ordered log instead of happening. Process queries and kills
// can be forwarded to the real process table for tests with real processes.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <vector>

#include "AppSystem.h"
#include "Exceptions.h"

struct SystemCall {
  String what{};  // "box", "dialog", "report", "end", "kill", "running", "shell", "chs", "en", "version"
  String text{};  // message text, process name, file name ...
  String title{};
  UINT flags = 0;

  bool operator==(const SystemCall&) const = default;
};

// How a failing expectation prints a call.
inline std::ostream& operator<<(std::ostream& os, const SystemCall& c) {
  return os << WideToUtf8(c.what) << "(" << WideToUtf8(c.text) << "|" << WideToUtf8(c.title) << "|0x" << std::hex
            << c.flags << std::dec << ")";
}

// The text an error handed to an exception report shows: an Exception's
// message, another exception's what(), "?" for anything else.
inline String ReportedText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return Utf8ToWide(e.what());
  } catch (...) {
    return L"?";
  }
}

class ScriptedSystem : public IAppSystem {
 public:
  // Probe results.
  bool admin = true;
  bool uac = false;
  bool win64 = false;
  String productVersion = L"21.0";
  String rootDir = L"C:\\Studio\\";
  // File versions by exact path; any other path has none ("").
  std::map<String, String> versions;
  String modulePath = L"C:\\Tool\\";
  // Names (compared exactly) the fake process table reports as running: in
  // running, processes of the registered IDE; in runningElsewhere, processes
  // of another installation, which would count only if asked without a root
  // (the window never asks so).
  std::set<String> running;
  std::set<String> runningElsewhere;
  // Whether the desktop shell takes a link.
  bool desktopShellOpens = true;
  // When set, process queries and kills go to the real process table.
  bool realProcesses = false;
  // Answers of the message boxes in turn; IDOK once they run out.
  std::deque<int> answers;
  // Raised by ReadIdeRootDir when set.
  std::function<void()> rootDirThrows;
  // The two operations; both do nothing when unset.
  std::function<void(IEngineHost&)> switchToChinese;
  std::function<void(IEngineHost&)> restoreEnglish;
  // Called inside MessageDialog, to observe the window while it is up.
  std::function<void(const String&)> onDialog;

  std::vector<SystemCall> calls;

  // The real system, for realProcesses.
  RealAppSystem real;

  // The calls of one kind, in order.
  std::vector<SystemCall> Calls(const String& what) const {
    std::vector<SystemCall> out;
    for (const auto& c : calls)
      if (c.what == what) out.push_back(c);
    return out;
  }
  bool Ended() const { return !Calls(L"end").empty(); }

  bool IsAdministrator() override { return admin; }
  bool IsUacEnabled() override { return uac; }
  bool IsWin64() override { return win64; }
  String ReadIdeSetting(const String& key, const String& valueName) override {
    calls.push_back({L"setting", key, valueName});
    return productVersion;
  }
  String ReadIdeRootDir() override {
    if (rootDirThrows) rootDirThrows();
    return rootDir;
  }
  String GetFileVersionText(const String& fileName) override {
    calls.push_back({L"version", fileName});
    auto it = versions.find(fileName);
    return it == versions.end() ? String() : it->second;
  }
  // Recorded with the IDE root they were asked for as the title.
  bool IsProcessRunning(const String& exeName, const String& ideRoot) override {
    calls.push_back({L"running", exeName, ideRoot});
    if (realProcesses) return real.IsProcessRunning(exeName, ideRoot);
    return running.count(exeName) > 0 || (ideRoot.empty() && runningElsewhere.count(exeName) > 0);
  }
  bool KillProcessByName(const String& exeName, const String& ideRoot) override {
    calls.push_back({L"kill", exeName, ideRoot});
    if (realProcesses) return real.KillProcessByName(exeName, ideRoot);
    const bool killed = running.erase(exeName) > 0;
    return (ideRoot.empty() && runningElsewhere.erase(exeName) > 0) || killed;
  }
  String GetModulePath() override { return modulePath; }
  int ShowMessageBox(const String& text, const String& title, UINT flags) override {
    calls.push_back({L"box", text, title, flags});
    if (answers.empty()) return IDOK;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  void MessageDialog(const String& text) override {
    calls.push_back({L"dialog", text});
    if (onDialog) onDialog(text);
  }
  void ReportException(std::exception_ptr error) override { calls.push_back({L"report", ReportedText(error)}); }
  void EndProcess(UINT exitCode) override { calls.push_back({L"end", std::to_wstring(exitCode)}); }
  bool OpenInDesktopShell(const String& link) override {
    calls.push_back({L"shell", link});
    return desktopShellOpens;
  }
  String OperationLogPath() override { return logPath; }
  // Whether an operation may start is the engine's own answer, from the
  // test's IDE folder; it is not recorded.
  OperationStart AskToStart(const InstallContext& context, OperationKind kind) override {
    return ::AskToStart(context, kind);
  }
  // Recorded as "chs", "en" or "en accept-missing"; runs the test's stand-in.
  String RunOperation(OperationStart& start, IEngineHost& host, bool acceptMissingOriginals) override {
    const bool chinese = start.Kind() == OperationKind::Switch;
    calls.push_back({chinese ? L"chs" : acceptMissingOriginals ? L"en accept-missing" : L"en"});
    lastContext = start.Context();
    const std::function<void(IEngineHost&)>& operation = chinese ? switchToChinese : restoreEnglish;
    if (operation) operation(host);
    return String();
  }
  // The operation log the window writes ("" for none).
  String logPath;
  // The context the last operation was given.
  InstallContext lastContext;
  // What the recovery of an unfinished operation reports, one answer per
  // call (nothing found once they run out); it is recorded as "recover" only
  // when it finds something, so start-ups with nothing to recover log as before.
  std::deque<RecoveryOutcome> recoveries;
  int recoveryCalls = 0;
  RecoveryOutcome RecoverUnfinishedOperation(const InstallContext& context) override {
    ++recoveryCalls;
    lastContext = context;
    if (recoveries.empty()) return {};
    const RecoveryOutcome outcome = recoveries.front();
    recoveries.pop_front();
    calls.push_back({L"recover", String(), String(), 0});
    return outcome;
  }
};
