// Where the tool's records may lead and how a folder's way out of the IDE
// root is found: the rules as plain functions with a table of cases each,
// and the way out through real links (a Unix link under Wine).
#include <gtest/gtest.h>

#include "CheckFixture.h"
#include "Confinement.h"
#include "EngineFixture.h"
#include "FileInspection.h"
#include "FileSystem.h"
#include "InstalledList.h"
#include "MessageTable.h"
#include "OperationChecks.h"

using Confinement::Place;

// Each case pairs a record path with whether IsPlainRelativePath must accept it; the refused rows
// cover climbing out with "..", "." components, drive letters (also the drive-relative "C:bin"),
// UNC and long-path prefixes, a leading separator, stream suffixes, doubled or trailing
// separators, forward slashes, wildcard and control characters, reserved device names and names
// ending in a dot or space.
TEST(Confinement, RecordPathsAreRelativeToTheIdeRootAndPlain) {
  // Non-ASCII components such as the Chinese welcome page path count as plain, so the rule judges
  // structure, not the character set.
  const std::vector<std::pair<String, bool>> cases = {
      {L"bin\\a.chs", true},
      {L"ObjRepos\\chs\\Delphi\\Form.pas", true},
      {L"Welcomepage\\chs\\中文\\页面.htm", true},
      {L"a.b.c", true},
      {L"", false},
      {L"..\\decoy\\victim.txt", false},
      {L"bin\\..\\..\\decoy", false},
      {L".\\bin\\a.chs", false},
      {L"bin\\.", false},
      {L"C:\\Windows\\System32\\version.dll", false},
      {L"C:bin\\a.chs", false},
      {L"\\\\server\\share\\a.chs", false},
      {L"\\\\?\\C:\\x", false},
      {L"\\bin\\a.chs", false},
      {L"bin\\a.chs:stream", false},
      {L"bin\\\\a.chs", false},
      {L"bin\\", false},
      {L"bin/a.chs", false},
      {L"bin\\a*.chs", false},
      {L"bin\\a\tb.chs", false},
      {L"bin\\CON", false},
      {L"bin\\nul.chs", false},
      {L"Welcomepage\\chs\\aux.htm", false},
      {L"bin\\Com1.txt", false},
      {L"bin\\LPT9", false},
      {L"bin\\a.chs.", false},
      {L"bin\\a.chs ", false},
      {L"bin\\COM10", true},
      {L"bin\\console.chs", true},
  };
  // The path is streamed into the failure message so a failing row names itself; it is converted
  // to UTF-8 because gtest prints narrow text.
  for (const auto& [path, plain] : cases) EXPECT_EQ(Confinement::IsPlainRelativePath(path), plain) << WideToUtf8(path);
}

TEST(Confinement, NamesWindowsReserves) {
  // A name is reserved when its part before the first dot is a device name, compared without case,
  // so "lpt5.x.y" with stem "lpt5" is reserved; names ending in a dot or space and the lone "."
  // also count, while "COM0", "COM10" and "CONSOLE" do not, so COM and LPT take only the digits 1
  // to 9.
  const std::vector<std::pair<String, bool>> cases = {
      {L"CON", true},     {L"prn", true},      {L"Aux", true},       {L"NUL", true},     {L"nul.chs", true},
      {L"aux.htm", true}, {L"COM1", true},     {L"com9.txt", true},  {L"LPT1", true},    {L"lpt5.x.y", true},
      {L"nul .txt", true}, {L"name.", true},   {L"name ", true},     {L".", true},       {L"COM0", false},
      {L"COM10", false},  {L"LPT", false},     {L"CONSOLE", false},  {L"nul_x", false},  {L"a.chs", false},
      {L".hidden", false}, {L"中文.chs", false},
  };
  for (const auto& [name, reserved] : cases) EXPECT_EQ(FileSystem::IsReservedName(name), reserved) << WideToUtf8(name);
}

