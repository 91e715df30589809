// The file-system facility: error texts for the path rules, existence tests,
// listing, tree deletion (read-only entries, links) and the copy of a file
// opened once.
#include <gtest/gtest.h>

#include <functional>

#include "EngineFixture.h"
#include "FileSystem.h"
#include "FileSystemNative.h"

using namespace FileSystem;

namespace {

// Runs f and returns the message of the error it raised ("" when none).
String ErrorOf(const std::function<void()>& f) {
  // ErrorOf catches only Exception and its subclasses; any other exception escapes, and gtest
  // reports it as a failure of the test.
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  // An empty text stands for "no error", so success and failure cases share one EXPECT_EQ.
  return L"";
}

String Repeat(wchar_t c, std::size_t n) { return String(n, c); }

}  // namespace

// Each path-taking operation applies the path rules before touching anything.
TEST(FileSystemPathRules, RejectsInvalidFormatAndOverlongPaths) {
  TempDir t;
  // base ends with a separator and counts toward the total length; folderOfLength pads with 'd' up
  // to the exact count, so length must be at least base.size().
  const String base = t.Path() + L"\\";
  // A folder path of exactly `length` characters below base.
  const auto folderOfLength = [&](std::size_t length) { return base + Repeat(L'd', length - base.size()); };

  using Op = std::function<void(const String&)>;
  // Each entry pairs a name for the failure message with a call that takes only the path; GetFiles
  // gets the mask "*" so that only its path is checked.
  const std::vector<std::pair<const char*, Op>> folderOps = {
      {"ForceDirectories", [](const String& p) { ForceDirectories(p); }},
      {"DeleteDirectoryTree", [](const String& p) { DeleteDirectoryTree(p); }},
      {"GetFiles", [](const String& p) { GetFiles(p, L"*"); }},
  };
  struct Case {
    String path;
    String error;
  };
  // The empty path counts as invalid characters. A colon counts as a bad format everywhere except
  // right after a single drive letter, which is why "ab:\\x" and "1:\\x" are rejected. Any path of
  // 260 characters or more is too long.
  const std::vector<Case> cases = {
      {L"", L"Invalid characters in path"},
      {base + L"a<b", L"Invalid characters in path"},
      {base + L"a|b", L"Invalid characters in path"},
      {base + L"a\tb", L"Invalid characters in path"},
      {base + L"a*", L"Invalid characters in path"},
      {base + L"a:b", L"The path format is not supported"},
      {L"ab:\\x", L"The path format is not supported"},
      {L"1:\\x", L"The path format is not supported"},
      {folderOfLength(260), L"The specified path is too long"},
      {folderOfLength(300), L"The specified path is too long"},
  };
  // Every operation runs over every case, so all three apply the same rules with the same texts.
  for (const auto& entry : folderOps) {
    const char* name = entry.first;
    const Op& op = entry.second;
    for (const auto& c : cases)
      EXPECT_EQ(ErrorOf([&] { op(c.path); }), c.error) << name << " with " << WideToUtf8(c.path);
    // Each rule raises its own type.
    EXPECT_THROW(op(base + L"a<b"), EArgumentException) << name;
    EXPECT_THROW(op(base + L"a:b"), ENotSupportedException) << name;
    // Each rule maps to its own exception type: invalid characters to EArgumentException, format
    // to ENotSupportedException, length to EPathTooLongException.
    EXPECT_THROW(op(folderOfLength(260)), EPathTooLongException) << name;
  }

  // 259 characters is still a valid folder path.
  const String longest = folderOfLength(259);
  // At 259 characters, one below the 260 rejected above, the folder is created without error;
  // deleting it next shows it was made.
  EXPECT_EQ(ErrorOf([&] { ForceDirectories(longest); }), L"");
  EXPECT_EQ(ErrorOf([&] { DeleteDirectoryTree(longest); }), L"");
}

