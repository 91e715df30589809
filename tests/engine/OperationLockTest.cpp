// One operation at a time per IDE: while another process holds the IDE's
// operation lock (as a running switch or restore does), an unfinished
// operation's journal is not taken back, neither operation starts, and
// nothing changes; once that process has ended, even killed, the lock is free
// and the journal is taken back. The lock is tied to the folder, however its
// path is spelled.
#include <gtest/gtest.h>

#include <optional>

#include "CheckFixture.h"
#include "ChildProcess.h"
#include "EngineFixture.h"
#include "FaultInjection.h"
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
  l.MakeIde();
  l.MakePack({L"a.chs"});
  const WorldState english = CaptureState(l);
  // An unfinished switch: its journal and part of its changes are there.
  FaultInjection::KillAtNth(FaultKind::Copy, 2);
  RecordingHost host;
  EXPECT_THROW(SwitchToChinese(l.Context(), host), FaultInjection::SimulatedKill);
  FaultInjection::Reset();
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
