// The checks before an operation, one fixture per case: an incomplete or
// unsound language pack, IDE files that cannot be written (read-only, held
// by another process), over-long paths, too little free space, and a pack
// that is, or lies inside, a folder the operations write, also when reached
// through a link or (under Wine) another drive letter. Each finding must be
// the full message that names the file or folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "BeforeChange.h"
#include "CheckFixture.h"
#include "EngineFixture.h"
#include "FileInspection.h"
#include "FileSystemNative.h"
#include "MessageTable.h"
#include "OperationChecks.h"

using namespace OperationChecks;

namespace {

// Formats a message the same way the checks do, so each expected finding is built from the message
// table rather than written out by hand.
String Text(TextId id, std::initializer_list<std::wstring_view> args = {}) { return FormatMessageText(id, args); }

// Falls back to a visible placeholder when the real path cannot be found, so a failed lookup shows
// up in the compared text instead of matching an empty string.
String Real(const String& path) { return FileInspection::RealPath(path).value_or(L"<no real path>"); }

String ReadReason(const String& path) { return FileInspection::CheckReadable(path).reason; }

// Joins the findings into UTF-8 lines, one per finding, so that EXPECT_EQ compares the count, the
// order and the wording together and prints the whole list when they differ.
std::string Lines(const Findings& findings) {
  std::string s;
  for (const auto& f : findings) s += WideToUtf8(f) + "\n";
  return s;
}

Findings Texts(const CheckOutcome& outcome) { return outcome.texts; }

// ---------------------------------------------------------------- the pack

struct PackCase {
  // Label for SCOPED_TRACE, so a failure names the case.
  const char* what;
  // Changes the complete pack of l (bin\a.chs, the welcome-page folders and
  // Welcomepage\css); false when a link or a helper could not be set up.
  std::function<bool(EngineLayout& l, ScopedLinks& links, std::vector<std::unique_ptr<HeldFile>>& held)> make;
  // Called after make, so the expected paths come from the same layout, and real paths and read
  // reasons are taken after the fixture has been changed.
  std::function<Findings(const EngineLayout& l)> expected;
  // Gates the case by platform; see the #ifdef in PackCases.
  enum { Everywhere, WindowsOnly, PosixOnly } where = Everywhere;
};

// The HeldFile lives in held, so the file stays held until that vector is destroyed at the end of
// the case; the result is whether the hold actually took.
bool Hold(const String& path, std::vector<std::unique_ptr<HeldFile>>& held) {
  held.push_back(std::make_unique<HeldFile>(path));
  return held.back()->Held();
}

// Removes a file or a whole folder tree through the native form of the path.
void Remove(const String& path) { std::filesystem::remove_all(std::filesystem::path(FileSystemNative::ToNative(path))); }

// Each case starts from a complete pack holding bin\a.chs and applies one change; expected lists
// the findings in the order CheckPack gives them.
const PackCase kPackCases[] = {
    {"complete pack", [](EngineLayout&, ScopedLinks&, auto&) { return true; }, [](const EngineLayout&) { return Findings{}; }},
    {"upper-case extension counts",
     [](EngineLayout& l, ScopedLinks&, auto&) {
       // Only B.CHS is left and nothing is expected, so the .chs match ignores case.
       Remove(l.tool + L"bin\\a.chs");
       WriteTextFile(l.tool + L"bin\\B.CHS", "b");
       return true;
     },
     [](const EngineLayout&) { return Findings{}; }},
    {"no bin",
     [](EngineLayout& l, ScopedLinks&, auto&) {
       // Without bin there is exactly one finding, naming the folder, and no separate "no resource
       // files" finding.
       Remove(l.tool + L"bin");
       return true;
     },
     [](const EngineLayout& l) { return Findings{Text(TextId::PackFolderMissing, {l.tool + L"bin"})}; }},
    {"bin without a .chs file",
     [](EngineLayout& l, ScopedLinks&, auto&) {
       // With a.chs gone, neither readme.txt nor sub\deeper.chs counts; only .chs files directly
       // in bin do.
       Remove(l.tool + L"bin\\a.chs");
       WriteTextFile(l.tool + L"bin\\readme.txt", "r");
       // Sits one folder down, so it does not count as a resource file.
       WriteTextFile(l.tool + L"bin\\sub\\deeper.chs", "not at the top");
       return true;
     },
     [](const EngineLayout& l) { return Findings{Text(TextId::PackNoResourceFiles, {l.tool + L"bin"})}; }},
    {"a welcome-page folder missing",
     [](EngineLayout& l, ScopedLinks&, auto&) {
       // Removing one of the welcome-page folders is reported by its own path only.
       Remove(l.tool + L"Welcomepage\\xml\\chs");
       return true;
     },
     [](const EngineLayout& l) {
       return Findings{Text(TextId::PackFolderMissing, {l.tool + L"Welcomepage\\xml\\chs"})};
     }},
    {"no style-sheet folder",
     [](EngineLayout& l, ScopedLinks&, auto&) {
       Remove(l.tool + L"Welcomepage\\css");
       return true;
     },
     [](const EngineLayout& l) { return Findings{Text(TextId::PackFolderMissing, {l.tool + L"Welcomepage\\css"})}; }},
    {"both style sheets missing",
     [](EngineLayout& l, ScopedLinks&, auto&) {
       // Both files are named, bdshome.css before yapp.css.
       Remove(l.tool + L"Welcomepage\\css\\bdshome.css");
       Remove(l.tool + L"Welcomepage\\css\\yapp.css");
       return true;
     },
     [](const EngineLayout& l) {
       return Findings{Text(TextId::PackFileMissing, {l.tool + L"Welcomepage\\css\\bdshome.css"}),
                       Text(TextId::PackFileMissing, {l.tool + L"Welcomepage\\css\\yapp.css"})};
     }},
    {"link in a welcome-page folder leads outside",
     [](EngineLayout& l, ScopedLinks& links, auto&) {
       // Gives the link target some content, so that only the link itself can cause the finding.
       WriteTextFile(l.temp.Sub(L"elsewhere\\secret.txt"), "s");
       // Returns false when links cannot be made here, and PackCases then fails its ASSERT with
       // "fixture not set up".
       return links.Folder(l.tool + L"Welcomepage\\chs\\linked", l.temp.Sub(L"elsewhere"));
     },
     [](const EngineLayout& l) {
       // The finding names the link as it lies in the pack and the resolved location it leads to.
       return Findings{Text(TextId::PackLinkOutside,
                            {l.tool + L"Welcomepage\\chs\\linked", Real(l.temp.Sub(L"elsewhere"))})};
     }},
    {"a welcome-page folder is itself a link outside",
     [](EngineLayout& l, ScopedLinks& links, auto&) {
       // The IDE's own page folder, reached through a link from the pack, is the case that must be
       // caught.
       WriteTextFile(l.ide + L"Welcomepage\\chs\\index.html", "the IDE's own");
       Remove(l.tool + L"Welcomepage\\chs");
       return links.Folder(l.tool + L"Welcomepage\\chs", l.ide + L"Welcomepage\\chs");
     },
     [](const EngineLayout& l) {
       return Findings{Text(TextId::PackLinkOutside, {l.tool + L"Welcomepage\\chs", Real(l.ide + L"Welcomepage\\chs")})};
     }},
    {"a link above the parts leads outside",
     [](EngineLayout& l, ScopedLinks& links, auto&) {
       // The other pack holds every part, so the only findings come from the parts now lying
       // behind a link.
       const String other = l.temp.Sub(L"otherpack");
       WriteTextFile(other + L"\\chs\\i.html", "i");
       WriteTextFile(other + L"\\xml\\chs\\n.xml", "n");
       WriteTextFile(other + L"\\xsl\\chs\\n.xsl", "n");
       WriteTextFile(other + L"\\css\\bdshome.css", "b");
       WriteTextFile(other + L"\\css\\yapp.css", "y");
       // Welcomepage itself becomes the link, so each part below it resolves outside the pack.
       Remove(l.tool + L"Welcomepage");
       return links.Folder(l.tool + L"Welcomepage", other);
     },
     [](const EngineLayout& l) {
       // One finding per part, in the order chs, xml\chs, xsl\chs, css; each real path is resolved
       // through the link.
       Findings f;
       for (const wchar_t* part : {L"Welcomepage\\chs", L"Welcomepage\\xml\\chs", L"Welcomepage\\xsl\\chs",
                                   L"Welcomepage\\css"})
         f.push_back(Text(TextId::PackLinkOutside, {l.tool + part, Real(l.tool + part)}));
       return f;
     }},
    {"a folder link loops",
     [](EngineLayout& l, ScopedLinks& links, auto&) {
       // A link inside css that points back at css: one PackLoop finding that names the link.
       return links.Folder(l.tool + L"Welcomepage\\css\\again", l.tool + L"Welcomepage\\css");
     },
     [](const EngineLayout& l) { return Findings{Text(TextId::PackLoop, {l.tool + L"Welcomepage\\css\\again"})}; }},
    // Links to files: Wine shows a Unix link to a file as the file itself,
    // so these two run natively only.
    {"a resource file is a link outside",
     [](EngineLayout& l, ScopedLinks& links, auto&) {
       WriteTextFile(l.temp.Sub(L"elsewhere.chs"), "e");
       // These three cases run only off Windows, where a file link is seen as a link.
       return links.File(l.tool + L"bin\\b.chs", l.temp.Sub(L"elsewhere.chs"));
     },
     [](const EngineLayout& l) {
       return Findings{Text(TextId::PackLinkOutside, {l.tool + L"bin\\b.chs", Real(l.temp.Sub(L"elsewhere.chs"))})};
     },
     PackCase::PosixOnly},
    {"a resource file is a link to nothing",
     [](EngineLayout& l, ScopedLinks& links, auto&) { return links.File(l.tool + L"bin\\c.chs", l.tool + L"bin\\gone"); },
     [](const EngineLayout& l) {
       // A dangling link is reported as unreadable, with the reason taken from the same
       // readability check.
       return Findings{Text(TextId::PackFileUnreadable, {l.tool + L"bin\\c.chs", ReadReason(l.tool + L"bin\\c.chs")})};
     },
     PackCase::PosixOnly},
    {"a resource file linked to another file of the pack: the copy opens no link",
     [](EngineLayout& l, ScopedLinks& links, auto&) {
       // The target lies inside the pack and still gives PackFileIsLink, so a link to a file is
       // refused wherever it leads.
       WriteTextFile(l.tool + L"bin\\shared.dat", "s");
       return links.File(l.tool + L"bin\\b.chs", l.tool + L"bin\\shared.dat");
     },
     [](const EngineLayout& l) { return Findings{Text(TextId::PackFileIsLink, {l.tool + L"bin\\b.chs"})}; },
     PackCase::PosixOnly},
    // Names Windows reserves cannot be made through the Windows API at all.
    {"device names and names ending in a dot or blank",
     [](EngineLayout& l, ScopedLinks&, auto&) {
       // Each name is reserved on Windows: a device name with an extension, a trailing dot, or a
       // trailing blank.
       WriteTextFile(l.tool + L"bin\\NUL.chs", "n");
       // Not a .chs file, so it is not copied and gives no finding even though its name is
       // reserved.
       WriteTextFile(l.tool + L"bin\\con.txt", "not copied: no .chs");
       WriteTextFile(l.tool + L"Welcomepage\\xml\\chs\\aux.xml", "a");
       WriteTextFile(l.tool + L"Welcomepage\\xsl\\chs\\news.xsl.", "d");
       WriteTextFile(l.tool + L"Welcomepage\\css\\print.css ", "b");
       return true;
     },
     [](const EngineLayout& l) {
       // Expected in the order bin, xml\chs, xsl\chs, css.
       return Findings{Text(TextId::PackNameReserved, {l.tool + L"bin\\NUL.chs"}),
                       Text(TextId::PackNameReserved, {l.tool + L"Welcomepage\\xml\\chs\\aux.xml"}),
                       Text(TextId::PackNameReserved, {l.tool + L"Welcomepage\\xsl\\chs\\news.xsl."}),
                       Text(TextId::PackNameReserved, {l.tool + L"Welcomepage\\css\\print.css "})};
     },
     PackCase::PosixOnly},
    {"a resource file held by another program",
     [](EngineLayout& l, ScopedLinks&, auto& held) { return Hold(l.tool + L"bin\\a.chs", held); },
     [](const EngineLayout& l) {
       // Held without sharing, the file is reported as unreadable, with the system's reason.
       return Findings{Text(TextId::PackFileUnreadable, {l.tool + L"bin\\a.chs", ReadReason(l.tool + L"bin\\a.chs")})};
     },
     PackCase::WindowsOnly},
    {"a style sheet held by another program",
     [](EngineLayout& l, ScopedLinks&, auto& held) { return Hold(l.tool + L"Welcomepage\\css\\extra.css", held); },
     [](const EngineLayout& l) {
       // extra.css is not among the required style sheets and has not been created; the hold
       // itself is relied on to make it, and it is still reported.
       const String file = l.tool + L"Welcomepage\\css\\extra.css";
       return Findings{Text(TextId::PackFileUnreadable, {file, ReadReason(file)})};
     },
     PackCase::WindowsOnly},
};

}  // namespace

