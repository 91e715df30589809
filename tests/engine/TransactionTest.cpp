// All or nothing: every step of the switch and of the restore failed in turn
// (each failure takes every change back and names its file), every step
// ended by a simulated kill and taken back at the next start, a rollback that
// cannot finish and its later recovery, the journal's format, and the cases
// that used to lose the user's files.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "EngineCalls.h"
#include "EngineFixture.h"
#include "FaultInjection.h"
#include "FileSystem.h"
#include "FileSystemNative.h"
#include "InstalledList.h"
#include "Journal.h"
#include "LocalizationEngine.h"
#include "MessageTable.h"
#include "ProtectedFolder.h"
#include "RecordLines.h"
#include "Registry.h"
#include "RegistrySnapshot.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace {

const wchar_t* const kBds = L"\\Software\\Embarcadero\\BDS\\15.0";

enum class Op { Switch, Restore };

const char* NameOf(Op op) { return op == Op::Switch ? "switch" : "restore"; }

void RunOperation(Op op, const InstallContext& context, IEngineHost& host) {
  op == Op::Switch ? SwitchToChinese(context, host) : RestoreEnglish(context, host);
}

// The layout of the tables: besides the small IDE and pack of the other
// tests, the IDE already has one of the pack's .chs files and a style sheet
// the pack replaces beyond the two, and ObjRepos\chs holds a template of the
// user's, so every kind of step occurs in both operations.
void Arrange(EngineLayout& l) {
  l.MakeIde();
  l.MakePack({L"a.chs", L"B.CHS", L"readme.txt"});
  WriteTextFile(l.ide + L"bin\\B.CHS", "the IDE's own B");
  WriteTextFile(l.tool + L"Welcomepage\\css\\print.css", "print-chs");
  WriteTextFile(l.ide + L"Welcomepage\\css\\print.css", "print-en");
  WriteTextFile(l.ide + L"ObjRepos\\chs\\mine\\template.pas", "mine");
}

// A layout ready for op: for the restore, switched first, and the Chinese
// IDE has saved its layout again since.
struct Scenario {
  EngineLayout l;
  explicit Scenario(Op op) {
    Arrange(l);
    if (op == Op::Restore) {
      RecordingHost host;
      SwitchToChinese(l.Context(), host);
      SetValue(String(kBds) + L"\\Toolbars\\Standard", L"Visible", L"0");
      SetValue(String(kBds) + L"\\ToolForm", L"Collapsed Categories", L"Delphi 文件");
      SetValue(String(kBds) + L"\\ToolForm\\Mapping", L"Map", L"2");
    }
  }
  InstallContext Context() const { return l.Context(); }
};

String Slashes(String s) {
  for (auto& c : s)
    if (c == L'\\') c = L'/';
  return s;
}

// True when the message names one of the files (or registry names) the
// fault hit; a file under a temporary name counts as the file it becomes.
bool NamesFailedFile(const String& message, const std::vector<String>& names) {
  const String suffix = L".lumivar-new";
  for (String name : names) {
    for (auto pos = name.find(suffix); pos != String::npos; pos = name.find(suffix)) name.erase(pos, suffix.size());
    if (Slashes(message).find(Slashes(name)) != String::npos) return true;
  }
  return false;
}

String Joined(const std::vector<String>& names) {
  String out;
  for (const auto& n : names) out += n + L" | ";
  return out;
}

// The calls a table fails in turn: every one natively; under Windows (Wine),
// where each run costs much more, an even sample that keeps the first and
// the last.
std::vector<int> CallsToTry(int calls) {
#ifdef _WIN32
  constexpr int kSamples = 6;
#else
  constexpr int kSamples = 1 << 30;
#endif
  std::vector<int> out;
  if (calls <= kSamples) {
    for (int n = 1; n <= calls; ++n) out.push_back(n);
    return out;
  }
  for (int i = 0; i < kSamples; ++i) out.push_back(1 + static_cast<int>((static_cast<long long>(calls - 1) * i) / (kSamples - 1)));
  return out;
}

class TransactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FaultInjection::Reset();
    ClearIdeRegistry();
    SetLocaleValue(L"C:\\Program Files\\Embarcadero\\Studio\\15.0\\bin\\bds.exe", L"EN");
    SetLocaleValue(L"Other", L"DE");
    SetValue(String(kBds) + L"\\Toolbars\\Standard", L"Visible", L"1");
    SetValue(String(kBds) + L"\\ToolForm", L"Collapsed Categories", L"Delphi Files");
    SetValue(String(kBds) + L"\\ToolForm", L"Width", L"200");
    SetValue(String(kBds) + L"\\ToolForm\\Mapping", L"Map", L"1");
    SetValue(String(kBds), L"ProductVersion", L"21.0");
  }
  void TearDown() override {
    FaultInjection::Reset();
    ClearIdeRegistry();
  }

  // The faultable calls of a complete run of op.
  int CallsOf(Op op) {
    Scenario s(op);
    FaultInjection::Reset();
    RecordingHost host;
    RunOperation(op, s.Context(), host);
    const int calls = FaultInjection::Count(FaultKind::Any);
    FaultInjection::Reset();
    return calls;
  }

  // The state after a complete run of op, and the recovery's fresh registry.
  WorldState StateAfter(Op op) {
    SetUp();
    Scenario s(op);
    RecordingHost host;
    RunOperation(op, s.Context(), host);
    return CaptureState(s.l);
  }
};

}  // namespace

TEST_F(TransactionTest, EveryStepFailedInTurnChangesNothing) {
  for (const Op op : {Op::Switch, Op::Restore}) {
    const int calls = CallsOf(op);
    ASSERT_GT(calls, 30) << NameOf(op);
    // The last call deletes the journal after the commit: its failure leaves
    // the operation done (JournalThatCannotBeDeletedIsNamedWithTheReason).
    for (const int n : CallsToTry(calls - 1)) {
      SCOPED_TRACE(std::string(NameOf(op)) + ", failing call " + std::to_string(n));
      SetUp();
      Scenario s(op);
      const WorldState before = CaptureState(s.l);
      const IdeLanguage language = InstalledLanguage(s.Context());
      FaultInjection::FailNth(FaultKind::Any, n);
      RecordingHost host;
      const auto [message, undone] = FailureOf([&] { RunOperation(op, s.Context(), host); });
      EXPECT_TRUE(undone) << WideToUtf8(message);
      const String name = LoadMessageText(op == Op::Switch ? TextId::SwitchOperation : TextId::RestoreOperation);
      EXPECT_EQ(message.rfind(name + L"没有完成，已撤销本次操作的全部更改，IDE 与操作前完全相同。", 0), 0u)
          << WideToUtf8(message);
      EXPECT_TRUE(NamesFailedFile(message, FaultInjection::LastFailedNames()))
          << WideToUtf8(message) << "\nfailed: " << WideToUtf8(Joined(FaultInjection::LastFailedNames()));
      EXPECT_EQ(CaptureState(s.l), before);
      EXPECT_EQ(InstalledLanguage(s.Context()), language);
      FaultInjection::Reset();
    }
  }
}

TEST_F(TransactionTest, EveryStepKilledInTurnIsTakenBackAtTheNextStart) {
  for (const Op op : {Op::Switch, Op::Restore}) {
    const int calls = CallsOf(op);
    const WorldState done = StateAfter(op);
    for (const int n : CallsToTry(calls)) {
      SCOPED_TRACE(std::string(NameOf(op)) + ", killed at call " + std::to_string(n));
      SetUp();
      Scenario s(op);
      const WorldState before = CaptureState(s.l);
      FaultInjection::KillAtNth(FaultKind::Any, n);
      RecordingHost host;
      EXPECT_THROW(RunOperation(op, s.Context(), host), FaultInjection::SimulatedKill);
      FaultInjection::Reset();
      // Until the next start takes it back, neither operation may run.
      if (InstalledLanguage(s.Context()) == IdeLanguage::Unfinished) {
        RecordingHost refused;
        EXPECT_THROW(RunOperation(Op::Switch, s.Context(), refused), EOperationRefused);
        EXPECT_THROW(RunOperation(Op::Restore, s.Context(), refused), EOperationRefused);
        EXPECT_TRUE(refused.events.empty());
      }
      const RecoveryOutcome outcome = RecoverUnfinishedOperation(s.Context());
      if (outcome.result == RecoveryResult::Finished) {
        // Killed after the journal said every change was made: the clean-up is finished.
        EXPECT_EQ(CaptureState(s.l), done);
      } else {
        EXPECT_EQ(CaptureState(s.l), before);
        if (outcome.result == RecoveryResult::Undone) {
          const String name = LoadMessageText(op == Op::Switch ? TextId::SwitchOperation : TextId::RestoreOperation);
          EXPECT_EQ(outcome.message, FormatMessageText(TextId::UnfinishedUndone, {name}));
        } else {
          EXPECT_EQ(outcome.result, RecoveryResult::NothingFound) << WideToUtf8(outcome.message);
        }
      }
      EXPECT_NE(InstalledLanguage(s.Context()), IdeLanguage::Unfinished);
    }
  }
}

