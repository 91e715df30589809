// Process control against real processes: copies of the sleeper helper started
// under the names the tool looks for. Outside Wine every name carries this
// test's process id, so a run never touches processes of anybody else on the
// machine.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "ChildProcess.h"
#include "FileInspection.h"
#include "ProcessControl.h"
#include "ProcessTable.h"
#include "TempDir.h"

namespace {

constexpr int kExitTimeoutMs = 10000;

#ifdef _WIN32
const String kSleeperFile = L"lumivar_sleeper.exe";
#else
const String kSleeperFile = L"lumivar_sleeper";
#endif

// Under Wine the process table holds only the processes of the test's own
// prefix, so the helpers run under the IDE's real names (BDS.EXE, DCC32.exe).
// Elsewhere every process of the machine is listed and could be ended (a
// developer's open IDE among them): there the names carry the test's process id.
bool RunsUnderWine() {
#ifdef _WIN32
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

String Tag() { return RunsUnderWine() ? L"" : L"-" + std::to_wstring(ProcessTable::CurrentProcessId()); }

String SleeperPath() { return TCommonFunctions::GetModulePath() + kSleeperFile; }

String OwnFileName() { return TCommonFunctions::GetModuleFile().substr(TCommonFunctions::GetModulePath().size()); }

bool IsListed(std::uint32_t id) {
  bool found = false;
  ProcessTable::Walk([&](const ProcessEntry& e) { found = found || e.processId == id; });
  return found;
}

// Copies of the sleeper, each in its own sub-folder (names that differ only in
// case cannot share a folder on Windows), started and ended with the test.
class Sleepers {
 public:
  ChildProcess& Start(const String& exeName, const String& argument = String()) {
    const String folder = dir_.Sub(std::to_wstring(processes_.size()));
    std::filesystem::create_directory(ToFsPath(folder));
    return StartAt(folder + NativeSeparator() + exeName, argument);
  }

  // A copy at path (below Folder()), started.
  ChildProcess& StartAt(const String& path, const String& argument = String()) {
    CopyExecutable(SleeperPath(), path);
    processes_.push_back(std::make_unique<ChildProcess>(path, argument));
    ChildProcess& p = *processes_.back();
    // Wait (bounded) until the snapshot shows the new process.
    for (int i = 0; i < 500 && !IsListed(p.Id()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return p;
  }

  // The folder every copy lies below, without a trailing separator.
  const String& Root() const { return dir_.Path(); }

  // A folder below the helpers' temp folder (created with its parents), with
  // a trailing separator.
  String Folder(const String& relative) const {
    const String folder = dir_.Sub(relative);
    std::filesystem::create_directories(ToFsPath(folder));
    return folder + NativeSeparator();
  }

 private:
  TempDir dir_;
  std::vector<std::unique_ptr<ChildProcess>> processes_;  // ended before dir_ is removed
};

TEST(ProcessTable, ListsStartedProcessUnderItsFileName) {
  Sleepers sleepers;
  const String name = L"Lister" + Tag() + L".exe";
  const ChildProcess& p = sleepers.Start(name);
  String listed;
  bool self = false;
  ASSERT_TRUE(ProcessTable::Walk([&](const ProcessEntry& e) {
    if (e.processId == p.Id()) listed = e.exeName;
    if (e.processId == ProcessTable::CurrentProcessId()) self = true;
  }));
  EXPECT_EQ(listed, name);
  EXPECT_TRUE(self);
}

TEST(CommonFunctions, IsProcessRunningInMatchesListedNames) {
  Sleepers sleepers;
  const String tag = Tag();
  sleepers.Start(L"BDS" + tag + L".EXE");
  sleepers.Start(L"Bds" + tag + L"b.exe");
  sleepers.Start(L"\u00C4rger" + tag + L".exe");  // "Ärger"
  struct Case {
    String query;
    bool expected;
  };
  const Case cases[] = {
      {L"bds" + tag + L".exe", true},          // listed upper-case
      {L"bds" + tag + L"b.exe", true},         // listed mixed case
      {L"BDS" + tag + L"B.EXE", true},
      {L"bds" + tag, false},                   // extension left out
      {L"bds" + tag + L"b", false},
      {L"bds" + tag + L".exe ", false},        // trailing blank
      {L" bds" + tag + L".exe", false},
      {L"bds" + tag + L".*", false},           // no wildcards
      {L"\u00E4rger" + tag + L".exe", false},  // differs in a non-ASCII letter's case
      {L"\u00C4RGER" + tag + L".EXE", true},   // differs only in a-z
      {L"absent" + tag + L".exe", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TCommonFunctions::IsProcessRunningIn(c.query, sleepers.Root()), c.expected) << WideToUtf8(c.query);
}

TEST(CommonFunctions, IsProcessRunningInCountsTheCallingProcess) {
  const String own = OwnFileName(), folder = TCommonFunctions::GetModulePath();
  EXPECT_TRUE(TCommonFunctions::IsProcessRunningIn(own, folder)) << WideToUtf8(own);
  EXPECT_TRUE(TCommonFunctions::IsProcessRunningIn(AsciiUpperCase(own), folder));
}

TEST(CommonFunctions, KillProcessByNameInEndsEveryMatchAndNothingElse) {
  Sleepers sleepers;
  const String tag = Tag();
  ChildProcess& first = sleepers.Start(L"DCC32" + tag + L".exe");
  ChildProcess& second = sleepers.Start(L"DCC32" + tag + L".exe");
  ChildProcess& otherCase = sleepers.Start(L"dcc32" + tag + L".EXE");
  ChildProcess& bystander = sleepers.Start(L"DCC64" + tag + L".exe");

  EXPECT_TRUE(TCommonFunctions::KillProcessByNameIn(L"Dcc32" + tag + L".exe", sleepers.Root()));
  for (ChildProcess* p : {&first, &second, &otherCase}) {
    const auto status = p->WaitForExit(kExitTimeoutMs);
    ASSERT_TRUE(status.has_value()) << "process " << p->Id() << " still runs";
    EXPECT_TRUE(EndedByKill(*status)) << "signalled " << status->signalled << " code " << status->code;
  }
  EXPECT_FALSE(bystander.WaitForExit(0).has_value());
  EXPECT_FALSE(TCommonFunctions::IsProcessRunningIn(L"DCC32" + tag + L".exe", sleepers.Root()));
  EXPECT_TRUE(TCommonFunctions::IsProcessRunningIn(L"DCC64" + tag + L".exe", sleepers.Root()));
}

TEST(CommonFunctions, KillProcessByNameInAnswersFalseWithoutMatch) {
  Sleepers sleepers;
  const String tag = Tag();
  ChildProcess& p = sleepers.Start(L"delphi32" + tag + L".exe");
  // Neither a name without its extension nor one with a trailing blank matches.
  EXPECT_FALSE(TCommonFunctions::KillProcessByNameIn(L"delphi32" + tag, sleepers.Root()));
  EXPECT_FALSE(TCommonFunctions::KillProcessByNameIn(L"delphi32" + tag + L".exe ", sleepers.Root()));
  EXPECT_FALSE(TCommonFunctions::KillProcessByNameIn(L"absent" + tag + L".exe", sleepers.Root()));
  EXPECT_FALSE(p.WaitForExit(0).has_value());
}

// The sleeper in its probe mode calls KillProcessByNameIn with its own name and
// the folder all copies lie below, and reports the answer through its exit
// code (10: false, 11: true); a probe that ended itself would report nothing
// of the kind.
TEST(CommonFunctions, KillProcessByNameInNeverEndsTheCallingProcess) {
  const String tag = Tag();
  {
    Sleepers sleepers;
    ChildProcess& probe = sleepers.Start(L"bds" + tag + L".exe", L"--kill-own-name=" + sleepers.Root());
    const auto status = probe.WaitForExit(kExitTimeoutMs);
    ASSERT_TRUE(status.has_value());
    EXPECT_FALSE(status->signalled);
    EXPECT_EQ(status->code, 10) << "alone under its name: answers false and lives on";
  }
  {
    Sleepers sleepers;
    ChildProcess& twin = sleepers.Start(L"bds" + tag + L".exe");
    ChildProcess& probe = sleepers.Start(L"BDS" + tag + L".exe", L"--kill-own-name=" + sleepers.Root());
    const auto status = probe.WaitForExit(kExitTimeoutMs);
    ASSERT_TRUE(status.has_value());
    EXPECT_FALSE(status->signalled);
    EXPECT_EQ(status->code, 11) << "ended its twin: answers true and lives on";
    const auto twinStatus = twin.WaitForExit(kExitTimeoutMs);
    ASSERT_TRUE(twinStatus.has_value());
    EXPECT_TRUE(EndedByKill(*twinStatus));
  }
}

// A process that has ended is not running, even while its parent still holds
// it (an unreaped child on Linux, an open process handle on Windows).
TEST(CommonFunctions, EndedProcessIsNeitherRunningNorKilled) {
  Sleepers sleepers;
  const String name = L"ended" + Tag() + L".exe";
  ChildProcess& p = sleepers.Start(name);
  ASSERT_TRUE(TCommonFunctions::IsProcessRunningIn(name, sleepers.Root()));
  ASSERT_TRUE(p.EndButKeepHold(kExitTimeoutMs));
  EXPECT_FALSE(TCommonFunctions::IsProcessRunningIn(name, sleepers.Root()));
  EXPECT_FALSE(TCommonFunctions::KillProcessByNameIn(name, sleepers.Root()));
}

// Two installations run processes of one name: asked for one installation's
// root, only the process whose program file lies inside it counts and ends.
TEST(CommonFunctions, ProcessesOfOneInstallationOnly) {
  Sleepers sleepers;
  const String name = L"bds" + Tag() + L".exe";
  const String root = sleepers.Folder(L"Studio"), other = sleepers.Folder(L"Other"), empty = sleepers.Folder(L"Empty");
  ChildProcess& ours = sleepers.StartAt(sleepers.Folder(L"Studio\\bin") + name);
  ChildProcess& theirs = sleepers.StartAt(sleepers.Folder(L"Other\\bin") + name);

  struct Case {
    const char* what;
    String root;
    bool running;
  };
  std::vector<Case> cases = {
      {"this installation", root, true},
      {"the other installation", other, true},
      {"an installation without processes", empty, false},
      {"a root below the program's folder", sleepers.Folder(L"Studio\\bin\\sub"), false},
      {"this installation, another spelling", root + L"bin" + NativeSeparator() + L".." + NativeSeparator(), true},
      {"a root that does not exist", root + L"missing", false},
  };
#ifndef _WIN32
  const String alias = sleepers.Folder(L"links") + L"studio";
  std::filesystem::create_directory_symlink(WideToUtf8(root), WideToUtf8(alias));
  cases.push_back({"this installation through a link", alias, true});
#endif
  for (const auto& c : cases)
    EXPECT_EQ(TCommonFunctions::IsProcessRunningIn(name, c.root), c.running) << c.what;

  EXPECT_FALSE(TCommonFunctions::KillProcessByNameIn(name, empty));
  EXPECT_TRUE(TCommonFunctions::KillProcessByNameIn(name, root));
  const auto status = ours.WaitForExit(kExitTimeoutMs);
  ASSERT_TRUE(status.has_value()) << "this installation's process still runs";
  EXPECT_TRUE(EndedByKill(*status));
  EXPECT_FALSE(theirs.WaitForExit(300).has_value()) << "the other installation's process ended";
  EXPECT_FALSE(TCommonFunctions::IsProcessRunningIn(name, root));
  EXPECT_TRUE(TCommonFunctions::IsProcessRunningIn(name, other));
}

TEST(ProcessTable, ProgramPathNamesTheStartedFile) {
  Sleepers sleepers;
  const String path = sleepers.Folder(L"where") + L"Program" + Tag() + L".exe";
  const ChildProcess& p = sleepers.StartAt(path);
  const auto program = ProcessTable::ProgramPath(p.Id());
  ASSERT_TRUE(program.has_value());
  const auto expected = FileInspection::IdentityOf(path), found = FileInspection::IdentityOf(*program);
  ASSERT_TRUE(expected.has_value());
  ASSERT_TRUE(found.has_value()) << WideToUtf8(*program);
  EXPECT_TRUE(FileInspection::SameEntry(*expected, *found)) << WideToUtf8(*program);
  EXPECT_FALSE(ProcessTable::ProgramPath(0xFFFFFFF0u).has_value());
}

// One opening of the process: the decision gets the program's path as that
// handle gives it, and the same handle ends the process only when it says so.
TEST(ProcessTable, TerminateIfAsksAboutTheProcessItEnds) {
  Sleepers sleepers;
  const String path = sleepers.Folder(L"where") + L"Ended" + Tag() + L".exe";
  ChildProcess& p = sleepers.StartAt(path);
  const auto expected = FileInspection::IdentityOf(path);
  ASSERT_TRUE(expected.has_value());
  std::vector<String> asked;
  const auto answer = [&](bool end) {
    return [&asked, end](const String& program) {
      asked.push_back(program);
      return end;
    };
  };

  EXPECT_FALSE(ProcessTable::TerminateIf(p.Id(), answer(false)));
  EXPECT_FALSE(p.WaitForExit(300).has_value()) << "ended although the decision was no";
  EXPECT_TRUE(ProcessTable::TerminateIf(p.Id(), answer(true)));
  const auto status = p.WaitForExit(kExitTimeoutMs);
  ASSERT_TRUE(status.has_value()) << "still runs although the decision was yes";
  EXPECT_TRUE(EndedByKill(*status));
  ASSERT_EQ(asked.size(), 2u);
  for (const String& program : asked) {
    const auto found = FileInspection::IdentityOf(program);
    ASSERT_TRUE(found.has_value()) << WideToUtf8(program);
    EXPECT_TRUE(FileInspection::SameEntry(*expected, *found)) << WideToUtf8(program);
  }
  // No such process: nothing to ask about.
  EXPECT_FALSE(ProcessTable::TerminateIf(0xFFFFFFF0u, answer(true)));
  EXPECT_EQ(asked.size(), 2u);
}

#ifndef _WIN32
// Removing a running program's file does not change the name it is listed under.
TEST(ProcessTable, ProcessWhoseFileWasRemovedKeepsItsName) {
  Sleepers sleepers;
  const String name = L"removed" + Tag() + L".exe";
  const ChildProcess& p = sleepers.Start(name);
  const std::string link = "/proc/" + std::to_string(p.Id()) + "/exe";
  ASSERT_TRUE(std::filesystem::remove(std::filesystem::read_symlink(link)));
  String listed;
  ASSERT_TRUE(ProcessTable::Walk([&](const ProcessEntry& e) {
    if (e.processId == p.Id()) listed = e.exeName;
  }));
  EXPECT_EQ(listed, name);
}
#endif

TEST(CommonFunctions, NameMatchingRules) {
  struct Case {
    String listed;
    String given;
    bool running;
    bool kill;
  };
#ifdef _WIN32
  const bool slashIsDelimiter = false;
#else
  const bool slashIsDelimiter = true;
#endif
  const Case cases[] = {
      {L"bds.exe", L"BDS.EXE", true, true},
      {L"C:\\Program Files\\Embarcadero\\bds.exe", L"bds.exe", true, false},  // file-name part after "\"
      {L"C:bds.exe", L"bds.exe", true, false},                                // ... or after ":"
      {L"C:\\bin\\bds.exe", L"c:\\BIN\\BDS.exe", true, true},                 // whole listed name
      {L"bds.exe", L"C:\\bds.exe", false, false},
      {L"C:\\bds.exe\\", L"bds.exe", false, false},                           // nothing after the delimiter
      {L"/usr/bin/bds.exe", L"bds.exe", slashIsDelimiter, false},
      {L"", L"", true, true},
      {L"\u00C9.exe", L"\u00E9.exe", false, false},                           // only a-z fold
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProcessNameMatch::MatchesRunning(c.listed, c.given), c.running) << WideToUtf8(c.listed);
    EXPECT_EQ(ProcessNameMatch::MatchesKill(c.listed, c.given), c.kill) << WideToUtf8(c.listed);
  }
}

TEST(CommonFunctions, ModulePathIsTheExecutablesFolderWithItsDelimiter) {
  const String file = TCommonFunctions::GetModuleFile();
  const String path = TCommonFunctions::GetModulePath();
#ifdef _WIN32
  EXPECT_EQ(path.back(), L'\\');
  EXPECT_EQ(file.find(L'/'), String::npos);
#else
  EXPECT_EQ(path.back(), L'/');
#endif
  ASSERT_LT(path.size(), file.size());
  EXPECT_EQ(file.compare(0, path.size(), path), 0);
  const String name = file.substr(path.size());
  EXPECT_EQ(name.find_first_of(L"\\:/"), String::npos) << WideToUtf8(name);
#ifdef _WIN32
  EXPECT_EQ(AsciiLowerCase(name), L"common_test.exe");
  EXPECT_NE(::GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
#else
  EXPECT_EQ(name, L"common_test");
  EXPECT_TRUE(std::filesystem::is_regular_file(WideToUtf8(file)));
#endif
}

}  // namespace