// Runs every pack case in a fresh layout; a failed fixture ASSERT stops the remaining cases too.
TEST(OperationChecks, PackCases) {
  for (const auto& c : kPackCases) {
#ifdef _WIN32
    // Skips cases whose setup only works on POSIX.
    if (c.where == PackCase::PosixOnly) continue;
#else
    if (c.where == PackCase::WindowsOnly) continue;
#endif
    SCOPED_TRACE(c.what);
    // l, links and held are declared in this order, so they are destroyed in reverse: holds are
    // released and links removed before l goes.
    EngineLayout l;
    ScopedLinks links;
    std::vector<std::unique_ptr<HeldFile>> held;
    l.MakeIde();
    // Builds the complete pack with bin\a.chs that every case then changes.
    l.MakePack({L"a.chs"});
    ASSERT_TRUE(c.make(l, links, held)) << "fixture not set up";
    const Findings found = CheckPack(l.tool);
    // The findings are compared as whole text, so any extra, missing or reordered finding fails.
    EXPECT_EQ(Lines(found), Lines(c.expected(l)));
  }
}

// ---------------------------------------------------------------- IDE files

TEST(OperationChecks, IdeFilesMustBeWritable) {
  // One IDE layout serves all the cases below.
  EngineLayout l;
  l.MakeIde();
  // The names used below: bdshome is made read-only, dll is held on Windows, missing does not
  // exist, and folder is a directory passed where a file is expected.
  const String bdshome = l.ide + L"Welcomepage\\css\\bdshome.css", yapp = l.ide + L"Welcomepage\\css\\yapp.css",
               dll = l.ide + L"bin\\other.dll", missing = l.ide + L"bin\\missing.chs", folder = l.ide + L"bin";
  // Cleared again at the end of the test.
  SetReadOnly(bdshome, true);
  // Stays empty on POSIX, where the in-use case is not added.
  std::unique_ptr<HeldFile> held;
#ifdef _WIN32
  held = std::make_unique<HeldFile>(dll);
  ASSERT_TRUE(held->Held());
#endif
  struct Case {
    const char* what;
    std::vector<String> files;
    Findings expected;
  };
  // Each case calls CheckFilesWritable on its own list; yapp and bds.exe stay writable throughout.
  std::vector<Case> cases = {
      {"writable files", {yapp, l.ide + L"bin\\bds.exe"}, {}},
      {"a missing file is no finding", {missing}, {}},
      {"read-only", {yapp, bdshome}, {Text(TextId::IdeFileReadOnly, {bdshome})}},
      {"a folder where a file is expected",
       {folder},
       {Text(TextId::IdeFileNotWritable, {folder, FileInspection::CheckWritable(folder).reason})}},
  };
  // The in-use finding, with the system's reason, comes before the read-only one because dll comes
  // first in the list; yapp gives nothing.
  if (held)
    cases.push_back({"held without sharing, and read-only, in list order",
                     {dll, yapp, bdshome},
                     {Text(TextId::IdeFileInUse, {dll, FileInspection::CheckWritable(dll).reason}),
                      Text(TextId::IdeFileReadOnly, {bdshome})}});
  for (const auto& c : cases) EXPECT_EQ(Lines(CheckFilesWritable(c.files)), Lines(c.expected)) << c.what;
  // The reason of a held file is the system's sharing message, not empty.
  if (held) {
    // Guards against an empty reason, which would otherwise pass, since the expected message is
    // built from the same reason.
    EXPECT_FALSE(FileInspection::CheckWritable(dll).reason.empty());
  }
  // Undoes the read-only flag so the layout can be changed again afterwards.
  SetReadOnly(bdshome, false);
}

