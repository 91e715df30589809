// One operation at a time per IDE: while another process holds the IDE's
// operation lock (as a running switch or restore does), an unfinished
// operation's journal is not taken back, neither operation starts, and
// nothing changes; once that process has ended, even killed, the lock is free
// and the journal is taken back. The lock is tied to the folder, however its
// path is spelled.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <optional>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "CheckFixture.h"
#include "ChildProcess.h"
#include "EngineCalls.h"
#include "EngineFixture.h"
#include "FaultInjection.h"
#include "FileSystemNative.h"
#include "LocalizationEngine.h"
#include "LockHolder.h"
#include "MessageTable.h"
#include "OperationLock.h"

namespace {

class OperationLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FaultInjection::Reset();
    ClearIdeRegistry();
    SetLocaleValue(L"Lock", L"EN");
    SetValue(L"\\Software\\Embarcadero\\BDS\\15.0\\Toolbars\\Standard", L"Visible", L"1");
  }
  void TearDown() override {
    FaultInjection::Reset();
    ClearIdeRegistry();
  }

  // An English IDE and a pack, then a switch killed part-way: its journal and
  // part of its changes are there. Returns the state before the switch.
  WorldState UnfinishedSwitch(EngineLayout& l) {
    l.MakeIde();
    l.MakePack({L"a.chs"});
    const WorldState english = CaptureState(l);
    FaultInjection::KillAtNth(FaultKind::Copy, 2);
    RecordingHost host;
    EXPECT_THROW(SwitchToChinese(l.Context(), host), FaultInjection::SimulatedKill);
    FaultInjection::Reset();
    return english;
  }
};

}  // namespace

TEST(OperationLockName, OneNamePerFolderHoweverSpelled) {
  EXPECT_EQ(OperationLockName(L"C:\\Program Files\\IDE"), OperationLockName(L"c:\\program files\\ide\\"));
  EXPECT_EQ(OperationLockName(L"C:\\IDE\\"), OperationLockName(L"C:\\IDE\\\\"));
  EXPECT_NE(OperationLockName(L"C:\\IDE"), OperationLockName(L"C:\\IDE2"));
  EXPECT_NE(OperationLockName(L"C:\\IDE"), OperationLockName(L"D:\\IDE"));
  const String name = OperationLockName(L"C:\\IDE");
  EXPECT_EQ(name.rfind(L"Global\\Lumivar-operation-", 0), 0u);
  // The namespace's one backslash only: a mutex name holds no other.
  EXPECT_EQ(name.find(L'\\', 7), String::npos);
}

TEST_F(OperationLockTest, HeldByAnotherProcessNothingIsTakenBackOrStartedUntilItEnds) {
  EngineLayout l;
  const WorldState english = UnfinishedSwitch(l);
  RecordingHost host;
  ASSERT_TRUE(PathExists(l.ide + L"Lumivar.state\\journal.txt"));

  LockHolder holder(l.ide);
  ASSERT_TRUE(holder.Holding());
  const WorldState unfinished = CaptureState(l);
  const String busy = FormatMessageText(TextId::OperationBusy, {l.ide});

  const RecoveryOutcome recovered = RecoverUnfinishedOperation(l.Context());
  EXPECT_EQ(recovered.result, RecoveryResult::Busy);
  EXPECT_EQ(recovered.message, busy);
  for (const bool toChinese : {true, false}) {
    try {
      toChinese ? SwitchToChinese(l.Context(), host) : RestoreEnglish(l.Context(), host);
      ADD_FAILURE() << "the operation ran while another held the IDE";
    } catch (const EOperationBusy& e) {
      EXPECT_EQ(e.Message(), busy);
    }
  }
  EXPECT_EQ(CaptureState(l), unfinished);

  // Killed, the holder leaves the lock free: the journal is taken back.
  ASSERT_TRUE(holder.Kill());
  EXPECT_EQ(RecoverUnfinishedOperation(l.Context()).result, RecoveryResult::Undone);
  EXPECT_EQ(CaptureState(l), english);
  SwitchToChinese(l.Context(), host);
  EXPECT_TRUE(PathExists(l.ide + L"bin\\EN_bak"));
}

// Without a journal, a held lock is no finding of the recovery: the tool's
// folder may be the running operation's, made a moment before its journal.
TEST_F(OperationLockTest, HeldWithoutJournalTheRecoveryLeavesTheToolFolderAlone) {
  EngineLayout l;
  l.MakeIde();
  MakeDirs(l.ide + L"Lumivar.state");
  LockHolder holder(l.ide);
  ASSERT_TRUE(holder.Holding());
  EXPECT_EQ(RecoverUnfinishedOperation(l.Context()).result, RecoveryResult::NothingFound);
  EXPECT_TRUE(PathExists(l.ide + L"Lumivar.state"));
  ASSERT_TRUE(holder.Kill());
}

// The lock belongs to the folder: reached through another drive letter (under
// Wine, Z: for a folder on C:), the same folder is the same lock.
TEST_F(OperationLockTest, SameFolderThroughAnotherPathIsTheSameLock) {
  EngineLayout l;
  const std::optional<String> other = ViaOtherDrive(l.ide);
  if (!other) GTEST_SKIP() << "no second path to the same folder here";
  LockHolder holder(l.ide);
  ASSERT_TRUE(holder.Holding());
  OperationLock lock;
  String reason;
  EXPECT_EQ(lock.TryAcquire(*other, reason), OperationLock::Result::Held) << WideToUtf8(reason);
  ASSERT_TRUE(holder.Kill());
  EXPECT_EQ(lock.TryAcquire(*other, reason), OperationLock::Result::Acquired) << WideToUtf8(reason);
}

// A journal another program holds open (natively: one the user may not
// read) is not damaged: the message names it with the system's reason, says
// nothing is lost and gives no advice to delete; once it is free, the next
// start takes the operation back.
TEST_F(OperationLockTest, HeldJournalIsNamedNotDamagedAndTakenBackOnceFree) {
  EngineLayout l;
  const WorldState english = UnfinishedSwitch(l);
  const String journal = JournalPath(l.Context());
  ASSERT_TRUE(PathExists(journal));
  const WorldState unfinished = CaptureState(l);

  auto held = std::make_unique<HeldFile>(journal);
  String reason;
#ifdef _WIN32
  ASSERT_TRUE(held->Held());
  reason = FileSystemNative::SystemErrorText(SystemError::SharingViolation);
#else
  const std::string native = FileSystemNative::ToNative(journal);
  ASSERT_EQ(::chmod(native.c_str(), 0), 0);
  std::string bytes;
  if (FileSystemNative::ReadWholeFile(native, bytes) == 0) {
    ::chmod(native.c_str(), 0600);
    GTEST_SKIP() << "this user reads any file (root)";
  }
  reason = FileSystemNative::SystemErrorText(EACCES);
#endif
  const RecoveryOutcome outcome = RecoverUnfinishedOperation(l.Context());
  EXPECT_EQ(outcome.result, RecoveryResult::NotUndone);
  EXPECT_EQ(outcome.message, FormatMessageText(TextId::JournalUnreadable, {journal, reason, StateFolderPath(l.Context())}));
  EXPECT_EQ(outcome.message.find(LoadMessageText(TextId::StateFolderOnlyJournal)), String::npos);

  held.reset();
#ifndef _WIN32
  ::chmod(native.c_str(), 0600);
#endif
  EXPECT_EQ(CaptureState(l), unfinished);  // nothing was changed meanwhile
  EXPECT_EQ(RecoverUnfinishedOperation(l.Context()).result, RecoveryResult::Undone);
  EXPECT_EQ(CaptureState(l), english);
}