// Each refused call raises a fixed text, and the text depends on the operation as well as on the
// entry.
TEST(FileSystemErrors, MissingAndConflictingEntriesRaiseTheTabledTexts) {
  TempDir t;
  const String b = t.Path() + L"\\";
  WriteTextFile(b + L"file.txt", "data");
  WriteTextFile(b + L"dir\\inner.txt", "inner");
  WriteTextFile(b + L"exists.txt", "old");
  struct Case {
    const char* what;
    std::function<void()> op;
    String error;
  };
  // A file passed as a tree gives "directory name is invalid" to DeleteDirectoryTree, but "path
  // not found" to GetFiles. The Q: drive is taken to be absent on the test machine.
  const std::vector<Case> cases = {
      {"delete missing tree", [&] { DeleteDirectoryTree(b + L"nothing"); }, L"The specified path was not found"},
      {"delete tree on a file", [&] { DeleteDirectoryTree(b + L"file.txt"); },
       L"The specified directory name is invalid"},
      {"list missing folder", [&] { GetFiles(b + L"nothing", L"*"); }, L"The specified path was not found"},
      {"list a file", [&] { GetFiles(b + L"file.txt", L"*"); }, L"The specified path was not found"},
      {"create on a missing drive", [&] { ForceDirectories(L"Q:\\lumivar\\x"); }, L"The drive cannot be found"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.op), c.error) << c.what;
  // Nothing was changed by the refused calls.
  EXPECT_EQ(ReadTextFile(b + L"exists.txt"), "old");
  EXPECT_EQ(ReadTextFile(b + L"dir\\inner.txt"), "inner");
  // TreeListing gives sorted relative entries with folders ending in a backslash; the unchanged
  // listing shows the refused calls created nothing.
  EXPECT_EQ(TreeListing(t.Path()),
            (std::vector<String>{L"dir\\", L"dir\\inner.txt", L"exists.txt", L"file.txt"}));
}

TEST(FileSystemQueries, ExistenceTestsNeverRaise) {
  TempDir t;
  const String b = t.Path() + L"\\";
  WriteTextFile(b + L"file.txt", "x");
  MakeDirs(b + L"dir");
  struct Case {
    String path;
    bool directory;
    bool file;
  };
  // A trailing separator still names the directory. Empty, invalid, colon-bearing and
  // 400-character paths answer false to both tests instead of raising.
  const std::vector<Case> cases = {
      {b + L"dir", true, false},          {b + L"dir\\", true, false},      {b + L"file.txt", false, true},
      {b + L"missing", false, false},     {L"", false, false},              {b + L"a<b", false, false},
      {b + L"x:y", false, false},         {b + Repeat(L'x', 400), false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DirectoryExists(c.path), c.directory) << WideToUtf8(c.path);
    EXPECT_EQ(FileExists(c.path), c.file) << WideToUtf8(c.path);
  }
  // RemoveFile answers false for a missing entry and for a folder, and leaves the folder in place.
  EXPECT_FALSE(RemoveFile(b + L"missing"));
  EXPECT_FALSE(RemoveFile(b + L"dir"));
  EXPECT_TRUE(DirectoryExists(b + L"dir"));
  EXPECT_TRUE(RemoveFile(b + L"file.txt"));
  EXPECT_FALSE(PathExists(b + L"file.txt"));
  // A read-only file is not deleted, as on Windows.
  WriteTextFile(b + L"locked.chs", "locked");
  // Once the file is read-only, RemoveFile answers false and the file's text is unchanged.
  SetReadOnly(b + L"locked.chs", true);
  EXPECT_FALSE(RemoveFile(b + L"locked.chs"));
  EXPECT_EQ(ReadTextFile(b + L"locked.chs"), "locked");
}

TEST(FileSystemQueries, NamePartsAndLowerCase) {
  struct Case {
    String path, name, ext;
  };
  // The name is the text after the last backslash or drive colon ("C:name.txt" gives "name.txt").
  // The extension runs from the last dot of the name, so "dir.d" in a folder is ignored. ".hidden"
  // is its own extension, and a trailing separator gives both parts empty.
  const std::vector<Case> cases = {
      {L"C:\\ide\\bin\\coreide210.CHS", L"coreide210.CHS", L".CHS"},
      {L"C:\\dir.d\\noext", L"noext", L""},
      {L"C:\\x\\a.b.chs", L"a.b.chs", L".chs"},
      {L"C:name.txt", L"name.txt", L".txt"},
      {L"dir\\.hidden", L".hidden", L".hidden"},
      {L"trailing.", L"trailing.", L"."},
      {L"C:\\folder\\", L"", L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractFileName(c.path), c.name) << WideToUtf8(c.path);
    EXPECT_EQ(ExtractFileExt(c.path), c.ext) << WideToUtf8(c.path);
  }
  EXPECT_EQ(LowerCase(L".CHS"), L".chs");
  // LowerCase changes only ASCII letters: B becomes b while Ä, Ç and 中 stay as they are.
  EXPECT_EQ(LowerCase(L"ÄBÇ.Chs中"), L"ÄbÇ.chs中");
}