// ---------------------------------------------------------------- paths

TEST(OperationChecks, PathsMustFitTheLimits) {
  // Ten characters long, so ofLength(n) pads it with 'p' to exactly n characters; n must be at
  // least 10.
  const String base = L"C:\\Studio\\";
  // For example, ofLength(247) is base plus 237 'p' characters.
  const auto ofLength = [&](std::size_t n) { return base + String(n - base.size(), L'p'); };
  struct Case {
    const char* what;
    std::vector<String> files, folders;
    Findings expected;
  };
  // Files may be 247 characters and folders 259; a PathTooLong finding gives the path, its length
  // and the limit.
  const std::vector<Case> cases = {
      {"longest file and folder", {ofLength(247)}, {ofLength(259)}, {}},
      {"file one too long", {ofLength(248)}, {}, {Text(TextId::PathTooLong, {ofLength(248), L"248", L"247"})}},
      {"folder one too long", {}, {ofLength(260)}, {Text(TextId::PathTooLong, {ofLength(260), L"260", L"259"})}},
      {"a folder may be longer than a file", {}, {ofLength(250)}, {}},
      {"invalid characters", {base + L"a|b.chs"}, {}, {Text(TextId::PathInvalid, {base + L"a|b.chs"})}},
      {"misplaced drive colon", {}, {base + L"a:b"}, {Text(TextId::PathInvalid, {base + L"a:b"})}},
      {"files first, then folders",
       {ofLength(300)},
       {L""},
       {Text(TextId::PathTooLong, {ofLength(300), L"300", L"247"}), Text(TextId::PathInvalid, {L""})}},
  };
  for (const auto& c : cases) {
    // A fresh check per case; Take returns what it has collected.
    PathLengthCheck check;
    // Folders first: the findings of the files still come first.
    for (const auto& p : c.folders) check.Folder(p);
    for (const auto& p : c.files) check.File(p);
    EXPECT_EQ(Lines(check.Take()), Lines(c.expected)) << c.what;
  }
}

