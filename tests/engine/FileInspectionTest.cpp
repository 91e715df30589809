// The file inspection facility on real files: identities and "inside" by
// identity (other spellings, links and, under Wine, another drive letter),
// trial opens of plain, read-only, missing and held files, free space, and
// the tree walk that finds links leading out, loops and unreadable files.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "CheckFixture.h"
#include "EngineFixture.h"
#include "FileInspection.h"
#include "FileSystemNative.h"

using namespace FileInspection;

namespace {

// t\outer\a\file.txt, t\outer\a\deep\d.txt, t\sibling\s.txt.
struct Folders {
  // Declared first, so the initializers below can use t. Members are destroyed in reverse order,
  // so links goes before t deletes the folders.
  TempDir t;
  ScopedLinks links;  // removed before the folders
  String outer = t.Sub(L"outer");
  String a = t.Sub(L"outer\\a");
  String sibling = t.Sub(L"sibling");
  // WriteTextFile creates parents, so these writes also make outer, a, deep and sibling.
  Folders() {
    WriteTextFile(a + L"\\file.txt", "file");
    WriteTextFile(t.Sub(L"outer\\a\\deep\\d.txt"), "deep");
    WriteTextFile(sibling + L"\\s.txt", "sibling");
  }
};

// Readable names let EXPECT_STREQ print the values on a mismatch; "?" covers any value outside the
// listed ones.
const char* FailureName(OpenFailure f) {
  switch (f) {
    case OpenFailure::None:
      return "None";
    case OpenFailure::Missing:
      return "Missing";
    case OpenFailure::ReadOnly:
      return "ReadOnly";
    case OpenFailure::InUse:
      return "InUse";
    case OpenFailure::Other:
      return "Other";
  }
  return "?";
}

}  // namespace

TEST(FileInspection, IdentityIsTheSameThroughSpellingsLinksAndDrives) {
  Folders f;
  ASSERT_TRUE(f.links.Folder(f.t.Sub(L"toA"), f.a));
  // Every case below is compared against this identity of a.
  const auto idA = IdentityOf(f.a);
  ASSERT_TRUE(idA.has_value());
  struct Case {
    const char* what;
    String path;
    bool same;
  };
  std::vector<Case> cases = {
      {"as written", f.a, true},
      {"trailing separator", f.a + L"\\", true},
      {"through ..", f.a + L"\\deep\\..", true},
      {"through a link", f.t.Sub(L"toA"), true},
      {"its parent", f.outer, false},
      {"its subfolder", f.a + L"\\deep", false},
      {"another folder", f.sibling, false},
  };
#ifdef _WIN32
  // Windows names ignore letter case, so the upper-case spelling reaches the same folder.
  cases.push_back({"other letter case", f.t.Sub(L"OUTER\\A"), true});
#endif
  if (RunningUnderWine()) {
    // Under Wine the same folder is also reachable through another drive letter.
    const auto z = ViaOtherDrive(f.a);
    ASSERT_TRUE(z.has_value()) << "no Z: form of " << WideToUtf8(f.a);
    cases.push_back({"another drive letter", *z, true});
    cases.push_back({"another drive letter, another folder", *ViaOtherDrive(f.sibling), false});
  }
  for (const auto& c : cases) {
    const auto id = IdentityOf(c.path);
    ASSERT_TRUE(id.has_value()) << c.what;
    EXPECT_EQ(SameEntry(*id, *idA), c.same) << c.what << ": " << WideToUtf8(c.path);
  }
  // A path that does not exist has no identity at all.
  EXPECT_FALSE(IdentityOf(f.t.Sub(L"missing")).has_value());
}