TEST(FileSystemQueries, WildcardMatching) {
  struct Case {
    const wchar_t* name;
    const wchar_t* pattern;
    bool match;
  };
  // Case is ignored only for ASCII, so "É.chs" does not match "é.chs". '?' takes exactly one
  // character, so each of 中 and 文 fills one. "*.chs" needs a name ending in ".chs": ".chs" matches
  // with an empty star, and "chs" fails for lack of the dot.
  const std::vector<Case> cases = {
      {L"anything.txt", L"*", true},  {L"noext", L"*", true},          {L"a.chs", L"*.chs", true},
      {L"A.CHS", L"*.chs", true},     {L"a.ChS", L"*.CHS", true},      {L"a.chsx", L"*.chs", false},
      {L"a.chs.bak", L"*.chs", false}, {L"chs", L"*.chs", false},      {L".chs", L"*.chs", true},
      {L"a.b.chs", L"*.chs", true},   {L"ab.txt", L"?b.txt", true},    {L"b.txt", L"?b.txt", false},
      {L"aXbYc", L"a*b*c", true},     {L"aXbY", L"a*b*c", false},      {L"É.chs", L"é.chs", false},
      {L"中文.chs", L"??.chs", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchesMask(c.name, c.pattern), c.match) << WideToUtf8(c.name) << " ~ " << WideToUtf8(c.pattern);
}

TEST(FileSystemListing, TopLevelPlainFilesOnlyWithThePathAsPassed) {
  TempDir t;
  const String dir = t.Path() + L"\\bin";
  WriteTextFile(dir + L"\\a.chs", "1");
  WriteTextFile(dir + L"\\B.CHS", "2");
  WriteTextFile(dir + L"\\c.txt", "3");
  // The folder sub.chs is left out of both listings despite its name, and inner.chs is left out
  // because listing does not recurse.
  WriteTextFile(dir + L"\\sub.chs\\inner.chs", "4");  // a folder named like a file
  auto all = GetFiles(dir, L"*");
  // The result order is not fixed, hence the sort; in wchar_t order 'B' comes before 'a'.
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<String>{dir + L"\\B.CHS", dir + L"\\a.chs", dir + L"\\c.txt"}));
  auto chs = GetFiles(dir, L"*.chs");
  std::sort(chs.begin(), chs.end());
  EXPECT_EQ(chs, (std::vector<String>{dir + L"\\B.CHS", dir + L"\\a.chs"}));
  MakeDirs(t.Path() + L"\\empty");
  // An empty folder gives an empty list, not an error.
  EXPECT_TRUE(GetFiles(t.Path() + L"\\empty", L"*").empty());
}

TEST(FileSystemTrees, ForceDirectoriesCreatesParentsAndIsSilentOnFailure) {
  TempDir t;
  const String b = t.Path() + L"\\";
  ForceDirectories(b + L"a\\b\\c");
  EXPECT_TRUE(DirectoryExists(b + L"a\\b\\c"));
  // Creating a folder that already exists, with a trailing separator, does nothing and raises
  // nothing.
  ForceDirectories(b + L"a\\b\\c\\");  // existing, with a trailing separator
  EXPECT_TRUE(DirectoryExists(b + L"a\\b\\c"));
  WriteTextFile(b + L"file", "x");
  // A path below a file cannot be made; ForceDirectories stays silent, creates nothing and leaves
  // the file as it was.
  EXPECT_NO_THROW(ForceDirectories(b + L"file\\below"));
  EXPECT_FALSE(DirectoryExists(b + L"file\\below"));
  EXPECT_EQ(ReadTextFile(b + L"file"), "x");
}