// ---------------------------------------------------------------- free space

namespace {

// The message of DiskSpaceLow up to the free amount, which changes while the
// machine works.
String LowSpacePrefix(const String& root, const String& wanted) {
  // A control character used only as a placeholder for the free amount, which the formatted text
  // is cut at.
  const String marker = L"\x1F";
  const String full = Text(TextId::DiskSpaceLow, {root, wanted, marker});
  // Keeps the message up to the placeholder; if the placeholder were absent, find would return
  // npos and the whole message would be kept.
  return full.substr(0, full.find(marker));
}

}  // namespace

// Runs against the real volume of the temp folder, so it depends on the machine's free space.
TEST(OperationChecks, FreeSpaceOfTheIdeVolume) {
  EngineLayout l;
  l.MakeIde();
  // Even zero bytes needed gives a finding unless the free-space margin is available.
  EXPECT_EQ(Lines(CheckFreeSpace(l.ide, 0)), "") << "the machine needs 64 MB free for this test";

  // More than any disk holds: 2^50 bytes + the margin = 1073741888.0 MB.
  const Findings low = CheckFreeSpace(l.ide, 1ull << 50);
  // One finding, and only its start is checked against the prefix.
  ASSERT_EQ(low.size(), 1u);
  // 2^50 bytes is 2^30 MB, that is 1073741824 MB, plus the 64 MB margin gives 1073741888.0.
  const String prefix = LowSpacePrefix(l.ide, Text(TextId::SizeInMegabytes, {L"1073741888.0"}));
  EXPECT_EQ(low[0].substr(0, prefix.size()), prefix) << WideToUtf8(low[0]);
  // The free amount must follow the prefix.
  EXPECT_GT(low[0].size(), prefix.size());

  // Just below what is free passes, just above (with the margin) does not.
  FileInspection::OpenCheck failure;
  // failure receives the reason when the free bytes cannot be read.
  const auto free = FileInspection::FreeBytes(l.ide, failure);
  ASSERT_TRUE(free.has_value());
  // Ensures that the subtraction at 324 cannot wrap around, and leaves a 1 GiB slack on either
  // side, since the free space moves while the test runs.
  ASSERT_GT(*free, kFreeSpaceMargin + (1u << 30)) << "the test needs 1 GB free";
  // The need plus the margin falls 1 GiB under what is free: no finding.
  EXPECT_EQ(CheckFreeSpace(l.ide, *free - kFreeSpaceMargin - (1u << 30)).size(), 0u);
  // The need plus the margin lies 1 GiB over what is free: one finding.
  EXPECT_EQ(CheckFreeSpace(l.ide, *free - kFreeSpaceMargin + (1u << 30)).size(), 1u);

  // A root that does not exist, so the free space cannot be read.
  const String missing = l.temp.Sub(L"no-such-root\\");
  const Findings unknown = CheckFreeSpace(missing, 0);
  ASSERT_EQ(unknown.size(), 1u);
  // Repeats the lookup only to get the system's reason into failure for the expected text.
  FileInspection::FreeBytes(missing, failure);
  EXPECT_EQ(unknown[0], Text(TextId::DiskSpaceUnknown, {missing, failure.reason}));
}