// Each case asks whether a path falls in one Place; a path may belong to one Place and not
// another, as "bin\\bds.exe" is in Bin but is no ResourceFile, and names compare without case
// ("BIN\\B.CHS").
TEST(Confinement, PlacesTheOperationsChange) {
  struct Case {
    const wchar_t* path;
    Place place;
    bool in;
  };
  // Prefixes match whole components only: "binary\\x" is not in Bin and "bin\\EN_bakery" is not a
  // Marker, and ResourceFile takes a file like a.chs directly in bin but neither bds.exe nor a.chs
  // one level deeper.
  const Case cases[] = {
      {L"bin\\a.chs", Place::ResourceFile, true},
      {L"BIN\\B.CHS", Place::ResourceFile, true},
      {L"bin\\bds.exe", Place::ResourceFile, false},
      {L"bin\\sub\\a.chs", Place::ResourceFile, false},
      {L"bin", Place::ResourceFile, false},
      {L"bin\\bds.exe", Place::Bin, true},
      {L"binary\\x", Place::Bin, false},
      {L"bin\\EN_bak\\a.chs", Place::Marker, true},
      {L"bin\\EN_bakery", Place::Marker, false},
      {L"ObjRepos\\chs", Place::ChineseFolders, true},
      {L"ObjRepos\\chs\\Delphi\\Form.pas", Place::ChineseFolders, true},
      {L"ObjRepos\\en\\Delphi\\Form.pas", Place::ChineseFolders, false},
      {L"Welcomepage\\xsl\\chs\\news.xsl", Place::ChineseFolders, true},
      {L"Welcomepage\\css\\x", Place::ChineseFolders, false},
      {L"Welcomepage\\css\\bdshome.css", Place::StyleSheets, true},
      {L"Welcomepage\\css\\EN_bak\\yapp.css", Place::Kept, true},
      {L"Welcomepage\\css\\yapp.css", Place::Kept, false},
      {L"Lumivar.state\\kept\\ObjRepos\\chs\\x", Place::Kept, true},
      {L"Lumivar.state\\aside\\3", Place::Kept, false},
      {L"Lumivar.state\\journal.txt", Place::State, true},
      {L"Lumivar.state\\installed.txt", Place::InstalledList, true},
      {L"Lumivar.state\\journal.txt", Place::InstalledList, false},
      {L"..\\bin\\a.chs", Place::Anywhere, false},
      {L"bin\\..\\..\\x.chs", Place::ResourceFile, false},
  };
  // The last two rows check that a path climbing out with ".." is refused even for Anywhere.
  for (const auto& c : cases) EXPECT_EQ(Confinement::IsIn(c.path, c.place), c.in) << WideToUtf8(c.path);
  // Layout folders match without case, as "welcomepage\\CSS" shows, and a file inside one is not
  // itself a layout folder.
  EXPECT_TRUE(Confinement::IsLayoutFolder(L"welcomepage\\CSS"));
  EXPECT_TRUE(Confinement::IsLayoutFolder(L"Lumivar.state\\kept"));
  EXPECT_FALSE(Confinement::IsLayoutFolder(L"Welcomepage\\css\\bdshome.css"));
  // An aside folder is the state folder's "aside" entry with or without a number after it
  // ("aside12"), never anything below one nor the state folder itself; the empty path is refused.
  for (const auto& [aside, ok] : std::vector<std::pair<String, bool>>{{L"Lumivar.state\\aside", true},
                                                                        {L"Lumivar.state\\aside12", true},
                                                                        {L"Lumivar.state\\aside\\x", false},
                                                                        {L"Lumivar.state\\kept", false},
                                                                        {L"Lumivar.state", false},
                                                                        {L"bin", false},
                                                                        {L"", false}})
    EXPECT_EQ(Confinement::IsAsideFolder(aside), ok) << WideToUtf8(aside);
}