TEST(FileInspection, SameEntryTreatsVolumeZeroAsUnknown) {
  struct Case {
    FileIdentity a, b;
    bool same;
  };
  // A volume of 0 matches any volume, but the index must always agree. {0,100} with {8,100} is the
  // same entry; {0,100} with {0,101} is not.
  const Case cases[] = {
      {{7, 100}, {7, 100}, true},  {{7, 100}, {8, 100}, false}, {{0, 100}, {8, 100}, true},
      {{7, 100}, {0, 100}, true},  {{0, 100}, {0, 100}, true},  {{7, 100}, {7, 101}, false},
      {{0, 100}, {0, 101}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SameEntry(c.a, c.b), c.same) << c.a.volume << ":" << c.a.index << " vs " << c.b.volume << ":" << c.b.index;
}

TEST(FileInspection, InsideIsDecidedByTheRealLocation) {
  Folders f;
  // toA leads into outer; out leads from inside outer to the sibling; toOuter
  // is outer by another name.
  ASSERT_TRUE(f.links.Folder(f.t.Sub(L"toA"), f.a));
  // This link lies inside outer but leads to sibling, so paths through it are outside even though
  // they are spelled below outer.
  ASSERT_TRUE(f.links.Folder(f.outer + L"\\out", f.sibling));
  ASSERT_TRUE(f.links.Folder(f.t.Sub(L"toOuter"), f.outer));
  struct Case {
    const char* what;
    String inner;
    String outer;
    bool inside;
  };
  // A missing path is judged through its written parents. When the outer folder itself is missing,
  // nothing counts as inside.
  std::vector<Case> cases = {
      {"the folder itself", f.outer, f.outer, true},
      {"a subfolder", f.a, f.outer, true},
      {"a file deep below", f.a + L"\\deep\\d.txt", f.outer, true},
      {"another spelling", f.a + L"\\deep\\..\\", f.outer + L"\\", true},
      {"a sibling", f.sibling, f.outer, false},
      {"the parent", f.t.Path(), f.outer, false},
      {"missing, below by its written parents", f.outer + L"\\missing\\x", f.outer, true},
      {"missing, elsewhere", f.sibling + L"\\missing", f.outer, false},
      {"through a link leading in", f.t.Sub(L"toA\\deep"), f.outer, true},
      {"through a link leading out", f.outer + L"\\out\\s.txt", f.outer, false},
      {"the link leading out itself", f.outer + L"\\out", f.outer, false},
      {"outer named by a link", f.a, f.t.Sub(L"toOuter"), true},
      {"both through links", f.t.Sub(L"toA"), f.t.Sub(L"toOuter"), true},
      {"outer missing", f.a, f.t.Sub(L"nothing"), false},
  };
#ifdef _WIN32
  cases.push_back({"other letter case", f.t.Sub(L"OUTER\\A"), f.outer, true});
#endif
  if (RunningUnderWine()) {
    cases.push_back({"inner on another drive letter", *ViaOtherDrive(f.a), f.outer, true});
    cases.push_back({"outer on another drive letter", f.a, *ViaOtherDrive(f.outer), true});
    cases.push_back({"another drive letter, not inside", *ViaOtherDrive(f.sibling), f.outer, false});
  }
  for (const auto& c : cases)
    EXPECT_EQ(IsSameOrInside(c.inner, c.outer), c.inside)
        << c.what << ": " << WideToUtf8(c.inner) << " in " << WideToUtf8(c.outer);
}

// The walk up from a path stops at its root: on Windows "C:" (what lies above
// "C:\" by its spelling) names the drive's current folder, which must not
// make every path on the drive count as inside that folder.
TEST(FileInspection, WalkUpStopsAtTheRoot) {
  Folders f;
  const std::filesystem::path before = std::filesystem::current_path();
  // With outer as the current folder, a walk that went past the root to a bare "C:" would land in
  // outer. The results are stored first and the folder restored before any check, so later tests
  // start from the original current folder.
  std::filesystem::current_path(std::filesystem::path(FileSystemNative::ToNative(f.outer)));
  const bool siblingInside = IsSameOrInside(f.sibling, f.outer);
  const bool missingInside = IsSameOrInside(f.t.Sub(L"missing\\x"), f.outer);
  const bool aInside = IsSameOrInside(f.a, f.outer);
  std::filesystem::current_path(before);
  // Both paths lie beside outer, so only a walk that wrongly reached the current folder would
  // count them as inside.
  EXPECT_FALSE(siblingInside);
  EXPECT_FALSE(missingInside);
  EXPECT_TRUE(aInside);
}

TEST(FileInspection, RealPathResolvesLinks) {
  Folders f;
  ASSERT_TRUE(f.links.Folder(f.t.Sub(L"toA"), f.a));
  const auto viaLink = RealPath(f.t.Sub(L"toA\\deep"));
  const auto direct = RealPath(f.a + L"\\deep");
  ASSERT_TRUE(viaLink.has_value());
  ASSERT_TRUE(direct.has_value());
  // Going through the link and going directly must resolve to the same real path.
  EXPECT_EQ(*viaLink, *direct);
  EXPECT_TRUE(IsSameOrInside(*viaLink, f.a));
  EXPECT_FALSE(RealPath(f.t.Sub(L"missing")).has_value());
}

// Trial opens change nothing and say why a file cannot be opened.
TEST(FileInspection, TrialOpensReportTheReason) {
  TempDir t;
  const String plain = t.Sub(L"plain.txt"), readOnly = t.Sub(L"readonly.txt"), held = t.Sub(L"held.txt");
  WriteTextFile(plain, "plain");
  WriteTextFile(readOnly, "read-only");
  SetReadOnly(readOnly, true);
  WriteTextFile(held, "held");
  // Only the Windows build holds the file here; elsewhere holder stays null and the held case is
  // left out.
  std::unique_ptr<HeldFile> holder;
#ifdef _WIN32
  holder = std::make_unique<HeldFile>(held);
  ASSERT_TRUE(holder->Held()) << "the helper did not take the file";
#endif
  struct Case {
    const char* what;
    String path;
    OpenFailure write;
    OpenFailure read;
  };
  // The read-only file fails only the write probe, and a folder is Other for both probes.
  std::vector<Case> cases = {
      {"plain file", plain, OpenFailure::None, OpenFailure::None},
      {"read-only file", readOnly, OpenFailure::ReadOnly, OpenFailure::None},
      {"missing file", t.Sub(L"missing.txt"), OpenFailure::Missing, OpenFailure::Missing},
      {"missing folder", t.Sub(L"missing\\x.txt"), OpenFailure::Missing, OpenFailure::Missing},
      {"a folder", t.Path(), OpenFailure::Other, OpenFailure::Other},
  };
  if (holder) cases.push_back({"held without sharing", held, OpenFailure::InUse, OpenFailure::InUse});
  for (const auto& c : cases) {
    const OpenCheck w = CheckWritable(c.path);
    const OpenCheck r = CheckReadable(c.path);
    EXPECT_STREQ(FailureName(w.failure), FailureName(c.write)) << c.what;
    EXPECT_STREQ(FailureName(r.failure), FailureName(c.read)) << c.what;
    // A refusal carries the system's code and its text.
    for (const OpenCheck* o : {&w, &r}) {
      EXPECT_EQ(o->Ok(), o->code == 0) << c.what;
      EXPECT_EQ(o->Ok(), o->reason.empty()) << c.what;
    }
  }
  // After probing, contents and the read-only flag must be exactly as before.
  EXPECT_EQ(ReadTextFile(plain), "plain") << "the write probe must not truncate";
  EXPECT_EQ(ReadTextFile(readOnly), "read-only");
  EXPECT_TRUE(IsReadOnly(readOnly));
  // Restores write access before TempDir removes the folder.
  SetReadOnly(readOnly, false);
}

TEST(FileInspection, FreeBytesOfAnExistingFolderOnly) {
  TempDir t;
  OpenCheck failure;
  // failure is filled in when no value comes back, as the missing case below checks.
  const auto free = FreeBytes(t.Path(), failure);
  ASSERT_TRUE(free.has_value()) << WideToUtf8(failure.reason);
  EXPECT_GT(*free, 0u);
  // Two missing levels still give Missing, not another kind.
  EXPECT_FALSE(FreeBytes(t.Sub(L"missing\\deeper"), failure).has_value());
  EXPECT_EQ(failure.failure, OpenFailure::Missing);
  EXPECT_FALSE(failure.reason.empty());
}

namespace {

// Initialized positionally: a trailing "false, true" after expected means windowsOnly false,
// posixOnly true.
struct TreeCase {
  const char* what;
  // Lays out the tree below root (boundary is its parent, the "pack"); returns
  // false when a link could not be made.
  std::function<bool(const String& pack, const String& root, ScopedLinks& links, const String& elsewhere)> make;
  // The expected findings: kind and path below root ("" for root itself).
  std::vector<std::pair<TreeFinding::Kind, String>> expected;
  bool windowsOnly = false;
  bool posixOnly = false;
};

const char* KindName(TreeFinding::Kind k) {
  switch (k) {
    case TreeFinding::Kind::LinkOutside:
      return "LinkOutside";
    case TreeFinding::Kind::Loop:
      return "Loop";
    case TreeFinding::Kind::UnreadableFile:
      return "UnreadableFile";
    case TreeFinding::Kind::UnreadableFolder:
      return "UnreadableFolder";
    case TreeFinding::Kind::FileLink:
      return "FileLink";
    case TreeFinding::Kind::ReservedName:
      return "ReservedName";
  }
  return "?";
}

using K = TreeFinding::Kind;

// The tree walked is pack\Welcomepage\chs; pack is the boundary.
const TreeCase kTreeCases[] = {
    {"plain tree",
     [](const String&, const String& root, ScopedLinks&, const String&) {
       // A tree of plain files plus an empty folder gives no findings.
       WriteTextFile(root + L"\\index.html", "i");
       WriteTextFile(root + L"\\img\\logo.png", "l");
       MakeDirs(root + L"\\empty");
       return true;
     },
     {}},
    {"link to a folder outside the pack",
     [](const String&, const String& root, ScopedLinks& links, const String& elsewhere) {
       WriteTextFile(root + L"\\index.html", "i");
       // img leads to elsewhere, which lies outside pack, so it is reported as LinkOutside.
       return links.Folder(root + L"\\img", elsewhere);
     },
     {{K::LinkOutside, L"img"}}},
    {"link to another folder of the pack is followed",
     [](const String& pack, const String& root, ScopedLinks& links, const String&) {
       WriteTextFile(pack + L"\\shared\\logo.png", "l");
       // The target lies inside pack, so the walk follows the link and reports nothing.
       return links.Folder(root + L"\\img", pack + L"\\shared");
     },
     {}},
    {"link to a folder above it loops",
     [](const String& pack, const String& root, ScopedLinks& links, const String&) {
       WriteTextFile(root + L"\\index.html", "i");
       // up leads to Welcomepage, which contains chs, that is root again. The loop is therefore
       // reported at up\chs, where root recurs.
       return links.Folder(root + L"\\up", pack + L"\\Welcomepage");
     },
     {{K::Loop, L"up\\chs"}}},
    {"link to its own folder loops",
     [](const String&, const String& root, ScopedLinks& links, const String&) {
       MakeDirs(root + L"\\sub");
       // again leads back to sub, which contains it; the loop is reported at sub\again itself.
       return links.Folder(root + L"\\sub\\again", root + L"\\sub");
     },
     {{K::Loop, L"sub\\again"}}},
    // Wine shows a Unix link to a file as the file itself: natively only.
    {"file link to outside the pack",
     [](const String&, const String& root, ScopedLinks& links, const String& elsewhere) {
       MakeDirs(root);
       // A file link leading outside pack is reported as LinkOutside.
       return links.File(root + L"\\news.xml", elsewhere + L"\\outside.txt");
     },
     {{K::LinkOutside, L"news.xml"}},
     false,
     true},
    {"file link to nothing",
     [](const String&, const String& root, ScopedLinks& links, const String&) {
       MakeDirs(root);
       // A link to a file that does not exist is reported as an unreadable file.
       return links.File(root + L"\\gone.xml", root + L"\\never-there.xml");
     },
     {{K::UnreadableFile, L"gone.xml"}},
     false,
     true},
    {"file link inside the pack: the copy opens no link",
     [](const String& pack, const String& root, ScopedLinks& links, const String&) {
       WriteTextFile(pack + L"\\shared.xml", "s");
       MakeDirs(root);
       // A file link whose target is inside pack is still reported, as FileLink.
       return links.File(root + L"\\news.xml", pack + L"\\shared.xml");
     },
     {{K::FileLink, L"news.xml"}},
     false,
     true},
    // Names Windows reserves cannot be made through the Windows API at all.
    {"device name with an extension",
     [](const String&, const String& root, ScopedLinks&, const String&) {
       WriteTextFile(root + L"\\index.html", "i");
       // aux stays a reserved device name even with an extension.
       WriteTextFile(root + L"\\aux.htm", "a");
       return true;
     },
     {{K::ReservedName, L"aux.htm"}},
     false,
     true},
    {"folder whose name ends in a dot is not entered",
     [](const String&, const String& root, ScopedLinks&, const String&) {
       // This makes a folder "img." holding a file; only the folder is reported, because its
       // contents are not walked.
       WriteTextFile(root + L"\\img.\\logo.png", "l");
       return true;
     },
     {{K::ReservedName, L"img."}},
     false,
     true},
    {"name ending in a blank",
     [](const String&, const String& root, ScopedLinks&, const String&) {
       // A name ending in a blank is reserved under Windows rules.
       WriteTextFile(root + L"\\news.xml ", "n");
       return true;
     },
     {{K::ReservedName, L"news.xml "}},
     false,
     true},
};

}  // namespace

TEST(FileInspection, TreeWalkFindsLinksLoopsAndUnreadableFiles) {
  for (const auto& c : kTreeCases) {
#ifdef _WIN32
    // Each case runs only on the platforms its flags allow.
    if (c.posixOnly) continue;
#else
    if (c.windowsOnly) continue;
#endif
    // SCOPED_TRACE tags every failure in this iteration with the case name.
    SCOPED_TRACE(c.what);
    TempDir t;
    ScopedLinks links;
    // elsewhere is a sibling of pack, so it lies outside the boundary.
    const String pack = t.Sub(L"pack"), root = pack + L"\\Welcomepage\\chs", elsewhere = t.Sub(L"elsewhere");
    WriteTextFile(elsewhere + L"\\outside.txt", "outside");
    MakeDirs(root);
    ASSERT_TRUE(c.make(pack, root, links, elsewhere)) << "link not made";
    const auto found = InspectTree(root, pack);
    std::vector<std::pair<std::string, std::string>> got, want;
    for (const auto& f : found) got.push_back({KindName(f.kind), WideToUtf8(f.path)});
    for (const auto& [kind, rel] : c.expected)
      want.push_back({KindName(kind), WideToUtf8(rel.empty() ? root : root + L"\\" + rel)});
    // The vectors are compared element by element, so the findings must also arrive in the listed
    // order.
    EXPECT_EQ(got, want);
    for (const auto& f : found) {
      if (f.kind == K::LinkOutside) {
        // A LinkOutside detail must equal the link's resolved real path; "?" stands for no
        // resolution and cannot equal a real path.
        EXPECT_EQ(f.detail, RealPath(f.path).value_or(L"?"));
      }
    }
  }
}

#ifdef _WIN32
// Under Windows rules a file that another program holds without sharing
// cannot be read: the walk names it with the system's reason.
TEST(FileInspection, TreeWalkNamesAHeldFile) {
  TempDir t;
  const String pack = t.Sub(L"pack"), root = pack + L"\\Welcomepage\\css";
  WriteTextFile(root + L"\\bdshome.css", "b");
  WriteTextFile(root + L"\\yapp.css", "y");
  // Only yapp.css is held, so exactly one finding is expected, and its detail must match what a
  // trial read reports.
  HeldFile held(root + L"\\yapp.css");
  ASSERT_TRUE(held.Held());
  const auto found = InspectTree(root, pack);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].kind, K::UnreadableFile);
  EXPECT_EQ(found[0].path, root + L"\\yapp.css");
  EXPECT_EQ(found[0].detail, CheckReadable(root + L"\\yapp.css").reason);
  EXPECT_FALSE(found[0].detail.empty());
}
#endif