// ---------------------------------------------------------------- folders

namespace {

// What a folder case hands to CheckFolders, together with the findings it expects.
struct FolderSetup {
  InstallContext context;
  // Further folders the operation writes, passed to CheckFolders next to the IDE's own.
  std::vector<String> otherIdeFolders;
  Findings expected;
};

// Each case builds its own layout under the temp folder.
struct FolderCase {
  const char* what;
  // Lays out an IDE below t (and a pack, where the case puts it); nothing
  // when a link could not be made.
  std::function<std::optional<FolderSetup>(const TempDir& t, const String& ide, ScopedLinks& links)> make;
  // Cases that rely on Wine's second drive letter for the same folder.
  bool wineOnly = false;
};

// Creates a pack with a.chs at tool and pairs it with the IDE root; the third InstallContext field
// is always false here.
FolderSetup PackAt(const String& tool, const String& ide, Findings expected, std::vector<String> other = {}) {
  MakePackAt(tool, {L"a.chs"});
  return FolderSetup{InstallContext{tool, ide, false}, std::move(other), std::move(expected)};
}

// Builds the expected "pack inside an IDE folder" message from the pack path and the written
// folder it lies in.
String Inside(const String& tool, const String& folder) { return Text(TextId::PackInsideIdeFolder, {tool, folder}); }

// The folders are compared by identity, not by spelling: links and drive letters must not hide a
// pack lying inside a written folder.
const FolderCase kFolderCases[] = {
    {"separate folders",
     [](const TempDir& t, const String& ide, ScopedLinks&) { return PackAt(t.Sub(L"tool\\"), ide, {}); }},
    {"pack folder is the IDE root",
     [](const TempDir&, const String& ide, ScopedLinks&) {
       // The same folder gets the plain refusal text, without formatting arguments.
       return PackAt(ide, ide, {LoadMessageText(TextId::SameFolderRefusal)});
     }},
    {"pack folder is the IDE root through a link",
     [](const TempDir& t, const String& ide, ScopedLinks& links) -> std::optional<FolderSetup> {
       if (!links.Folder(t.Sub(L"alias"), ide)) return std::nullopt;
       // The pack path is spelled through the alias but resolves to the IDE root.
       return PackAt(t.Sub(L"alias\\"), ide, {LoadMessageText(TextId::SameFolderRefusal)});
     }},
    {"pack inside a welcome-page folder",
     [](const TempDir&, const String& ide, ScopedLinks&) {
       const String tool = ide + L"Welcomepage\\chs\\Lumivar\\";
       // The finding names the written folder, Welcomepage\chs, not the deeper pack path.
       return PackAt(tool, ide, {Inside(tool, ide + L"Welcomepage\\chs")});
     }},
    {"pack inside the install marker",
     [](const TempDir&, const String& ide, ScopedLinks&) {
       const String tool = ide + L"bin\\EN_bak\\tool\\";
       // EN_bak lies inside bin, so bin is the folder named.
       return PackAt(tool, ide, {Inside(tool, ide + L"bin")});
     }},
    {"pack reached through a link that leads into ObjRepos\\chs",
     [](const TempDir& t, const String& ide, ScopedLinks& links) -> std::optional<FolderSetup> {
       MakeDirs(ide + L"ObjRepos\\chs\\p");
       // The pack path lies outside the IDE, but it resolves inside ObjRepos\chs.
       if (!links.Folder(t.Sub(L"lnk"), ide + L"ObjRepos\\chs\\p")) return std::nullopt;
       const String tool = t.Sub(L"lnk\\");
       return PackAt(tool, ide, {Inside(tool, ide + L"ObjRepos\\chs")});
     }},
    {"style-sheet backup is a link to a folder that holds the pack",
     [](const TempDir& t, const String& ide, ScopedLinks& links) -> std::optional<FolderSetup> {
       MakeDirs(t.Sub(L"store"));
       // Here the written folder itself is the link, and the pack lies in its target.
       if (!links.Folder(ide + L"Welcomepage\\css\\EN_bak", t.Sub(L"store"))) return std::nullopt;
       const String tool = t.Sub(L"store\\pack\\");
       return PackAt(tool, ide, {Inside(tool, ide + L"Welcomepage\\css\\EN_bak")});
     }},
    {"pack elsewhere in the IDE root is fine",
     [](const TempDir&, const String& ide, ScopedLinks&) { return PackAt(ide + L"Lumivar\\", ide, {}); }},
    {"pack inside a further folder the operation writes",
     [](const TempDir&, const String& ide, ScopedLinks&) {
       const String tool = ide + L"Lumivar.state\\pack\\";
       return PackAt(tool, ide, {Inside(tool, ide + L"Lumivar.state")}, {ide + L"Lumivar.state"});
     }},
    {"IDE inside a welcome-page folder of the pack",
     [](const TempDir& t, const String&, ScopedLinks&) {
       const String tool = t.Sub(L"tool\\");
       // The reverse nesting: the IDE's bin lies inside a page folder of the pack.
       const String ide = tool + L"Welcomepage\\chs\\Studio\\";
       MakeDirs(ide + L"bin");
       // The finding names the IDE folder first, then the pack part that holds it.
       return PackAt(tool, ide,
                     {Text(TextId::IdeFolderInsidePack, {ide + L"bin", tool + L"Welcomepage\\chs"})});
     }},
    {"IDE bin is a link to the pack's bin",
     [](const TempDir& t, const String& ide, ScopedLinks& links) -> std::optional<FolderSetup> {
       const String tool = t.Sub(L"tool\\");
       // Built here without PackAt, because the IDE's bin must be replaced by a link before the
       // setup is returned.
       MakePackAt(tool, {L"a.chs"});
       Remove(ide + L"bin");
       if (!links.Folder(ide + L"bin", tool + L"bin")) return std::nullopt;
       return FolderSetup{InstallContext{tool, ide, false},
                          {},
                          {Text(TextId::IdeFolderInsidePack, {ide + L"bin", tool + L"bin"})}};
     }},
    {"pack folder is the IDE root on another drive letter",
     [](const TempDir&, const String& ide, ScopedLinks&) -> std::optional<FolderSetup> {
       // Under Wine, the same folder through another drive letter; nullopt when no such path
       // exists.
       const auto z = ViaOtherDrive(ide);
       if (!z) return std::nullopt;
       return PackAt(*z, ide, {LoadMessageText(TextId::SameFolderRefusal)});
     },
     true},
    {"pack inside the style sheets, by another drive letter",
     [](const TempDir&, const String& ide, ScopedLinks&) -> std::optional<FolderSetup> {
       MakeDirs(ide + L"Welcomepage\\css\\p");
       const auto z = ViaOtherDrive(ide + L"Welcomepage\\css\\p\\");
       if (!z) return std::nullopt;
       // The finding uses the pack path as given through the other drive letter.
       return PackAt(*z, ide, {Inside(*z, ide + L"Welcomepage\\css")});
     },
     true},
};

}  // namespace

