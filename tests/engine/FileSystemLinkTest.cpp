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
  const String tree = t.Path() + L"\\tree";
  WriteTextFile(tree + L"\\own.txt", "own");
  if (!MakeFolderLink(tree + L"\\sub\\link", outside)) {
    MakeDirs(tree + L"\\sub");
    if (!MakeFolderLink(tree + L"\\sub\\link", outside))
      GTEST_SKIP() << "this system cannot create a folder link (Wine 8: no junctions, CreateSymbolicLinkW is a stub)";
  }
  EXPECT_TRUE(DirectoryExists(tree + L"\\sub\\link"));
  DeleteDirectoryTree(tree);
  EXPECT_FALSE(PathExists(tree));
  EXPECT_EQ(TreeListing(outside), (std::vector<String>{L"nested\\", L"nested\\more.txt", L"precious.txt"}));

  // A link passed as the tree itself: only the link goes.
  const String link = t.Path() + L"\\direct";
  ASSERT_TRUE(MakeFolderLink(link, outside));
  DeleteDirectoryTree(link);
  EXPECT_FALSE(PathExists(link));
  EXPECT_EQ(ReadTextFile(outside + L"\\precious.txt"), "keep");
  EXPECT_EQ(ReadTextFile(outside + L"\\nested\\more.txt"), "keep too");
}