TEST(Confinement, RegistryRecordsNameOnlyTheIdesKeysAndLocales) {
  // A layout key is the 15.0 BDS key or one direct subkey of it, compared without case; deeper
  // keys, another version, parents and unrelated keys match neither rule, and only the exact
  // Locales key, not a subkey, is the locales key.
  const std::vector<std::tuple<String, bool, bool>> cases = {
      // key, a layout key, the locales key
      {L"\\Software\\Embarcadero\\BDS\\15.0\\Toolbars", true, false},
      {L"\\Software\\Embarcadero\\BDS\\15.0\\toolform", true, false},
      {L"\\Software\\Embarcadero\\BDS\\15.0", true, false},
      {L"\\Software\\Embarcadero\\Locales", false, true},
      {L"\\Software\\Embarcadero\\BDS\\15.0\\ToolForm\\Mapping", false, false},
      {L"\\Software\\Embarcadero\\BDS\\14.0\\Toolbars", false, false},
      {L"\\Software\\Embarcadero\\BDS", false, false},
      {L"\\Software\\Embarcadero", false, false},
      {L"\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", false, false},
      {L"\\Software\\Embarcadero\\Locales\\Sub", false, false},
  };
  for (const auto& [key, layout, locales] : cases) {
    EXPECT_EQ(Confinement::IsLayoutKey(key), layout) << WideToUtf8(key);
    EXPECT_EQ(Confinement::IsLocalesKey(key), locales) << WideToUtf8(key);
  }
}

// One escaping or misplaced path in any of an entry's path fields refuses the whole entry, as do a
// stream suffix, a layout folder recorded as a File and a Folder entry naming bin or the state
// folder; empty fields are accepted.
TEST(Confinement, InstalledEntriesLeadOnlyWhereASwitchInstalls) {
  using K = InstalledKind;
  const std::vector<std::pair<InstalledEntry, bool>> cases = {
      {{K::File, L"bin\\a.chs", true, L"bin\\a.chs", L"bin\\EN_bak\\a.chs", std::nullopt}, true},
      {{K::File, L"ObjRepos\\chs\\x.xml", false, L"ObjRepos\\en\\x.xml", L"", std::nullopt}, true},
      {{K::Extra, L"Welcomepage\\css\\print.css", true, L"Welcomepage\\css\\print.css", L"", std::nullopt}, true},
      {{K::Folder, L"Welcomepage\\chs\\img", false, L"", L"", std::nullopt}, true},
      {{K::File, L"..\\decoy\\victim.txt", true, L"bin\\a.chs", L"", std::nullopt}, false},
      {{K::File, L"bin\\bds.exe", true, L"bin\\a.chs", L"", std::nullopt}, false},
      {{K::File, L"bin\\a.chs", true, L"bin\\a.chs", L"..\\..\\Windows\\System32\\version.dll", std::nullopt}, false},
      {{K::File, L"bin\\a.chs", true, L"bin\\a.chs", L"bin\\other.dll", std::nullopt}, false},
      {{K::File, L"bin\\a.chs", true, L"..\\..\\secret.txt", L"", std::nullopt}, false},
      {{K::File, L"bin\\a.chs:evil", true, L"bin\\a.chs", L"", std::nullopt}, false},
      {{K::File, L"Welcomepage\\css", true, L"Welcomepage\\css", L"", std::nullopt}, false},
      {{K::Folder, L"bin", false, L"", L"", std::nullopt}, false},
      {{K::Folder, L"Lumivar.state", false, L"", L"", std::nullopt}, false},
  };
  for (const auto& [entry, confined] : cases)
    EXPECT_EQ(IsConfinedEntry(entry), confined) << WideToUtf8(entry.path) << " " << WideToUtf8(entry.kept) << " "
                                                 << WideToUtf8(entry.source);
}