TEST(OperationChecks, FoldersComparedByIdentity) {
  for (const auto& c : kFolderCases) {
    // Wine-only cases are skipped elsewhere, since ViaOtherDrive would fail them.
    if (c.wineOnly && !RunningUnderWine()) continue;
    SCOPED_TRACE(c.what);
    TempDir t;
    ScopedLinks links;
    // A minimal IDE with bin, ObjRepos\en and one style sheet, which each case then builds on.
    const String ide = t.Sub(L"Studio\\");
    WriteTextFile(ide + L"bin\\bds.exe", "bds");
    WriteTextFile(ide + L"ObjRepos\\en\\x.xml", "x");
    WriteTextFile(ide + L"Welcomepage\\css\\bdshome.css", "b");
    const auto setup = c.make(t, ide, links);
    ASSERT_TRUE(setup.has_value()) << "fixture not set up";
    // The findings are compared as whole text, so their order is checked too.
    EXPECT_EQ(Lines(CheckFolders(setup->context, setup->otherIdeFolders)), Lines(setup->expected));
  }
}

// ---------------------------------------------------------------- all together

TEST(OperationChecks, CheckBeforeChangeRunsEveryCheckInOrder) {
  EngineLayout l;
  l.MakeIde();
  // Created with an empty file list, so no bin folder exists.
  l.MakePack({});  // no bin
  const String bdshome = l.ide + L"Welcomepage\\css\\bdshome.css";
  SetReadOnly(bdshome, true);
  // Over 300 characters, well past the 247-character limit for files.
  const String longPath = l.ide + String(300, L'x');
  CheckRequest request;
  request.readsPack = true;
  request.filesToWrite = {bdshome};
  // The callback adds paths to the PathLengthCheck that CheckBeforeChange supplies.
  request.namePaths = [&](PathLengthCheck& paths) { paths.File(longPath); };
  request.planProblems = {L"what planning found"};
  // More than any volume holds, so a low-space finding is certain.
  request.bytesNeeded = 1ull << 50;
  const CheckOutcome outcome = CheckBeforeChange(l.Context(), request);
  EXPECT_EQ(outcome.kind, RefusalKind::Finding);
  const Findings& found = outcome.texts;
  // The expected order: pack, planning problems, paths, files to write, free space.
  ASSERT_EQ(found.size(), 5u) << Lines(found);
  EXPECT_EQ(found[0], Text(TextId::PackFolderMissing, {l.tool + L"bin"}));
  EXPECT_EQ(found[1], L"what planning found");
  EXPECT_EQ(found[2], Text(TextId::PathTooLong, {longPath, std::to_wstring(longPath.size()), L"247"}));
  EXPECT_EQ(found[3], Text(TextId::IdeFileReadOnly, {bdshome}));
  // Only the opening of the message is compared, since the rest holds amounts that vary.
  EXPECT_EQ(found[4].substr(0, 10), Text(TextId::DiskSpaceLow, {l.ide}).substr(0, 10));

  // Restore does not read the pack; with nothing wrong there is nothing to say.
  SetReadOnly(bdshome, false);
  CheckRequest restore;
  restore.filesToWrite = {bdshome};
  // With readsPack not set, the pack is never checked, so the missing bin gives nothing, and the
  // now-writable file gives nothing either.
  EXPECT_EQ(Lines(Texts(CheckBeforeChange(l.Context(), restore))), "");
  // The same folder is refused alone, whatever else the request holds, and
  // so is an IDE root that is no full path; each by its kind.
  const CheckOutcome same = CheckBeforeChange(InstallContext{l.ide, l.ide, false}, request);
  EXPECT_EQ(same.kind, RefusalKind::SameFolder);
  EXPECT_EQ(same.texts, Findings{LoadMessageText(TextId::SameFolderRefusal)});
  // A relative IDE root is refused by its own kind, with only that one message.
  const CheckOutcome root = CheckBeforeChange(InstallContext{l.tool, L"IDE\\", false}, request);
  EXPECT_EQ(root.kind, RefusalKind::IdeRootForm);
  EXPECT_EQ(root.texts, Findings{Text(TextId::IdeRootNotAbsolute, {L"IDE\\"})});
}