TEST_F(TransactionTest, KilledWhileTakingBackIsTakenBackAtTheNextStart) {
  for (const Op op : {Op::Switch, Op::Restore}) {
    // The calls up to the commit: the last call deletes the journal after it.
    const int calls = CallsOf(op) - 1;
    const WorldState done = StateAfter(op);
    // Fail the last step (the journal's commit), so that everything is taken
    // back; count the calls of taking back.
    int rollbackCalls = 0;
    {
      SetUp();
      Scenario s(op);
      FaultInjection::Reset();
      FaultInjection::FailNth(FaultKind::Any, calls);
      RecordingHost host;
      EXPECT_THROW(RunOperation(op, s.Context(), host), EOperationFailed);
      rollbackCalls = FaultInjection::Count(FaultKind::Any) - calls;
      FaultInjection::Reset();
    }
    ASSERT_GT(rollbackCalls, 5) << NameOf(op);
    for (const int k : CallsToTry(rollbackCalls)) {
      SCOPED_TRACE(std::string(NameOf(op)) + ", killed at call " + std::to_string(k) + " of taking back");
      SetUp();
      Scenario s(op);
      const WorldState before = CaptureState(s.l);
      FaultInjection::FailNth(FaultKind::Any, calls);
      FaultInjection::KillAtNth(FaultKind::Any, calls + k);
      RecordingHost host;
      EXPECT_THROW(RunOperation(op, s.Context(), host), FaultInjection::SimulatedKill);
      FaultInjection::Reset();
      // The failed commit may have reached the disk: killed before its
      // rollback record is written, the operation is finished instead.
      const RecoveryOutcome outcome = RecoverUnfinishedOperation(s.Context());
      if (outcome.result == RecoveryResult::Finished) {
        EXPECT_EQ(k, 1);
        EXPECT_EQ(CaptureState(s.l), done);
      } else {
        EXPECT_EQ(outcome.result, RecoveryResult::Undone) << WideToUtf8(outcome.message);
        EXPECT_EQ(CaptureState(s.l), before);
      }
    }
  }
}

namespace {

// A host that does something to the IDE when the progress reaches a position.
class MeddlingHost : public RecordingHost {
 public:
  MeddlingHost(int position, std::function<void()> act) : position_(position), act_(std::move(act)) {}
  void SetProgressPosition(int position) override {
    RecordingHost::SetProgressPosition(position);
    if (position == position_) act_();
  }

 private:
  int position_;
  std::function<void()> act_;
};

}  // namespace

TEST_F(TransactionTest, RollbackThatCannotFinishSaysWhatIsLeftAndTriesAgain) {
  Scenario s(Op::Restore);
  const WorldState before = CaptureState(s.l);
  const String chs = s.l.ide + L"Welcomepage\\chs";
  // While the restore runs, something makes Welcomepage\chs again after the
  // restore took it out; then the locale values cannot be written. Taking
  // the restore back cannot put the set-aside folder in its place.
  MeddlingHost host(90, [&] { WriteTextFile(chs + L"\\intruder.txt", "in the way"); });
  FaultInjection::FailNth(FaultKind::RegistryWrite, 1);
  bool failed = false;
  String journal;
  try {
    RestoreEnglish(s.Context(), host);
  } catch (const EOperationFailed& e) {
    failed = true;
    EXPECT_FALSE(e.Undone());
    journal = JournalPath(s.Context());
    const String message = e.Message();
    EXPECT_EQ(message.rfind(L"还原英文版没有完成，撤销更改时也出错，IDE 中还留有本次操作的部分更改。", 0), 0u)
        << WideToUtf8(message);
    EXPECT_NE(message.find(L"没有撤销的更改：\r\n" + chs + L" 的原文件没有放回，仍在 " + s.l.ide + L"Lumivar.state\\aside"),
              String::npos)
        << WideToUtf8(message);
    EXPECT_NE(message.find(L"操作记录保存在 " + journal), String::npos) << WideToUtf8(message);
  }
  ASSERT_TRUE(failed);
  FaultInjection::Reset();
  // Blocked until taken back: neither operation runs, and the start-up
  // recovery says what is still left while the obstacle is there.
  EXPECT_EQ(InstalledLanguage(s.Context()), IdeLanguage::Unfinished);
  RecordingHost refused;
  EXPECT_THROW(SwitchToChinese(s.Context(), refused), EOperationRefused);
  RecoveryOutcome outcome = RecoverUnfinishedOperation(s.Context());
  EXPECT_EQ(outcome.result, RecoveryResult::NotUndone);
  EXPECT_EQ(outcome.message.rfind(L"上次的还原英文版没有完成，它所做的更改未能全部撤销，在此之前不能切换或还原。", 0), 0u)
      << WideToUtf8(outcome.message);
  EXPECT_NE(outcome.message.find(chs + L" 的原文件没有放回"), String::npos) << WideToUtf8(outcome.message);
  // Once the obstacle is gone, the next start takes the rest back.
  FileSystem::DeleteDirectoryTree(chs);
  outcome = RecoverUnfinishedOperation(s.Context());
  EXPECT_EQ(outcome.result, RecoveryResult::Undone) << WideToUtf8(outcome.message);
  EXPECT_EQ(outcome.message, L"上次的还原英文版没有完成（程序被结束或电脑断电），已撤销它所做的全部更改，IDE 已恢复到操作之前的状态。");
  EXPECT_EQ(CaptureState(s.l), before);
  EXPECT_EQ(InstalledLanguage(s.Context()), IdeLanguage::Chinese);
  // And the restore then runs through.
  RecordingHost back;
  RestoreEnglish(s.Context(), back);
  EXPECT_EQ(ReadTextFile(s.l.ide + L"Welcomepage\\css\\bdshome.css"), "bdshome-en");
}