// Comparison is by component: "15.0x" is not below "15.0" though it starts with its text, and a
// trailing separator on the outer path changes nothing; on Windows case is ignored and another
// drive is never below, on POSIX case matters; a root holds everything, and two empty paths are
// not nested.
TEST(Confinement, RealPathsCompareComponentByComponent) {
  const std::vector<std::tuple<String, String, bool>> cases = {
#ifdef _WIN32
      {L"C:\\Studio\\15.0\\bin", L"C:\\Studio\\15.0", true},
      {L"C:\\Studio\\15.0", L"C:\\Studio\\15.0", true},
      {L"c:\\studio\\15.0\\BIN", L"C:\\Studio\\15.0\\", true},
      {L"C:\\Studio\\15.0x\\bin", L"C:\\Studio\\15.0", false},
      {L"C:\\Studio", L"C:\\Studio\\15.0", false},
      {L"D:\\Studio\\15.0\\bin", L"C:\\Studio\\15.0", false},
      {L"C:\\anything", L"C:\\", true},
      {L"\\\\server\\share\\IDE\\bin", L"\\\\server\\share\\IDE", true},
#else
      {L"/opt/ide/bin", L"/opt/ide", true},
      {L"/opt/ide", L"/opt/ide/", true},
      {L"/opt/ide2/bin", L"/opt/ide", false},
      {L"/opt/IDE/bin", L"/opt/ide", false},
      {L"/opt", L"/opt/ide", false},
      {L"/anything", L"/", true},
#endif
      {L"", L"", false},
  };
  for (const auto& [inner, outer, below] : cases)
    EXPECT_EQ(FileInspection::IsSameOrBelowRealPath(inner, outer), below) << WideToUtf8(inner) << " in "
                                                                         << WideToUtf8(outer);
}

// Builds an IDE root with one folder link leading outside and one leading to a sibling inside,
// then checks that only the outward link is reported, for folders at it, below it and not yet
// made.
TEST(Confinement, WayOutOfTheIdeRootIsTheLinkOnTheWay) {
  TempDir t;
  ScopedLinks links;
  // The root keeps its trailing separator so every later path is formed by plain concatenation.
  const String ide = t.Sub(L"ide") + L"\\", outside = t.Sub(L"outside");
  MakeDirs(ide + L"bin");
  MakeDirs(ide + L"Welcomepage\\shared");
  MakeDirs(outside + L"\\sub");
  // ScopedLinks removes these links in reverse order when the test ends, before TempDir is
  // destroyed, since it was declared after it.
  ASSERT_TRUE(links.Folder(ide + L"Welcomepage\\css", outside));
  ASSERT_TRUE(links.Folder(ide + L"Welcomepage\\chs", ide + L"Welcomepage\\shared"));
  // The root's real path is resolved once and handed to each FindWayOut call rather than resolved
  // inside it.
  const auto realIde = FileInspection::RealPath(ide);
  ASSERT_TRUE(realIde);
  // "?" keeps a failed resolution visible as a mismatch in the comparisons below instead of an
  // empty optional being read.
  const String realOutside = FileInspection::RealPath(outside).value_or(L"?");
  // Folders inside, existing or still to be made, and a link that stays inside.
  for (const String& folder : {ide + L"bin", ide + L"bin\\EN_bak\\deeper", ide + L"Welcomepage\\chs\\img"})
    EXPECT_FALSE(FileInspection::FindWayOut(folder, ide, realIde)) << WideToUtf8(folder);
  // Through the link: the link is named, with where it leads.
  for (const String& folder : {ide + L"Welcomepage\\css", ide + L"Welcomepage\\css\\sub",
                              ide + L"Welcomepage\\css\\EN_bak"}) {
    // "EN_bak" under the css link was never made, yet the way out is still found at the link on
    // its path.
    const auto way = FileInspection::FindWayOut(folder, ide, realIde);
    ASSERT_TRUE(way) << WideToUtf8(folder);
    EXPECT_EQ(way->entry, ide + L"Welcomepage\\css");
    EXPECT_EQ(way->target, realOutside);
  }
  // A root that cannot be opened holds nothing.
  EXPECT_TRUE(FileInspection::FindWayOut(ide + L"bin", ide, std::nullopt));
  // The check before a change names each way out once, however many of the
  // operation's folders lie behind it.
  const OperationChecks::Findings found = OperationChecks::CheckInsideIdeRoot(
      ide, {ide + L"bin", ide + L"Welcomepage\\css", ide + L"Welcomepage\\css\\EN_bak", ide + L"Welcomepage\\chs"});
  // Four folders are checked but one finding is expected: bin is inside, chs links to a folder
  // inside, and css and its EN_bak share the same link, which is named once with its real target.
  EXPECT_EQ(found, (OperationChecks::Findings{FormatMessageText(TextId::IdeFolderLinkOutside,
                                                                 {ide + L"Welcomepage\\css", realOutside})}));
}