// The pack's findings checked once already are taken as they are: the pack
// is not looked at again.
TEST(OperationChecks, PackFindingsGivenAreNotCheckedAgain) {
  EngineLayout l;
  l.MakeIde();
  // CheckPack would report the missing bin, so an exact match shows it was not called.
  l.MakePack({});  // no bin: CheckPack would say so
  CheckRequest request;
  request.readsPack = true;
  const Findings known = {L"known already"};
  // A pointer to findings made earlier; the call uses them in place of CheckPack.
  request.packFindings = &known;
  EXPECT_EQ(Texts(CheckBeforeChange(l.Context(), request)), known);
}

// What the user is told, by the kind of what the checks found: the pack in
// the IDE's folder and the IDE's state alone as their own text, anything else
// under the refusal heading; one finding keeps its kind.
TEST(OperationChecks, RefusalSaysAloneWhatItsKindSaysAlone) {
  const String heading = LoadMessageText(TextId::ChecksRefusal);
  struct Case {
    CheckOutcome found;
    RefusalKind kind;
    String text;
  };
  // SameFolder, AlreadyChinese, AlreadyEnglish and Unfinished keep their text alone; IdeRootForm
  // and Finding go under the heading, with lines joined by \r\n.
  const Case cases[] = {
      {{RefusalKind::SameFolder, {L"same"}}, RefusalKind::SameFolder, L"same"},
      {{RefusalKind::AlreadyChinese, {L"chinese"}}, RefusalKind::AlreadyChinese, L"chinese"},
      {{RefusalKind::AlreadyEnglish, {L"english"}}, RefusalKind::AlreadyEnglish, L"english"},
      {{RefusalKind::Unfinished, {L"unfinished"}}, RefusalKind::Unfinished, L"unfinished"},
      {{RefusalKind::IdeRootForm, {L"root"}}, RefusalKind::IdeRootForm, heading + L"\r\nroot"},
      {{RefusalKind::Finding, {L"one", L"two"}}, RefusalKind::Finding, heading + L"\r\none\r\ntwo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.text));
    // RefusalFromFindings gives an optional Finding built from the kind and the composed text.
    EXPECT_EQ(RefusalFromFindings(c.found), (Finding{c.kind, c.text}));
    try {
      // Must throw EOperationRefused carrying the same kind and text.
      RefuseOnFindings(c.found);
      ADD_FAILURE() << "not refused";
    } catch (const EOperationRefused& e) {
      EXPECT_EQ(e.Kind(), c.kind);
      EXPECT_EQ(e.Message(), c.text);
    }
  }
  // An empty outcome is no refusal, and RefuseOnFindings does not throw for it.
  EXPECT_FALSE(RefusalFromFindings(CheckOutcome{}).has_value());
  EXPECT_NO_THROW(RefuseOnFindings(CheckOutcome{}));
}

TEST(OperationChecks, RefusalListsFindingsUnderOneHeading) {
  const Findings three = {L"one", L"two", L"three"};
  const String heading = LoadMessageText(TextId::ChecksRefusal);
  EXPECT_EQ(ComposeRefusal(three), heading + L"\r\none\r\ntwo\r\nthree");
  // With a limit of 2, two findings are shown and one "more" line carries the remaining count, 1.
  EXPECT_EQ(ComposeRefusal(three, 2), heading + L"\r\none\r\ntwo\r\n" + Text(TextId::ChecksMoreFindings, {L"1"}));
  // A limit equal to the number of findings shows all three, with no "more" line.
  EXPECT_EQ(ComposeRefusal(three, 3), heading + L"\r\none\r\ntwo\r\nthree");
}

TEST(OperationChecks, SizesInMegabytesRoundToOneDecimal) {
  // Seen in the low-space message: the bytes needed are 2^50 (more than any
  // disk holds) + a remainder + the 64 MB margin, that is 1073741888 MB + the
  // remainder.
  struct Case {
    std::uint64_t remainder;
    const wchar_t* megabytes;
  };
  // Each remainder is divided by 1048576 and rounded half up to one decimal: 52428 gives 0.049999
  // (.0), 52429 gives 0.05 (.1), 1048575 gives 0.999999 (1.0), and 1572864 gives 1.5.
  const Case cases[] = {
      {0, L"1073741888.0"},       {52428, L"1073741888.0"},   {52429, L"1073741888.1"},
      {943718, L"1073741888.9"},  {1048575, L"1073741889.0"}, {1048576, L"1073741889.0"},
      {1572864, L"1073741889.5"},
  };
  EngineLayout l;
  for (const auto& c : cases) {
    // Each need exceeds any disk, so exactly one low-space finding shows the rounded amount.
    const Findings f = CheckFreeSpace(l.ide, (1ull << 50) + c.remainder);
    ASSERT_EQ(f.size(), 1u);
    const String prefix = LowSpacePrefix(l.ide, Text(TextId::SizeInMegabytes, {c.megabytes}));
    EXPECT_EQ(f[0].substr(0, prefix.size()), prefix) << c.remainder;
  }
}