TEST_F(TransactionTest, JournalIsPlainTextWrittenAheadOfEachStep) {
  Scenario s(Op::Switch);
  // Killed at the copy of the first resource file: the journal holds the
  // header and the undo of every step journaled so far, in plain text.
  FaultInjection::KillAtNth(FaultKind::Copy, 1);
  RecordingHost host;
  EXPECT_THROW(SwitchToChinese(s.Context(), host), FaultInjection::SimulatedKill);
  FaultInjection::Reset();
  const std::string text = ReadTextFile(JournalPath(s.Context()));
  const DecodedRecords decoded = DecodeRecordLines(text);
  EXPECT_FALSE(decoded.damaged);
  EXPECT_FALSE(decoded.tornTail);
  ASSERT_GT(decoded.records.size(), 6u);
  const auto& r = decoded.records;
  EXPECT_EQ(r[0], (RecordFields{L"lumivar-journal", L"2"}));
  EXPECT_EQ(r[1], (RecordFields{L"operation", L"switch"}));
  EXPECT_EQ(r[2], (RecordFields{L"state-folder", L"new"}));
  // Every path is relative to the IDE root.
  EXPECT_EQ(r[3], (RecordFields{L"aside", L"Lumivar.state\\aside"}));
  EXPECT_EQ(r[4][0], L"undo");
  EXPECT_EQ(r[4][1], L"reset-layout");
  EXPECT_EQ(r[4][2], String(kBds) + L"\\Toolbars");
  // The line as it stands in the file.
  const std::string addFile = "undo\tadd-file\tbin\\a.chs\t#";
  EXPECT_NE(text.find("\n" + addFile), std::string::npos) << text;
  EXPECT_NE(text.find("undo\treplace-file\tbin\\B.CHS\tbin\\EN_bak\\B.CHS\t#"), std::string::npos);
  EXPECT_EQ(text.find("commit"), std::string::npos);

  // A last record cut short by a power loss is a step that never ran: the
  // journal still reads, without it.
  const String path = JournalPath(s.Context());
  WriteTextFile(path, text + "undo\tadd-file\tC:\\somewhere\t#1234");
  JournalContents contents;
  String reason;
  EXPECT_EQ(ReadJournal(path, contents, reason), JournalReadResult::Read);
  EXPECT_EQ(contents.undos.size(), decoded.records.size() - 4);
  // A damaged record before the end makes it untrustworthy: nothing is
  // taken back, the message says so, and the operations stay blocked.
  std::string damaged = text;
  damaged[damaged.find(addFile) + 5] = 'X';
  WriteTextFile(path, damaged);
  EXPECT_EQ(ReadJournal(path, contents, reason), JournalReadResult::Damaged);
  const RecoveryOutcome outcome = RecoverUnfinishedOperation(s.Context());
  EXPECT_EQ(outcome.result, RecoveryResult::NotUndone);
  // The message lists what the tool's folder holds before any advice to
  // delete it (here nothing beside the journal).
  EXPECT_EQ(outcome.message, FormatMessageText(TextId::JournalDamaged, {path, s.l.ide + L"Lumivar.state",
                                                                         LoadMessageText(TextId::StateFolderOnlyJournal)}));
  EXPECT_EQ(InstalledLanguage(s.Context()), IdeLanguage::Unfinished);
  // The intact journal put back is taken back in full.
  WriteTextFile(path, text);
  EXPECT_EQ(RecoverUnfinishedOperation(s.Context()).result, RecoveryResult::Undone);
  EXPECT_FALSE(PathExists(s.l.ide + L"Lumivar.state"));
}

TEST_F(TransactionTest, RecordLinesKeepEveryCharacterAndShowTornWrites) {
  const RecordFields fields = {L"tab\there", L"line\r\nbreak", L"100%", L"", L"中文路径\\文件.css", L"#end"};
  const std::string line = EncodeRecordLine(fields);
  EXPECT_EQ(line.find('\r'), std::string::npos);
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  const std::string two = line + EncodeRecordLine({L"second"});
  DecodedRecords d = DecodeRecordLines(two);
  ASSERT_EQ(d.records.size(), 2u);
  EXPECT_EQ(d.records[0], fields);
  EXPECT_FALSE(d.tornTail);
  EXPECT_FALSE(d.damaged);
  // Every cut inside the second line leaves the first one intact.
  for (std::size_t cut = line.size() + 1; cut < two.size(); ++cut) {
    d = DecodeRecordLines(two.substr(0, cut));
    EXPECT_EQ(d.records.size(), 1u) << cut;
    EXPECT_TRUE(d.tornTail) << cut;
    EXPECT_FALSE(d.damaged) << cut;
  }
  // A changed byte in a line that is not the last is damage.
  std::string bad = two;
  bad[2] = 'x';
  d = DecodeRecordLines(bad);
  EXPECT_TRUE(d.damaged);
}

TEST_F(TransactionTest, DamagedInstalledListRefusesTheRestoreAndChangesNothing) {
  Scenario s(Op::Restore);
  const String path = InstalledListPath(s.Context());
  const std::string intact = ReadTextFile(path);
  std::vector<InstalledEntry> entries;
  ASSERT_EQ(ReadInstalledList(s.Context(), entries), InstalledListState::Read);
  EXPECT_FALSE(entries.empty());
  const std::size_t secondLine = intact.find('\n') + 1;
  std::string changedByte = intact;
  changedByte[secondLine + 2] = static_cast<char>(changedByte[secondLine + 2] ^ 1);
  const std::string cases[] = {
      changedByte,                                 // a line's check sum no longer matches
      intact.substr(0, intact.size() - 3),         // the last line cut short
      EncodeRecordLine({L"lumivar-installed", L"3"}) + intact.substr(secondLine),  // another version
      EncodeRecordLine({L"lumivar-installed", L"1"}) + intact.substr(secondLine),  // version 1 with digests
      intact + EncodeRecordLine({L"file", L"bin\\x.chs"}),  // an intact line that is no entry
      std::string(),                               // empty
  };
  const WorldState before = CaptureState(s.l);
  for (const auto& text : cases) {
    WriteTextFile(path, text);
    EXPECT_EQ(ReadInstalledList(s.Context(), entries), InstalledListState::Damaged) << text.size();
    EXPECT_TRUE(entries.empty());
    RecordingHost host;
    const String message = RefusalOf([&] { RestoreEnglish(s.Context(), host); });
    EXPECT_NE(message.find(FormatMessageText(TextId::InstalledListDamaged, {path})), String::npos)
        << WideToUtf8(message);
    WriteTextFile(path, intact);
    EXPECT_EQ(CaptureState(s.l), before);
  }
  RecordingHost host;
  RestoreEnglish(s.Context(), host);
  EXPECT_EQ(InstalledLanguage(s.Context()), IdeLanguage::English);
}

// ---------------------------------------------------------------- records from outside

namespace {

const wchar_t* const kDecoyKey = L"\\Software\\LumivarDecoy";

// What a crafted record would change if it were followed: a folder beside
// the IDE root with files of somebody else's, and a registry key outside the
// IDE's with a value.
struct Decoy {
  explicit Decoy(const EngineLayout& l) : folder(l.temp.Sub(L"decoy")) {
    WriteTextFile(folder + L"\\victim.txt", "victim");
    WriteTextFile(folder + L"\\sys\\version.dll", "system dll");
    ClearKey();
    SetValue(kDecoyKey, L"Run", L"decoy");
  }
  ~Decoy() { ClearKey(); }
  static void ClearKey() {
    TRegistry r;
    r.SetRootKey(kHkeyCurrentUser);
    r.DeleteKey(kDecoyKey);
  }
  // The folder's files with their bytes, and the key's value.
  std::vector<std::string> State() const {
    std::vector<std::string> out;
    for (const auto& entry : TreeListing(folder)) {
      const bool isFolder = !entry.empty() && entry.back() == L'\\';
      out.push_back(WideToUtf8(entry) + (isFolder ? std::string() : "=" + ReadTextFile(folder + L"\\" + entry)));
    }
    TRegistry r(kKeyRead);
    r.SetRootKey(kHkeyCurrentUser);
    out.push_back(r.OpenKeyReadOnly(kDecoyKey) ? "Run=" + WideToUtf8(r.ReadString(L"Run")) : "<no key>");
    return out;
  }
  String folder;
};

RecordFields SnapshotRecord(const wchar_t* kind, const String& key, bool wholeTree, bool present,
                            std::vector<RegistryKeyCopy> keys = {}) {
  RegistrySnapshot snapshot;
  snapshot.keyPath = key;
  snapshot.wholeTree = wholeTree;
  snapshot.present = present;
  snapshot.keys = std::move(keys);
  RecordFields r{L"undo", kind};
  AppendSnapshotFields(snapshot, r);
  return r;
}

// A journal of an unfinished (or, with commit, finished) switch with the
// given records, every line with its right check sum.
std::string CraftedJournal(const String& aside, const std::vector<RecordFields>& records, bool commit) {
  std::string text = EncodeRecordLine({L"lumivar-journal", L"2"}) + EncodeRecordLine({L"operation", L"switch"}) +
                     EncodeRecordLine({L"state-folder", L"existing"}) + EncodeRecordLine({L"aside", aside});
  for (const auto& r : records) text += EncodeRecordLine(r);
  if (commit) text += EncodeRecordLine({L"commit"});
  return text;
}

}  // namespace

