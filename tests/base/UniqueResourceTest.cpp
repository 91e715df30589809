/*
 * Tests the owning wrapper UniqueResource through a traits type that records every value it is
 * asked to close, then ScopeExit, and finally the platform owners (FileHandle and NullableHandle
 * on Windows, UniqueFd and UniqueDir elsewhere) against real kernel handles. Every fixture test
 * starts from an empty record, so each expectation compares the complete sequence of closes in
 * order.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "ScopeExit.h"
#include "UniqueHandle.h"
#include "UniqueResource.h"

#ifndef _WIN32
#include <fcntl.h>
#endif

namespace {

// A handle kind whose closes are recorded: -1 owns nothing; closing a
// negative value other than -1 reports a failure.
std::vector<int> g_closed;

// Close reports failure for any negative value, so -9 exercises the failing path; the tests expect
// -1, the Empty() value, never to reach Close.
struct RecordingTraits {
  using Handle = int;
  static Handle Empty() noexcept { return -1; }
  static bool Close(Handle h) noexcept {
    g_closed.push_back(h);
    return h >= 0;
  }
};
using Recorded = UniqueResource<RecordingTraits>;

class UniqueResourceTest : public ::testing::Test {
 protected:
  // g_closed is global and shared by all tests, so clearing it keeps one test's closes out of the
  // next one's expectations.
  void SetUp() override { g_closed.clear(); }
};

TEST_F(UniqueResourceTest, ClosesWhatItOwnsOnceAndNeverTheEmptyValue) {
  {
    Recorded none;
    Recorded empty(-1);
    EXPECT_FALSE(none.Valid());
    EXPECT_FALSE(empty);
    // Closing an owner that holds nothing reports success, since there is nothing that could fail.
    EXPECT_TRUE(none.Close());
    Recorded owned(7);
    EXPECT_TRUE(owned.Valid());
    EXPECT_EQ(owned.Get(), 7);
  }
  // Only 7 is recorded: none and empty both hold -1 and are destroyed without a close.
  EXPECT_EQ(g_closed, std::vector<int>{7});
}

TEST_F(UniqueResourceTest, MovingHandsOverWithoutClosing) {
  {
    Recorded a(1);
    Recorded b(std::move(a));
    EXPECT_FALSE(a.Valid());  // a moved-from owner holds nothing
    EXPECT_EQ(b.Get(), 1);
    EXPECT_TRUE(g_closed.empty());
    Recorded c(2);
    c = std::move(b);  // c's own handle goes first
    EXPECT_EQ(g_closed, std::vector<int>{2});
    EXPECT_EQ(c.Get(), 1);
  }
  // a and b are empty after the moves, so the scope end adds only c's handle 1 behind the 2 closed
  // by the assignment.
  EXPECT_EQ(g_closed, (std::vector<int>{2, 1}));
}

TEST_F(UniqueResourceTest, ReleaseResetAndPut) {
  Recorded r(3);
  // Release hands the handle back without closing it, so 3 never appears in g_closed and Reset(4)
  // finds nothing to close.
  EXPECT_EQ(r.Release(), 3);
  EXPECT_FALSE(r.Valid());
  r.Reset(4);
  r.Reset(5);
  EXPECT_EQ(g_closed, std::vector<int>{4});
  int* slot = r.Put();  // closes 5, hands out the empty slot
  EXPECT_EQ(g_closed, (std::vector<int>{4, 5}));
  EXPECT_EQ(*slot, -1);
  *slot = 6;
  EXPECT_EQ(r.Get(), 6);
  // Reset without an argument closes 6 and leaves r empty, so its destructor adds nothing.
  r.Reset();
  EXPECT_EQ(g_closed, (std::vector<int>{4, 5, 6}));
}

TEST_F(UniqueResourceTest, CloseReportsAFailureAndGivesTheHandleUp) {
  Recorded r(-9);
  // The traits return false for -9, yet the owner still drops the handle, as the next two checks
  // show.
  EXPECT_FALSE(r.Close());
  EXPECT_FALSE(r.Valid());
  EXPECT_TRUE(r.Close());  // nothing left to close
  EXPECT_EQ(g_closed, std::vector<int>{-9});
}

TEST(ScopeExitTest, RunsAtTheEndOfTheScopeAlsoOnAnExceptionUnlessDismissed) {
  int runs = 0;
  { ScopeExit guard([&] { ++runs; }); }
  EXPECT_EQ(runs, 1);
  try {
    // The guard's destructor runs while the exception unwinds the try block.
    ScopeExit guard([&] { ++runs; });
    throw std::runtime_error("passing through");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(runs, 2);
  {
    ScopeExit guard([&] { ++runs; });
    guard.Dismiss();
  }
  EXPECT_EQ(runs, 2);
}

// The system's own handles: an owner really closes them.
#ifdef _WIN32
bool IsOpenHandle(HANDLE h) {
  DWORD flags = 0;
  // GetHandleInformation fails on a handle that is no longer open, which the test takes as proof
  // of the close.
  return ::GetHandleInformation(h, &flags) != FALSE;
}

TEST(UniqueHandleTest, FileHandleClosesTheKernelHandleAndTakesInvalidAsEmpty) {
  wchar_t folder[MAX_PATH];
  ASSERT_GT(::GetTempPathW(MAX_PATH, folder), 0u);
  wchar_t path[MAX_PATH];
  ASSERT_NE(::GetTempFileNameW(folder, L"lmv", 0, path), 0u);
  HANDLE raw = INVALID_HANDLE_VALUE;
  {
    // FILE_FLAG_DELETE_ON_CLOSE removes the temporary file as soon as the owner closes it, so the
    // test leaves no file behind.
    const FileHandle file(::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE,
                                        nullptr));
    ASSERT_TRUE(file.Valid());
    raw = file.Get();
    EXPECT_TRUE(IsOpenHandle(raw));
  }
  EXPECT_FALSE(IsOpenHandle(raw));
  EXPECT_FALSE(FileHandle(INVALID_HANDLE_VALUE).Valid());
  EXPECT_FALSE(NullableHandle(nullptr).Valid());
}
#else
TEST(UniqueHandleTest, UniqueFdClosesTheDescriptorAndTakesMinusOneAsEmpty) {
  int raw = -1;
  {
    const UniqueFd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd.Valid());
    raw = fd.Get();
    EXPECT_NE(::fcntl(raw, F_GETFD), -1);
  }
  // F_GETFD fails with -1 on a descriptor that is no longer open.
  EXPECT_EQ(::fcntl(raw, F_GETFD), -1);
  EXPECT_FALSE(UniqueFd(-1).Valid());
}

TEST(UniqueHandleTest, UniqueDirEndsTheListing) {
  UniqueDir dir(::opendir("/"));
  ASSERT_TRUE(dir.Valid());
  // The descriptor behind the listing is taken first, so the test can check that ending the
  // listing also closed it.
  const int fd = ::dirfd(dir.Get());
  EXPECT_TRUE(dir.Close());
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
}
#endif

}  // namespace
