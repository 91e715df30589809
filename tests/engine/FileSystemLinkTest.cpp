// Deleting a tree removes links found in it (and a link passed as the tree)
// without touching what they point at.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "FileSystem.h"

using namespace FileSystem;

TEST(FileSystemLinks, DeleteTreeRemovesLinksButNotTheirTargets) {
  TempDir t;
  const String outside = t.Path() + L"\\outside";
  WriteTextFile(outside + L"\\precious.txt", "keep");
  WriteTextFile(outside + L"\\nested\\more.txt", "keep too");
  const std::vector<String> outsideListing = {L"nested\\", L"nested\\more.txt", L"precious.txt"};
  const String tree = t.Path() + L"\\tree";
  const String inner = tree + L"\\sub\\link";
  const String direct = t.Path() + L"\\direct";
  WriteTextFile(tree + L"\\own.txt", "own");
  MakeDirs(tree + L"\\sub");
  ASSERT_TRUE(MakeFolderLink(inner, outside));
  ASSERT_TRUE(MakeFolderLink(direct, outside));
  ASSERT_TRUE(DirectoryExists(inner));

  DeleteDirectoryTree(tree);
  DeleteDirectoryTree(direct);

  EXPECT_EQ(TreeListing(outside), outsideListing);
  EXPECT_FALSE(PathExists(tree + L"\\own.txt"));
  if (RunningUnderWine()) {
    // Wine 8 refuses to remove a link through the Windows API (RemoveDirectoryW
    // answers "directory not empty"), so the links and the folders that hold
    // them stay; what matters is that nothing behind them was touched.
    EXPECT_TRUE(PathExists(inner));
    EXPECT_TRUE(PathExists(direct));
    RemoveLinkForCleanup(inner);
    RemoveLinkForCleanup(direct);
  } else {
    EXPECT_FALSE(PathExists(tree));
    EXPECT_FALSE(PathExists(direct));
  }
}