TEST_F(TransactionTest, CraftedJournalsAreUntrustedAndChangeNothing) {
  Scenario s(Op::Restore);
  const Decoy decoy(s.l);
  const String aside = L"Lumivar.state\\aside";
  const std::vector<RegistryKeyCopy> evilValue = {
      {String(), {{L"Run", 1, {'e', 0, 'v', 0, 'i', 0, 'l', 0, 0, 0}}}}};
  struct Case {
    const char* what;
    std::vector<RecordFields> records;
    String aside;
    bool commit = false;
  };
  const Case cases[] = {
      {"a path outside the IDE root", {{L"undo", L"add-file", L"..\\decoy\\victim.txt"}}, aside},
      {"..\\ inside a path", {{L"undo", L"add-file", L"bin\\..\\..\\decoy\\victim.txt"}}, aside},
      {"an absolute path", {{L"undo", L"add-file", decoy.folder + L"\\victim.txt"}}, aside},
      {"a drive", {{L"undo", L"remove-folder", L"C:\\Lumivar-decoy"}}, aside},
      {"a UNC path", {{L"undo", L"set-aside", L"\\\\server\\share\\x", aside + L"\\1"}}, aside},
      {"a colon stream", {{L"undo", L"add-file", L"bin\\a.chs:evil"}}, aside},
      {"a device name", {{L"undo", L"add-file", L"bin\\CON.chs"}}, aside},
      {"a name ending in a dot", {{L"undo", L"add-file", L"bin\\a.chs."}}, aside},
      {"a tree copy of bin", {{L"undo", L"copy-tree", L"bin"}}, aside},
      {"an added file that is the IDE's own", {{L"undo", L"add-file", L"bin\\bds.exe"}}, aside},
      {"an IDE file moved out", {{L"undo", L"move-file", L"..\\decoy\\other.dll", L"bin\\other.dll"}}, aside},
      {"a DLL moved into the system folder",
       {{L"undo", L"move-file", L"..\\decoy\\sys\\version2.dll", L"bin\\a.chs"}},
       aside},
      {"a file set aside outside the aside folder",
       {{L"undo", L"set-aside", L"bin\\bds.exe", L"Lumivar.state\\kept\\x"}},
       aside},
      {"the aside folder is the IDE's bin (committed)", {}, L"bin", true},
      {"the aside folder is outside (committed)", {}, L"..\\decoy", true},
      {"the aside folder is the tool's kept files (committed)", {}, L"Lumivar.state\\kept", true},
      {"a layout reset of another key", {SnapshotRecord(L"reset-layout", kDecoyKey, true, false)}, aside},
      {"a layout reset of another IDE version",
       {SnapshotRecord(L"reset-layout", L"\\Software\\Embarcadero\\BDS\\14.0", true, false)},
       aside},
      {"a layout reset of every Embarcadero setting",
       {SnapshotRecord(L"reset-layout", L"\\Software\\Embarcadero", true, false)},
       aside},
      {"locale values written to another key", {SnapshotRecord(L"set-locale", kDecoyKey, false, true, evilValue)}, aside},
  };
  SetValue(L"\\Software\\Embarcadero\\BDS\\14.0", L"RootDir", L"C:\\Other IDE\\");
  const String path = JournalPath(s.Context());
  const WorldState before = CaptureState(s.l);
  const auto decoyBefore = decoy.State();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteTextFile(path, CraftedJournal(c.aside, c.records, c.commit));
    const WorldState withJournal = CaptureState(s.l);
    const RecoveryOutcome outcome = RecoverUnfinishedOperation(s.Context());
    EXPECT_EQ(outcome.result, RecoveryResult::NotUndone);
    // The list of the restore's switch is what the folder holds beside the journal.
    EXPECT_EQ(outcome.message,
              FormatMessageText(TextId::JournalUntrusted,
                                {path, s.l.ide + L"Lumivar.state",
                                 FormatMessageText(TextId::StateFolderEntry, {s.l.ide + L"Lumivar.state\\installed.txt"})}));
    EXPECT_EQ(CaptureState(s.l), withJournal);
    EXPECT_EQ(decoy.State(), decoyBefore);
    EXPECT_EQ(InstalledLanguage(s.Context()), IdeLanguage::Unfinished);
    FileSystem::RemoveFile(path);
  }
  EXPECT_EQ(CaptureState(s.l), before);
  // The same kinds of record, leading where they may, are taken back.
  WriteTextFile(path, CraftedJournal(aside, {{L"undo", L"add-file", L"ObjRepos\\chs\\new.pas"}}, false));
  WriteTextFile(s.l.ide + L"ObjRepos\\chs\\new.pas", "made by the operation");
  EXPECT_EQ(RecoverUnfinishedOperation(s.Context()).result, RecoveryResult::Undone);
  EXPECT_FALSE(PathExists(s.l.ide + L"ObjRepos\\chs\\new.pas"));
  EXPECT_EQ(decoy.State(), decoyBefore);
}

TEST_F(TransactionTest, CraftedInstalledListsAreUntrustedAndRefuseTheRestore) {
  Scenario s(Op::Restore);
  const Decoy decoy(s.l);
  const String path = InstalledListPath(s.Context());
  const std::string intact = ReadTextFile(path);
  std::vector<InstalledEntry> entries;
  ASSERT_EQ(ReadInstalledList(s.Context(), entries), InstalledListState::Read);
  using K = InstalledKind;
  const std::pair<const char*, InstalledEntry> cases[] = {
      {"a file outside the IDE root", {K::File, L"..\\decoy\\victim.txt", true, L"bin\\a.chs", L"", FileDigest{}}},
      {"..\\ inside a path", {K::File, L"bin\\..\\..\\decoy\\victim.txt", true, L"bin\\a.chs", L"", FileDigest{}}},
      {"an absolute path", {K::File, decoy.folder + L"\\victim.txt", true, L"bin\\a.chs", L"", FileDigest{}}},
      {"a drive", {K::File, L"C:\\Windows\\System32\\version.dll", true, L"bin\\a.chs", L"", FileDigest{}}},
      {"a UNC path", {K::File, L"\\\\server\\share\\a.chs", true, L"bin\\a.chs", L"", FileDigest{}}},
      {"a colon stream", {K::File, L"bin\\a.chs:evil", true, L"bin\\a.chs", L"", FileDigest{}}},
      {"a device name", {K::File, L"Welcomepage\\chs\\aux.htm", true, L"Welcomepage\\chs\\aux.htm", L"", FileDigest{}}},
      {"a kept file put back into the system folder",
       {K::File, L"..\\decoy\\sys\\version.dll", true, L"bin\\a.chs", L"bin\\EN_bak\\B.CHS", FileDigest{}}},
      {"a kept file from outside", {K::File, L"bin\\a.chs", true, L"bin\\a.chs", L"..\\decoy\\victim.txt", FileDigest{}}},
      {"an IDE file that no switch installs", {K::File, L"bin\\bds.exe", true, L"bin\\a.chs", L"", FileDigest{}}},
      {"a folder of the IDE's own", {K::Folder, L"bin", false, L"", L"", FileDigest{}}},
      {"a source outside the pack", {K::File, L"bin\\a.chs", true, L"..\\..\\decoy\\victim.txt", L"", FileDigest{}}},
  };
  const WorldState before = CaptureState(s.l);
  const auto decoyBefore = decoy.State();
  for (const auto& [what, crafted] : cases) {
    SCOPED_TRACE(what);
    std::vector<InstalledEntry> list = entries;
    list.push_back(crafted);
    WriteTextFile(path, EncodeInstalledList(list));
    std::vector<InstalledEntry> read;
    EXPECT_EQ(ReadInstalledList(s.Context(), read), InstalledListState::Untrusted);
    EXPECT_TRUE(read.empty());
    RecordingHost host;
    const String message = RefusalOf([&] { RestoreEnglish(s.Context(), host); });
    EXPECT_NE(message.find(FormatMessageText(TextId::InstalledListUntrusted, {path})), String::npos)
        << WideToUtf8(message);
    WriteTextFile(path, intact);
    EXPECT_EQ(CaptureState(s.l), before);
    EXPECT_EQ(decoy.State(), decoyBefore);
  }
  RecordingHost host;
  RestoreEnglish(s.Context(), host);
  EXPECT_EQ(InstalledLanguage(s.Context()), IdeLanguage::English);
  EXPECT_EQ(decoy.State(), decoyBefore);
}