TEST(FileSystemTrees, DeleteRemovesReadOnlyEntriesDepthFirst) {
  TempDir t;
  const String root = t.Path() + L"\\tree";
  WriteTextFile(root + L"\\top.txt", "1");
  WriteTextFile(root + L"\\sub\\deep\\ro.txt", "2");
  WriteTextFile(root + L"\\sub\\plain.txt", "3");
  SetReadOnly(root + L"\\sub\\deep\\ro.txt", true);
  SetReadOnly(root + L"\\top.txt", true);
  // A read-only folder inside the tree, as well as read-only files at two depths, must not stop
  // the delete.
  SetReadOnly(root + L"\\sub\\deep", true);
  DeleteDirectoryTree(root);
  EXPECT_FALSE(PathExists(root));
}

// The copy of a pack file: streamed in pieces (a file larger than any buffer
// arrives whole), only into a new file, and never over its own source.
TEST(FileSystemSourceFile, CopiesTheOpenedFileIntoANewFileOnly) {
  namespace fsn = FileSystemNative;
  TempDir t;
  const String b = t.Path() + L"\\";
  // 2,097,169 bytes; the odd 17 keeps the size off any round boundary.
  const std::string big(2 * 1024 * 1024 + 17, 'z');
  WriteTextFile(b + L"big.chs", big);
  WriteTextFile(b + L"exists.chs", "old");
  fsn::SourceFile source;
  // Open returns 0 on success; ASSERT stops the test so no copy runs on a handle that failed to
  // open.
  ASSERT_EQ(source.Open(fsn::ToNative(b + L"big.chs")), 0);
  EXPECT_EQ(source.CopyToNewFile(fsn::ToNative(b + L"copy.chs")), 0);
  EXPECT_EQ(ReadTextFile(b + L"copy.chs"), big);
  // A second copy from the same handle starts again at the file's beginning.
  EXPECT_EQ(source.CopyToNewFile(fsn::ToNative(b + L"again.chs")), 0);
  EXPECT_EQ(ReadTextFile(b + L"again.chs"), big);
  // An existing target, the source itself among them, is refused and kept.
  EXPECT_NE(source.CopyToNewFile(fsn::ToNative(b + L"exists.chs")), 0);
  EXPECT_EQ(ReadTextFile(b + L"exists.chs"), "old");
  EXPECT_NE(source.CopyToNewFile(fsn::ToNative(b + L"big.chs")), 0);
  EXPECT_EQ(ReadTextFile(b + L"big.chs"), big);
  // A target in a missing folder fails and leaves nothing behind.
  EXPECT_NE(source.CopyToNewFile(fsn::ToNative(b + L"missing\\copy.chs")), 0);
  // The listing holds only the two good copies and the two files made before, so the failed copies
  // left no file and no "missing" folder behind.
  EXPECT_EQ(TreeListing(t.Path()), (std::vector<String>{L"again.chs", L"big.chs", L"copy.chs", L"exists.chs"}));
}

TEST(FileSystemSameFolder, ComparesAsWindowsDoes) {
  struct Case {
    String a, b;
    bool same;
  };
  // Folders compare equal regardless of case, a trailing separator, "." or ".."; a name that only
  // extends another ("Pack2") and a different drive do not match; relative paths follow the same
  // rules.
  const std::vector<Case> cases = {
      {L"C:\\Tools\\Pack\\", L"c:\\tools\\pack", true},
      {L"C:\\Tools\\Pack\\", L"C:\\Tools\\Other\\..\\Pack\\.\\", true},
      {L"C:\\Tools\\Pack", L"C:\\Tools\\Pack2", false},
      {L"C:\\Tools\\Pack", L"D:\\Tools\\Pack", false},
      {L"C:\\", L"c:\\.", true},
      {L"rel\\x\\", L"REL\\X", true},
      {L"rel\\x", L"rel\\y", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SameFolder(c.a, c.b), c.same) << WideToUtf8(c.a) << " vs " << WideToUtf8(c.b);
}