TEST_F(TransactionTest, StateFolderThatIsALinkOrOpenToOthersIsNotRecoveredFrom) {
  Scenario s(Op::Restore);
  const String state = s.l.ide + L"Lumivar.state";
#ifndef _WIN32
  // Made by the switch so that only administrators (POSIX: its owner) change it.
  // Under Wine every entry shows the user as its owner: the facility's own
  // tests read back what Wine keeps.
  EXPECT_EQ(CheckFolderTrust(state), FolderTrust::Trusted);
#endif
  // A journal whose records would be taken back if it were trusted: the file
  // it names exists and would be removed.
  const String made = s.l.ide + L"ObjRepos\\chs\\new.pas";
  WriteTextFile(made, "somebody's");
  const std::string journal =
      CraftedJournal(L"Lumivar.state\\aside", {{L"undo", L"add-file", L"ObjRepos\\chs\\new.pas"}}, false);
  {
    SCOPED_TRACE("the tool's folder is a link");
    const String elsewhere = s.l.temp.Sub(L"elsewhere");
    WriteTextFile(elsewhere + L"\\journal.txt", journal);
    FileSystem::MoveEntry(state, s.l.temp.Sub(L"state-moved"));
    ASSERT_TRUE(MakeFolderLink(state, elsewhere));
    const WorldState before = CaptureState(s.l);
    const RecoveryOutcome outcome = RecoverUnfinishedOperation(s.Context());
    EXPECT_EQ(outcome.result, RecoveryResult::NotUndone);
    EXPECT_EQ(outcome.message, FormatMessageText(TextId::StateFolderIsLink, {state, JournalPath(s.Context())}));
    EXPECT_EQ(CaptureState(s.l), before);
    EXPECT_EQ(ReadTextFile(made), "somebody's");
    EXPECT_EQ(ReadTextFile(elsewhere + L"\\journal.txt"), journal);
    RemoveLinkForCleanup(state);
    FileSystem::MoveEntry(s.l.temp.Sub(L"state-moved"), state);
  }
#ifndef _WIN32
  {
    // Wine makes folders through the Unix umask and cannot show others' write
    // rights reliably: natively only.
    SCOPED_TRACE("others may write the tool's folder");
    WriteTextFile(JournalPath(s.Context()), journal);
    ASSERT_EQ(::chmod(FileSystemNative::ToNative(state).c_str(), 0777), 0);
    const WorldState before = CaptureState(s.l);
    const RecoveryOutcome outcome = RecoverUnfinishedOperation(s.Context());
    EXPECT_EQ(outcome.result, RecoveryResult::NotUndone);
    EXPECT_EQ(outcome.message,
              FormatMessageText(TextId::StateFolderWritableByOthers, {state, JournalPath(s.Context())}));
    EXPECT_EQ(CaptureState(s.l), before);
    EXPECT_EQ(ReadTextFile(made), "somebody's");
    // The same journal in the folder as the switch made it is taken back.
    ASSERT_EQ(::chmod(FileSystemNative::ToNative(state).c_str(), 0755), 0);
    EXPECT_EQ(RecoverUnfinishedOperation(s.Context()).result, RecoveryResult::Undone);
    EXPECT_FALSE(PathExists(made));
  }
#endif
}

// ---------------------------------------------------------------- the cases that lost data

TEST_F(TransactionTest, DiskFullMidSwitchLeavesNoEmptyBackup) {
  EngineLayout l;
  l.MakeIde();
  l.MakePack({L"a.chs"});
  const WorldState before = CaptureState(l);
  // The disk fills up at the first copy after the resource files (the
  // repository), where the old switch went on skipping files silently.
  FaultInjection::FailNth(FaultKind::Copy, 2, SystemError::DiskFull);
  RecordingHost host;
  const auto [message, undone] = FailureOf([&] { SwitchToChinese(l.Context(), host); });
  EXPECT_TRUE(undone);
  FaultInjection::Reset();
  // The real cause is named, with the file, and the IDE is as it was.
  EXPECT_NE(message.find(FileSystemNative::SystemErrorText(SystemError::DiskFull)), String::npos) << WideToUtf8(message);
  EXPECT_NE(message.find(L"ObjRepos\\en\\"), String::npos) << WideToUtf8(message);
  EXPECT_EQ(CaptureState(l), before);
  // No half-made backup invites a restore over the English style sheets.
  RecordingHost back;
  EXPECT_THROW(RestoreEnglish(l.Context(), back), EOperationRefused);
  RecordingHost again;
  SwitchToChinese(l.Context(), again);
  EXPECT_EQ(ReadTextFile(l.ide + L"Welcomepage\\css\\EN_bak\\bdshome.css"), "bdshome-en");
}

TEST_F(TransactionTest, RestoreKilledPartWayIsNotTakenForEnglish) {
  Scenario s(Op::Restore);
  const WorldState chinese = CaptureState(s.l);
  // Killed after the marker went and some files with it.
  FaultInjection::KillAtNth(FaultKind::Move, 4);
  RecordingHost host;
  EXPECT_THROW(RestoreEnglish(s.Context(), host), FaultInjection::SimulatedKill);
  FaultInjection::Reset();
  EXPECT_FALSE(InstallMarkerExists(s.Context()));
  // The old window offered only a switch now, which took the Chinese style
  // sheets for English ones. Now nothing runs until the start-up takes it back.
  EXPECT_EQ(InstalledLanguage(s.Context()), IdeLanguage::Unfinished);
  RecordingHost refused;
  EXPECT_THROW(SwitchToChinese(s.Context(), refused), EOperationRefused);
  EXPECT_EQ(RecoverUnfinishedOperation(s.Context()).result, RecoveryResult::Undone);
  EXPECT_EQ(CaptureState(s.l), chinese);
  RecordingHost back;
  RestoreEnglish(s.Context(), back);
  EXPECT_EQ(ReadTextFile(s.l.ide + L"Welcomepage\\css\\bdshome.css"), "bdshome-en");
  EXPECT_EQ(ReadTextFile(s.l.ide + L"Welcomepage\\css\\print.css"), "print-en");
}

TEST_F(TransactionTest, UnreadablePackFileFailsTheSwitchNamingIt) {
  EngineLayout l;
  l.MakeIde();
  l.MakePack({L"a.chs"});
  const WorldState before = CaptureState(l);
  // The fourth copy is the first file of the welcome page tree (after the
  // resource file and the repository's two).
  FaultInjection::FailNth(FaultKind::Copy, 4, SystemError::AccessDenied);
  RecordingHost host;
  const auto [message, undone] = FailureOf([&] { SwitchToChinese(l.Context(), host); });
  EXPECT_TRUE(undone);
  FaultInjection::Reset();
  EXPECT_NE(message.find(l.tool + L"Welcomepage\\chs\\"), String::npos) << WideToUtf8(message);
  EXPECT_NE(message.find(FileSystemNative::SystemErrorText(SystemError::AccessDenied)), String::npos);
  EXPECT_EQ(CaptureState(l), before);
}

TEST_F(TransactionTest, PackWithoutBinCannotSwitchTwice) {
  EngineLayout l;
  l.MakeIde();
  l.MakePack({});
  // Such a pack is refused before any change ...
  const WorldState before = CaptureState(l);
  RecordingHost host;
  EXPECT_THROW(SwitchToChinese(l.Context(), host), EOperationRefused);
  EXPECT_EQ(CaptureState(l), before);
  // ... and an IDE an earlier version switched with it (no marker, only the
  // style-sheet backup and the Chinese folders) counts as Chinese: a second
  // switch, which would back up the Chinese style sheets as English ones, is
  // refused, and the restore brings the English ones back.
  WriteTextFile(l.ide + L"Welcomepage\\css\\EN_bak\\bdshome.css", "bdshome-en");
  WriteTextFile(l.ide + L"Welcomepage\\css\\EN_bak\\yapp.css", "yapp-en");
  WriteTextFile(l.ide + L"Welcomepage\\css\\bdshome.css", "bdshome-chs");
  WriteTextFile(l.ide + L"Welcomepage\\css\\yapp.css", "yapp-chs");
  WriteTextFile(l.ide + L"ObjRepos\\chs\\Repository.xml", "repo-en");
  l.MakePack({L"a.chs"});
  EXPECT_EQ(InstalledLanguage(l.Context()), IdeLanguage::Chinese);
  RecordingHost again;
  EXPECT_THROW(SwitchToChinese(l.Context(), again), EOperationRefused);
  EXPECT_EQ(ReadTextFile(l.ide + L"Welcomepage\\css\\EN_bak\\bdshome.css"), "bdshome-en");
  RecordingHost back;
  RestoreEnglish(l.Context(), back);
  EXPECT_EQ(ReadTextFile(l.ide + L"Welcomepage\\css\\bdshome.css"), "bdshome-en");
  EXPECT_EQ(ReadTextFile(l.ide + L"Welcomepage\\css\\yapp.css"), "yapp-en");
  EXPECT_EQ(InstalledLanguage(l.Context()), IdeLanguage::English);
}

TEST_F(TransactionTest, EveryReplacedStyleSheetIsKeptAndComesBack) {
  EngineLayout l;
  l.MakeIde();
  l.MakePack({L"a.chs"});
  WriteTextFile(l.tool + L"Welcomepage\\css\\print.css", "print-chs");
  WriteTextFile(l.ide + L"Welcomepage\\css\\print.css", "print-en");
  WriteTextFile(l.tool + L"Welcomepage\\css\\themes\\dark.css", "dark-chs");
  WriteTextFile(l.ide + L"Welcomepage\\css\\themes\\dark.css", "dark-en");
  RecordingHost host;
  SwitchToChinese(l.Context(), host);
  EXPECT_EQ(ReadTextFile(l.ide + L"Welcomepage\\css\\print.css"), "print-chs");
  EXPECT_EQ(TreeListing(l.ide + L"Welcomepage\\css\\EN_bak"),
            (std::vector<String>{L"bdshome.css", L"print.css", L"themes\\", L"themes\\dark.css", L"yapp.css"}));
  EXPECT_EQ(ReadTextFile(l.ide + L"Welcomepage\\css\\EN_bak\\print.css"), "print-en");
  RecordingHost back;
  RestoreEnglish(l.Context(), back);
  EXPECT_EQ(ReadTextFile(l.ide + L"Welcomepage\\css\\print.css"), "print-en");
  EXPECT_EQ(ReadTextFile(l.ide + L"Welcomepage\\css\\themes\\dark.css"), "dark-en");
  EXPECT_EQ(ReadTextFile(l.ide + L"Welcomepage\\css\\bdshome.css"), "bdshome-en");
  EXPECT_FALSE(PathExists(l.ide + L"Welcomepage\\css\\EN_bak"));
}

TEST_F(TransactionTest, FilesTheUserAddedStayThroughRestoreAndSwitch) {
  EngineLayout l;
  l.MakeIde();
  l.MakePack({L"a.chs"});
  RecordingHost host;
  SwitchToChinese(l.Context(), host);
  const std::vector<std::pair<String, std::string>> mine = {
      {L"bin\\mytool.chs", "my tool"},
      {L"ObjRepos\\chs\\MyTemplates\\unit.pas", "my template"},
      {L"ObjRepos\\chs\\Delphi\\mine.pas", "mine beside the IDE's"},
      {L"Welcomepage\\chs\\mine.html", "my page"},
      {L"Welcomepage\\xml\\chs\\feed.xml", "my feed"},
  };
  for (const auto& [path, text] : mine) WriteTextFile(l.ide + path, text);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    RecordingHost back;
    RestoreEnglish(l.Context(), back);
    for (const auto& [path, text] : mine) EXPECT_EQ(ReadTextFile(l.ide + path), text) << WideToUtf8(path);
    EXPECT_FALSE(PathExists(l.ide + L"bin\\a.chs"));
    EXPECT_FALSE(PathExists(l.ide + L"ObjRepos\\chs\\Repository.xml"));
    EXPECT_FALSE(PathExists(l.ide + L"ObjRepos\\chs\\Delphi\\Form.pas"));
    EXPECT_FALSE(PathExists(l.ide + L"Welcomepage\\chs\\index.html"));
    EXPECT_FALSE(PathExists(l.ide + L"Welcomepage\\chs\\img"));
    EXPECT_FALSE(PathExists(l.ide + L"Welcomepage\\xsl\\chs"));
    EXPECT_FALSE(PathExists(l.ide + L"Lumivar.state"));
    RecordingHost again;
    SwitchToChinese(l.Context(), again);
    for (const auto& [path, text] : mine) EXPECT_EQ(ReadTextFile(l.ide + path), text) << WideToUtf8(path);
    EXPECT_EQ(ReadTextFile(l.ide + L"ObjRepos\\chs\\Delphi\\Form.pas"), "form-en");
  }
}

TEST_F(TransactionTest, CommittedOperationKilledDuringItsCleanUpIsFinished) {
  Scenario s(Op::Switch);
  RecordingHost host;
  SwitchToChinese(s.Context(), host);
  const WorldState done = CaptureState(s.l);
  // What a kill right after the commit leaves: the journal ending in
  // "commit" and files in the aside folder.
  const String path = JournalPath(s.Context());
  const String aside = L"Lumivar.state\\aside";
  WriteTextFile(path, EncodeRecordLine({L"lumivar-journal", L"2"}) + EncodeRecordLine({L"operation", L"switch"}) +
                          EncodeRecordLine({L"state-folder", L"new"}) + EncodeRecordLine({L"aside", aside}) +
                          EncodeRecordLine({L"undo", L"set-aside", L"bin\\gone.chs", aside + L"\\7"}) +
                          EncodeRecordLine({L"commit"}));
  WriteTextFile(s.l.ide + aside + L"\\7", "dropped");
  EXPECT_EQ(InstalledLanguage(s.Context()), IdeLanguage::Unfinished);
  EXPECT_EQ(RecoverUnfinishedOperation(s.Context()).result, RecoveryResult::Finished);
  EXPECT_EQ(CaptureState(s.l), done);
  EXPECT_EQ(InstalledLanguage(s.Context()), IdeLanguage::Chinese);
}

#ifndef _WIN32
// A real full disk: the IDE on a small tmpfs of its own, which another
// program fills while the switch copies. Needs the right to mount (root, as in
// this project's containers); skipped otherwise.
TEST_F(TransactionTest, RealFullDiskTakesEverythingBack) {
  EngineLayout l;
  l.MakeIde();
  l.MakePack({L"a.chs"});
  const String volume = l.temp.Path() + L"\\volume";
  MakeDirs(volume);
  const std::string mountPoint = FileSystemNative::ToNative(volume);
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    GTEST_SKIP() << "no private mount namespace here";
  // Room for the operation and the free-space margin of the checks, no more.
  if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=80m") != 0) GTEST_SKIP() << "mount refused";
  struct Unmount {
    std::string point;
    ~Unmount() { ::umount(point.c_str()); }
  } unmount{mountPoint};
  std::filesystem::copy(FileSystemNative::ToNative(l.ide), mountPoint + "/ide",
                        std::filesystem::copy_options::recursive);
  l.ide = volume + L"\\ide\\";
  const WorldState before = CaptureState(l);
  // After the resource files, the volume fills up.
  const std::string filler = mountPoint + "/filler";
  MeddlingHost host(60, [&] {
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT, 0644);
    struct statvfs vfs{};
    if (fd >= 0 && ::fstatvfs(fd, &vfs) == 0)
      ::posix_fallocate(fd, 0, static_cast<off_t>(vfs.f_bavail * vfs.f_frsize));
    if (fd >= 0) ::close(fd);
  });
  const auto [message, undone] = FailureOf([&] { SwitchToChinese(l.Context(), host); });
  EXPECT_TRUE(undone) << WideToUtf8(message);
  EXPECT_NE(message.find(FileSystemNative::SystemErrorText(ENOSPC)), String::npos) << WideToUtf8(message);
  EXPECT_NE(message.find(L"ObjRepos\\"), String::npos) << WideToUtf8(message);
  EXPECT_EQ(CaptureState(l), before);
  ::unlink(filler.c_str());
}
#endif

#ifdef _WIN32
namespace {

// Opens a file without sharing, as a program that holds it open does.
class HeldFile {
 public:
  explicit HeldFile(const String& path)
      : h_(::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldFile() { Release(); }
  bool Held() const { return h_ != INVALID_HANDLE_VALUE; }
  void Release() {
    if (h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE h_;
};

}  // namespace

// A file held open before the operation starts is found by the checks.
TEST_F(TransactionTest, HeldFilesAreRefusedBeforeAnyChange) {
  struct Case {
    Op op;
    String file;  // relative to the IDE root ("ide:") or the tool folder
  };
  const std::vector<Case> cases = {
      {Op::Restore, L"ide:Welcomepage\\css\\bdshome.css"},
      {Op::Switch, L"tool:Welcomepage\\xml\\chs\\news.xml"},
      {Op::Switch, L"ide:bin\\B.CHS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.file));
    SetUp();
    Scenario s(c.op);
    const String file = (c.file.rfind(L"ide:", 0) == 0 ? s.l.ide : s.l.tool) + c.file.substr(c.file.find(L':') + 1);
    const WorldState before = CaptureState(s.l);
    HeldFile held(file);
    ASSERT_TRUE(held.Held());
    RecordingHost host;
    const String message = RefusalOf([&] { RunOperation(c.op, s.Context(), host); });
    held.Release();
    EXPECT_NE(message.find(file), String::npos) << WideToUtf8(message);
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(CaptureState(s.l), before);
  }
}

// A file that a program opens while the operation runs fails its step; the
// operation is taken back, naming it, and the IDE's style sheets are as before.
TEST_F(TransactionTest, FileHeldDuringTheOperationFailsItAndIsTakenBack) {
  for (const Op op : {Op::Switch, Op::Restore}) {
    SCOPED_TRACE(NameOf(op));
    SetUp();
    Scenario s(op);
    const WorldState before = CaptureState(s.l);
    const String css = s.l.ide + L"Welcomepage\\css\\bdshome.css";
    std::unique_ptr<HeldFile> held;
    MeddlingHost host(80, [&] { held = std::make_unique<HeldFile>(css); });
    const auto [message, undone] = FailureOf([&] { RunOperation(op, s.Context(), host); });
    ASSERT_TRUE(held && held->Held());
    held.reset();
    EXPECT_TRUE(undone) << WideToUtf8(message);
    EXPECT_NE(message.find(css), String::npos) << WideToUtf8(message);
    EXPECT_EQ(CaptureState(s.l), before);
    EXPECT_EQ(ReadTextFile(s.l.ide + L"Welcomepage\\css\\EN_bak\\bdshome.css"),
              op == Op::Restore ? "bdshome-en" : "<missing>");
  }
}
#endif

// ---- What the restore keeps of the user's, and what it asks first.

namespace {

// The one folder below Lumivar.kept (the restore names it by the time).
String KeptChangesFolder(const EngineLayout& l) {
  const auto tree = FileSystem::ListTree(l.ide + L"Lumivar.kept", false, false);
  return tree.size() == 1 && tree[0].folder ? l.ide + L"Lumivar.kept\\" + tree[0].relative : String();
}

// Writes the list as an earlier version of the tool did: version 1, no digests.
void WriteListWithoutDigests(const InstallContext& context) {
  std::vector<InstalledEntry> entries;
  ASSERT_EQ(ReadInstalledList(context, entries), InstalledListState::Read);
  for (auto& e : entries) e.installed.reset();
  std::string text = EncodeInstalledList(entries);
  const std::string v2 = EncodeRecordLine({L"lumivar-installed", L"2"});
  ASSERT_EQ(text.compare(0, v2.size(), v2), 0);
  WriteTextFile(InstalledListPath(context), EncodeRecordLine({L"lumivar-installed", L"1"}) + text.substr(v2.size()));
}

}  // namespace

TEST_F(TransactionTest, InstalledFilesChangedSinceTheSwitchAreKeptAndNamed) {
  // With the list as this version writes it (digests) and as an earlier one
  // did (compared with the pack): either way the edited files are kept and
  // the untouched ones go.
  for (const bool digests : {true, false}) {
    SCOPED_TRACE(digests ? "list with digests" : "list of version 1");
    Scenario s(Op::Restore);
    if (!digests) WriteListWithoutDigests(s.Context());
    WriteTextFile(s.l.ide + L"Welcomepage\\chs\\index.html", "edited by the user");
    WriteTextFile(s.l.ide + L"bin\\a.chs", "edited a");
    WriteTextFile(s.l.ide + L"Welcomepage\\chs\\own.htm", "the user's own");

    // The preview lists them beforehand.
    const OperationPlan plan = PlanRestore(s.Context());
    std::vector<String> kept;
    for (const auto& c : ListChanges(plan))
      if (c.kind == ChangeKind::FileKept) kept.push_back(c.path);
    EXPECT_EQ(kept, (std::vector<String>{s.l.ide + L"bin\\a.chs", s.l.ide + L"Welcomepage\\chs\\index.html"}));

    // A restore that fails takes the keeping back with everything else.
    const WorldState before = CaptureState(s.l);
    FaultInjection::FailNth(FaultKind::RegistryWrite, 1);
    RecordingHost failing;
    EXPECT_THROW(RestoreEnglish(s.Context(), failing), EOperationFailed);
    FaultInjection::Reset();
    EXPECT_EQ(CaptureState(s.l), before);
    EXPECT_FALSE(FileSystem::DirectoryExists(s.l.ide + L"Lumivar.kept"));

    RecordingHost host;
    const String notes = RestoreEnglish(s.Context(), host);
    const String folder = KeptChangesFolder(s.l);
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(notes, FormatMessageText(TextId::ChangesKept, {folder}));
    EXPECT_EQ(ReadTextFile(folder + L"\\Welcomepage\\chs\\index.html"), "edited by the user");
    EXPECT_EQ(ReadTextFile(folder + L"\\bin\\a.chs"), "edited a");
    EXPECT_EQ(ReadTextFile(s.l.ide + L"Welcomepage\\chs\\own.htm"), "the user's own");
    EXPECT_FALSE(FileSystem::FileExists(s.l.ide + L"Welcomepage\\chs\\img\\logo.png"));  // untouched: removed
    EXPECT_FALSE(FileSystem::FileExists(s.l.ide + L"Welcomepage\\xml\\chs\\news.xml"));
    EXPECT_EQ(ReadTextFile(s.l.ide + L"bin\\B.CHS"), "the IDE's own B");
    EXPECT_EQ(InstalledLanguage(s.Context()), IdeLanguage::English);
  }
}

TEST_F(TransactionTest, ToolFolderWithoutListRefusesUnlessTheEarlierRulesAreAskedFor) {
  // bin\mine.chs was there before the switch; own.htm was added after it.
  EngineLayout l;
  Arrange(l);
  WriteTextFile(l.ide + L"bin\\mine.chs", "the user's chs");
  RecordingHost host;
  SwitchToChinese(l.Context(), host);
  WriteTextFile(l.ide + L"Welcomepage\\chs\\own.htm", "the user's own");
  FileSystem::DeleteOneFile(InstalledListPath(l.Context()));

  const WorldState before = CaptureState(l);
  const String refusal = RefusalOf([&] { RestoreEnglish(l.Context(), host); });
  EXPECT_NE(refusal.find(FormatMessageText(TextId::InstalledListMissing,
                                           {StateFolderPath(l.Context()), InstalledListPath(l.Context())})),
            String::npos)
      << WideToUtf8(refusal);
  EXPECT_EQ(CaptureState(l), before);

  RestoreOptions earlier;
  earlier.earlierRules = true;
  RestoreEnglish(l.Context(), host, earlier);
  EXPECT_EQ(InstalledLanguage(l.Context()), IdeLanguage::English);
  EXPECT_EQ(ReadTextFile(l.ide + L"bin\\mine.chs"), "the user's chs");
  EXPECT_EQ(ReadTextFile(l.ide + L"Welcomepage\\chs\\own.htm"), "the user's own");
  EXPECT_EQ(ReadTextFile(l.ide + L"ObjRepos\\chs\\mine\\template.pas"), "mine");
  EXPECT_EQ(ReadTextFile(l.ide + L"bin\\B.CHS"), "the IDE's own B");
  EXPECT_FALSE(FileSystem::FileExists(l.ide + L"bin\\a.chs"));
  EXPECT_FALSE(FileSystem::FileExists(l.ide + L"Welcomepage\\chs\\index.html"));
  EXPECT_FALSE(FileSystem::DirectoryExists(l.ide + L"Welcomepage\\xml\\chs"));
  EXPECT_EQ(ReadTextFile(l.ide + L"Welcomepage\\css\\bdshome.css"), "bdshome-en");
}

TEST_F(TransactionTest, MissingKeptOriginalsAreNamedAndRestoredWithoutOnlyWhenAgreed) {
  Scenario s(Op::Restore);
  const String backup = s.l.ide + L"Welcomepage\\css\\EN_bak";
  FileSystem::DeleteDirectoryTree(backup);
  const WorldState before = CaptureState(s.l);
  RecordingHost host;
  const std::vector<String> missing = {s.l.ide + L"Welcomepage\\css\\EN_bak\\bdshome.css",
                                       s.l.ide + L"Welcomepage\\css\\EN_bak\\yapp.css",
                                       s.l.ide + L"Welcomepage\\css\\EN_bak\\print.css"};
  bool refused = false;
  try {
    RestoreEnglish(s.Context(), host);
  } catch (const EOriginalsMissing& e) {
    refused = true;
    std::vector<String> named = e.Missing();
    std::sort(named.begin(), named.end());
    std::vector<String> expected = missing;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(named, expected);
    for (const auto& m : missing) EXPECT_NE(e.Message().find(m), String::npos) << WideToUtf8(m);
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(CaptureState(s.l), before);

  RestoreOptions agreed;
  agreed.acceptMissingOriginals = true;
  const String notes = RestoreEnglish(s.Context(), host, agreed);
  EXPECT_EQ(notes.rfind(FormatMessageText(TextId::OriginalsNotPutBack, {L""}), 0), 0u) << WideToUtf8(notes);
  for (const auto& m : missing) EXPECT_NE(notes.find(m), String::npos) << WideToUtf8(m);
  EXPECT_EQ(InstalledLanguage(s.Context()), IdeLanguage::English);
  EXPECT_FALSE(FileSystem::DirectoryExists(s.l.ide + L"Welcomepage\\chs"));
}

TEST_F(TransactionTest, JournalThatCannotBeDeletedIsNamedWithTheReason) {
  // The switch completes, but its journal cannot be deleted: the completion
  // says which file and why ...
  EngineLayout l;
  Arrange(l);
  RecordingHost host;
  const String journal = JournalPath(l.Context());
  const String reason = FileSystemNative::SystemErrorText(SystemError::AccessDenied);
  const String named = FormatMessageText(TextId::JournalNotDeleted, {journal, reason});
  FaultInjection::FailNth(FaultKind::Delete, 1, SystemError::AccessDenied);
  EXPECT_EQ(SwitchToChinese(l.Context(), host), named);
  FaultInjection::Reset();
  ASSERT_TRUE(FileSystem::FileExists(journal));
  // ... and so does every start while it stays, instead of "taken back"
  // and then "unfinished" without a name.
  for (int n = 1; n <= 20; ++n) FaultInjection::FailNth(FaultKind::Delete, n, SystemError::AccessDenied);
  const RecoveryOutcome stuck = RecoverUnfinishedOperation(l.Context());
  FaultInjection::Reset();
  EXPECT_EQ(stuck.result, RecoveryResult::NotUndone);
  EXPECT_EQ(stuck.message, named);
  // Once it can go, the next start finishes quietly.
  EXPECT_EQ(RecoverUnfinishedOperation(l.Context()).result, RecoveryResult::Finished);
  EXPECT_FALSE(FileSystem::FileExists(journal));
  EXPECT_EQ(InstalledLanguage(l.Context()), IdeLanguage::Chinese);
}

namespace {

// The registry lines of a preview, as "kind path [= value]".
std::vector<String> RegistryChanges(const OperationPlan& plan) {
  std::vector<String> out;
  for (const auto& c : ListChanges(plan)) {
    switch (c.kind) {
      case ChangeKind::RegistryKeyReset: out.push_back(L"key-reset " + c.path); break;
      case ChangeKind::RegistryValueDeleted: out.push_back(L"value-deleted " + c.path); break;
      case ChangeKind::RegistryValueSet: out.push_back(L"value-set " + c.path + L" = " + c.value); break;
      default: break;
    }
  }
  return out;
}

}  // namespace

TEST_F(TransactionTest, TheRunChangesTheRegistryEntriesThePlanListedAndNoOthers) {
  // The registry steps run from the plan's list, not from a second look at
  // the registry: what the preview showed is what is done, and nothing else.
  // After planning, a locale value is added (not listed: left alone), a
  // listed one is deleted (it stays deleted: the locales key never gets a
  // value of the tool's own), and layout keys and the value are made again
  // (listed whether they existed or not: deleted).
  const String locales = L"\\Software\\Embarcadero\\Locales\\";
  const String bdsValue = L"C:\\Program Files\\Embarcadero\\Studio\\15.0\\bin\\bds.exe";
  for (const Op op : {Op::Switch, Op::Restore}) {
    SCOPED_TRACE(NameOf(op));
    SetUp();
    Scenario s(op);
    const String code = op == Op::Switch ? L"CHS" : L"EN";
    const OperationPlan plan = op == Op::Switch ? PlanSwitch(s.Context()) : PlanRestore(s.Context());
    ASSERT_TRUE(plan.problems.empty());
    // The preview: the two layout keys reset, the tool-form value deleted as
    // a value, and the locale values there at planning set.
    EXPECT_EQ(RegistryChanges(plan),
              (std::vector<String>{L"key-reset " + String(kBds) + L"\\Toolbars",
                                   L"value-deleted " + String(kBds) + L"\\ToolForm\\Collapsed Categories",
                                   L"key-reset " + String(kBds) + L"\\ToolForm\\Mapping",
                                   L"value-set " + locales + bdsValue + L" = " + code,
                                   L"value-set " + locales + L"Other = " + code}));

    SetLocaleValue(L"Added later", L"DE");
    {
      TRegistry r;
      r.SetRootKey(kHkeyCurrentUser);
      ASSERT_TRUE(r.OpenKey(L"\\Software\\Embarcadero\\Locales", false) && r.DeleteValue(L"Other"));
    }
    SetValue(String(kBds) + L"\\Toolbars\\Made later", L"Visible", L"1");
    SetValue(String(kBds) + L"\\ToolForm\\Mapping", L"Made later", L"1");
    SetValue(String(kBds) + L"\\ToolForm", L"Collapsed Categories", L"made later");

    // A run that fails takes all of it back to what it found, later changes included.
    const WorldState before = CaptureState(s.l);
    FaultInjection::FailNth(FaultKind::RegistryWrite, 1);
    RecordingHost failing;
    EXPECT_THROW(ApplyPlan(plan, failing), EOperationFailed);
    FaultInjection::Reset();
    EXPECT_EQ(CaptureState(s.l), before);

    RecordingHost host;
    ApplyPlan(plan, host);
    EXPECT_EQ(LocaleValue(L"Added later"), L"DE");
    EXPECT_EQ(LocaleValue(bdsValue), code);
    EXPECT_EQ(LocaleValue(L"Other"), L"<missing>");
    EXPECT_FALSE(KeyExists(String(kBds) + L"\\Toolbars"));
    EXPECT_FALSE(KeyExists(String(kBds) + L"\\ToolForm\\Mapping"));
    EXPECT_FALSE(ValueExists(String(kBds) + L"\\ToolForm", L"Collapsed Categories"));
    EXPECT_TRUE(ValueExists(String(kBds) + L"\\ToolForm", L"Width"));
  }
}
