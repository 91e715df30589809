// The two localization operations against a small IDE tree and language pack:
// end states, progress and message processing, what the IDE's state allows,
// refusals and failures that change nothing, the user's files that stay, the
// link-safe deletions and the refusal to run when pack and IDE share a folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "Assert.h"
#include "EngineCalls.h"
#include "EngineFixture.h"
#include "FileInspection.h"
#include "FileSystem.h"
#include "IdeLayout.h"
#include "LocalizationEngine.h"
#include "MessageTable.h"

#ifndef _WIN32
#include "RegistryMemoryStore.h"
#endif

namespace {

const wchar_t* const kBds = L"\\Software\\Embarcadero\\BDS\\15.0";

using Events = std::vector<std::string>;

Events Pos(std::initializer_list<int> positions) {
  Events out;
  for (int p : positions) out.push_back("pos " + std::to_string(p));
  return out;
}

template <typename Op>
String ErrorOf(Op op) {
  try {
    op();
  } catch (const Exception& e) {
    return e.Message();
  }
  return L"";
}

// Every "process" event comes right before a position of the resource-file
// step; returns how many there were.
int CheckProcessPlacement(const Events& events, int low, int high) {
  int count = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i] != "process") continue;
    ++count;
    EXPECT_LT(i + 1, events.size());
    if (i + 1 >= events.size()) break;
    const auto& next = events[i + 1];
    EXPECT_EQ(next.rfind("pos ", 0), 0u) << "process not followed by a position";
    const int p = std::stoi(next.substr(4));
    EXPECT_GT(p, low);
    EXPECT_LE(p, high);
  }
  return count;
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearIdeRegistry();
    SetLocaleValue(L"C:\\Program Files\\Embarcadero\\Studio\\15.0\\bin\\bds.exe", L"EN");
    SetLocaleValue(L"Other", L"DE");
    SetValue(String(kBds) + L"\\Toolbars\\Standard", L"Visible", L"1");
    SetValue(String(kBds) + L"\\ToolForm", L"Collapsed Categories", L"Delphi Files");
    SetValue(String(kBds) + L"\\ToolForm", L"Width", L"200");
    SetValue(String(kBds) + L"\\ToolForm\\Mapping", L"Map", L"1");
  }
  void TearDown() override {
    ClearIdeRegistry();
  }

  void ExpectLocales(const String& code) {
    EXPECT_EQ(LocaleValue(L"C:\\Program Files\\Embarcadero\\Studio\\15.0\\bin\\bds.exe"), code);
    EXPECT_EQ(LocaleValue(L"Other"), code);
  }
  void ExpectLayoutReset() {
    EXPECT_FALSE(KeyExists(String(kBds) + L"\\Toolbars"));
    EXPECT_FALSE(KeyExists(String(kBds) + L"\\ToolForm\\Mapping"));
    EXPECT_FALSE(ValueExists(String(kBds) + L"\\ToolForm", L"Collapsed Categories"));
    EXPECT_TRUE(ValueExists(String(kBds) + L"\\ToolForm", L"Width"));
  }
  void ExpectLayoutUntouched() {
    EXPECT_TRUE(KeyExists(String(kBds) + L"\\Toolbars"));
    EXPECT_TRUE(ValueExists(String(kBds) + L"\\ToolForm", L"Collapsed Categories"));
  }
  // The small IDE with a pack of one resource file; switched to Chinese
  // when the case is a restore.
  static void ArrangeFor(EngineLayout& l, bool restore) {
    l.MakeIde();
    l.MakePack({L"a.chs"});
    if (!restore) return;
    RecordingHost host;
    SwitchToChinese(l.Context(), host);
  }
  // The progress starts at 0 and never moves backwards.
  static void ExpectBarLifecycle(const Events& events) {
    int last = 0;
    for (const auto& e : events) {
      if (e.rfind("pos ", 0) != 0) continue;
      const int position = std::stoi(e.substr(4));
      EXPECT_GE(position, last) << e;
      last = position;
    }
  }
};

}  // namespace

TEST_F(EngineTest, SwitchThenRestoreReturnsToEnglish) {
  EngineLayout l;
  l.MakeIde();
  l.MakePack({L"coreide210.chs", L"dcc.CHS", L"readme.txt"});
  const auto englishTree = TreeListing(l.ide);

  RecordingHost host;
  SwitchToChinese(l.Context(), host);
  ExpectBarLifecycle(host.events);
  EXPECT_EQ(host.Positions(), Pos({10, 27, 43, 60, 70, 80, 90, 100}));
  EXPECT_EQ(CheckProcessPlacement(host.events, 10, 60), 3);
  ExpectLayoutReset();
  ExpectLocales(L"CHS");
  EXPECT_EQ(TreeListing(l.ide + L"bin"),
            (std::vector<String>{L"EN_bak\\", L"bds.exe", L"coreide210.chs", L"dcc.CHS", L"other.dll"}));
  EXPECT_EQ(ReadTextFile(l.ide + L"bin\\dcc.CHS"), "pack:dcc.CHS");
  EXPECT_EQ(TreeListing(l.ide + L"ObjRepos\\chs"), TreeListing(l.ide + L"ObjRepos\\en"));
  EXPECT_EQ(ReadTextFile(l.ide + L"ObjRepos\\chs\\Delphi\\Form.pas"), "form-en");
  for (const wchar_t* piece : {L"Welcomepage\\chs", L"Welcomepage\\xml\\chs", L"Welcomepage\\xsl\\chs"})
    EXPECT_EQ(TreeListing(l.ide + piece), TreeListing(l.tool + piece)) << WideToUtf8(piece);
  EXPECT_EQ(ReadTextFile(l.ide + L"Welcomepage\\chs\\img\\logo.png"), "logo-chs");
  EXPECT_EQ(ReadTextFile(l.ide + L"Welcomepage\\css\\bdshome.css"), "bdshome-chs");
  EXPECT_EQ(ReadTextFile(l.ide + L"Welcomepage\\css\\yapp.css"), "yapp-chs");
  EXPECT_EQ(ReadTextFile(l.ide + L"Welcomepage\\css\\site.css"), "site-en");
  EXPECT_EQ(TreeListing(l.ide + L"Welcomepage\\css\\EN_bak"), (std::vector<String>{L"bdshome.css", L"yapp.css"}));
  EXPECT_EQ(ReadTextFile(l.ide + L"Welcomepage\\css\\EN_bak\\bdshome.css"), "bdshome-en");

  RecordingHost back;
  RestoreEnglish(l.Context(), back);
  ExpectBarLifecycle(back.events);
  EXPECT_EQ(back.Positions(), Pos({10, 20, 45, 70, 80, 90, 100}));
  EXPECT_EQ(CheckProcessPlacement(back.events, 20, 70), 2);
  ExpectLocales(L"EN");
  ExpectLayoutReset();
  // What stays: the pack's extra style sheet and the parents of the welcome
  // page folders that the switch created.
  auto expected = englishTree;
  for (const wchar_t* extra : {L"Welcomepage\\css\\extra.css", L"Welcomepage\\xml\\", L"Welcomepage\\xsl\\"})
    expected.push_back(extra);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(TreeListing(l.ide), expected);
  EXPECT_EQ(ReadTextFile(l.ide + L"Welcomepage\\css\\bdshome.css"), "bdshome-en");
  EXPECT_EQ(ReadTextFile(l.ide + L"Welcomepage\\css\\yapp.css"), "yapp-en");
  EXPECT_EQ(ReadTextFile(l.ide + L"bin\\bds.exe"), "bds");
  // The pack is only read.
  EXPECT_EQ(ReadTextFile(l.tool + L"bin\\coreide210.chs"), "pack:coreide210.chs");
}

TEST_F(EngineTest, ProgressPositionsForEachFileCount) {
  struct Case {
    int n;
    Events switchPositions;
    Events restorePositions;
  };
  const std::vector<Case> cases = {
      {1, Pos({10, 60, 70, 80, 90, 100}), Pos({10, 20, 70, 80, 90, 100})},
      {3, Pos({10, 27, 43, 60, 70, 80, 90, 100}), Pos({10, 20, 37, 53, 70, 80, 90, 100})},
      {4, Pos({10, 22, 35, 48, 60, 70, 80, 90, 100}), Pos({10, 20, 32, 45, 58, 70, 80, 90, 100})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("n = " + std::to_string(c.n));
    EngineLayout l;
    l.MakeIde();
    std::vector<String> names;
    for (int i = 0; i < c.n; ++i) names.push_back(L"res" + std::to_wstring(i) + L".chs");
    l.MakePack(names);
    RecordingHost host;
    SwitchToChinese(l.Context(), host);
    EXPECT_EQ(host.Positions(), c.switchPositions);
    EXPECT_EQ(CheckProcessPlacement(host.events, 10, 60), c.n);
    RecordingHost back;
    RestoreEnglish(l.Context(), back);
    EXPECT_EQ(back.Positions(), c.restorePositions);
    EXPECT_EQ(CheckProcessPlacement(back.events, 20, 70), c.n);
  }
  {
    SCOPED_TRACE("n = 0");
    // A pack bin without .chs files is refused before any change; an IDE
    // switched with one by an earlier version (an empty marker) restores
    // with no resource file to remove.
    EngineLayout l;
    l.MakeIde();
    l.MakePack({});
    MakeDirs(l.tool + L"bin");
    RecordingHost host;
    EXPECT_THROW(SwitchToChinese(l.Context(), host), EOperationRefused);
    EXPECT_TRUE(host.events.empty());
    MakeDirs(l.ide + L"bin\\EN_bak");
    RecordingHost back;
    RestoreEnglish(l.Context(), back);
    EXPECT_EQ(back.Positions(), Pos({10, 20, 80, 90, 100}));
    EXPECT_EQ(CheckProcessPlacement(back.events, 20, 70), 0);
  }
}

TEST_F(EngineTest, OnlyTopLevelChsFilesAreInstalledButEveryFileCounts) {
  EngineLayout l;
  l.MakeIde();
  l.MakePack({L"upper.CHS", L"notes.txt", L"lower.chs", L"noext", L"mixed.cHs.bak", L"sub\\hidden.chs"});
  RecordingHost host;
  SwitchToChinese(l.Context(), host);
  // Five plain files (the folder "sub" is not one): 20, 30, 40, 50, 60.
  EXPECT_EQ(host.Positions(), Pos({10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
  EXPECT_EQ(TreeListing(l.ide + L"bin"),
            (std::vector<String>{L"EN_bak\\", L"bds.exe", L"lower.chs", L"other.dll", L"upper.CHS"}));
  // The restore removes the .chs files the switch installed; one the user
  // added afterwards stays, and so does a folder named like one.
  WriteTextFile(l.ide + L"bin\\foreign.Chs", "foreign");
  WriteTextFile(l.ide + L"bin\\folder.chs\\inside.txt", "inside");
  RecordingHost back;
  RestoreEnglish(l.Context(), back);
  EXPECT_EQ(TreeListing(l.ide + L"bin"), (std::vector<String>{L"bds.exe", L"folder.chs\\", L"folder.chs\\inside.txt",
                                                              L"foreign.Chs", L"other.dll"}));
  EXPECT_EQ(ReadTextFile(l.ide + L"bin\\foreign.Chs"), "foreign");
}

TEST_F(EngineTest, MissingPackBinAndMissingMarkerSkipTheResourceStep) {
  EngineLayout l;
  l.MakeIde();
  l.MakePack({});
  WriteTextFile(l.ide + L"bin\\left.chs", "left");
  // A pack without bin is refused before any change ...
  const WorldState before = CaptureState(l);
  RecordingHost host;
  EXPECT_THROW(SwitchToChinese(l.Context(), host), EOperationRefused);
  EXPECT_TRUE(host.events.empty());
  EXPECT_EQ(CaptureState(l), before);
  // ... but an earlier version switched with it: no marker, the Chinese
  // folders and the style-sheet backup. The restore skips the resource files.
  WriteTextFile(l.ide + L"ObjRepos\\chs\\Repository.xml", "repo-en");
  WriteTextFile(l.ide + L"Welcomepage\\chs\\index.html", "index-chs");
  WriteTextFile(l.ide + L"Welcomepage\\css\\EN_bak\\bdshome.css", "bdshome-en");
  WriteTextFile(l.ide + L"Welcomepage\\css\\bdshome.css", "bdshome-chs");
  SetLocaleValue(L"Other", L"CHS");
  RecordingHost back;
  RestoreEnglish(l.Context(), back);
  EXPECT_EQ(back.Positions(), Pos({80, 90, 100}));
  EXPECT_EQ(ReadTextFile(l.ide + L"bin\\left.chs"), "left");
  EXPECT_FALSE(PathExists(l.ide + L"ObjRepos\\chs"));
  EXPECT_FALSE(PathExists(l.ide + L"Welcomepage\\chs"));
  EXPECT_EQ(ReadTextFile(l.ide + L"Welcomepage\\css\\bdshome.css"), "bdshome-en");
  ExpectLocales(L"EN");
}

TEST_F(EngineTest, FilesAlreadyThereAreKeptAndComeBack) {
  EngineLayout l;
  l.MakeIde();
  l.MakePack({L"a.chs"});
  // An English IDE that holds a .chs file of the pack's name and leftovers in
  // the Chinese folders (left there by an earlier restore, or the user's).
  WriteTextFile(l.ide + L"bin\\a.chs", "old a");
  WriteTextFile(l.ide + L"ObjRepos\\chs\\extra\\old.xml", "old");
  WriteTextFile(l.ide + L"ObjRepos\\chs\\Repository.xml", "old repository");
  WriteTextFile(l.ide + L"Welcomepage\\chs\\old.html", "old");
  const WorldState before = CaptureState(l);
  RecordingHost host;
  SwitchToChinese(l.Context(), host);
  EXPECT_TRUE(InstallMarkerExists(l.Context()));
  EXPECT_EQ(TreeListing(l.ide + L"bin\\EN_bak"), (std::vector<String>{L"a.chs"}));
  EXPECT_EQ(ReadTextFile(l.ide + L"bin\\EN_bak\\a.chs"), "old a");
  EXPECT_EQ(ReadTextFile(l.ide + L"bin\\a.chs"), "pack:a.chs");
  // The English repository is copied in; what else was there stays.
  EXPECT_EQ(ReadTextFile(l.ide + L"ObjRepos\\chs\\Repository.xml"), "repo-en");
  EXPECT_EQ(ReadTextFile(l.ide + L"ObjRepos\\chs\\Delphi\\Form.pas"), "form-en");
  EXPECT_EQ(ReadTextFile(l.ide + L"ObjRepos\\chs\\extra\\old.xml"), "old");
  EXPECT_EQ(ReadTextFile(l.ide + L"Welcomepage\\chs\\old.html"), "old");
  EXPECT_EQ(ReadTextFile(l.ide + L"Welcomepage\\chs\\index.html"), "index-chs");
  EXPECT_EQ(TreeListing(l.ide + L"Welcomepage\\css\\EN_bak"), (std::vector<String>{L"bdshome.css", L"yapp.css"}));
  EXPECT_EQ(ReadTextFile(l.ide + L"Welcomepage\\css\\EN_bak\\bdshome.css"), "bdshome-en");
  // The restore puts every file back as it was.
  RecordingHost back;
  RestoreEnglish(l.Context(), back);
  WorldState after = CaptureState(l);
  // Only the parents of the welcome page folders made by the switch remain, as always.
  std::vector<std::string> expected = before.files;
  for (const char* extra : {"ide:Welcomepage\\css\\extra.css=extra-chs", "ide:Welcomepage\\xml\\", "ide:Welcomepage\\xsl\\"})
    expected.push_back(extra);
  std::sort(expected.begin(), expected.end());
  std::sort(after.files.begin(), after.files.end());
  EXPECT_EQ(after.files, expected);
}

TEST_F(EngineTest, SwitchIsRefusedWhileAnyEvidenceSaysChinese) {
  // The marker alone (the first switch of an earlier version), the style-sheet
  // backup alone (an earlier version's switch of a pack without bin folder, or
  // its restore stopped half-way): the IDE counts as Chinese and a switch,
  // which would take the Chinese style sheets for English ones, is refused.
  struct Case {
    const char* what;
    std::vector<String> files;
  };
  const std::vector<Case> cases = {
      {"marker", {L"bin\\EN_bak\\stale.txt"}},
      {"style-sheet backup", {L"Welcomepage\\css\\EN_bak\\bdshome.css", L"Welcomepage\\css\\EN_bak\\other.css"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EngineLayout l;
    l.MakeIde();
    l.MakePack({L"a.chs"});
    for (const auto& f : c.files) WriteTextFile(l.ide + f, "ancient");
    EXPECT_EQ(InstalledLanguage(l.Context()), IdeLanguage::Chinese);
    const WorldState before = CaptureState(l);
    RecordingHost host;
    EXPECT_EQ(ErrorOf([&] { SwitchToChinese(l.Context(), host); }), L"当前使用的是汉化版，请还原英文版再切换！");
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(CaptureState(l), before);
  }
}

TEST_F(EngineTest, FilesPutIntoTheMarkerGoBackIntoBin) {
  EngineLayout l;
  l.MakeIde();
  l.MakePack({L"a.chs"});
  RecordingHost host;
  SwitchToChinese(l.Context(), host);
  WriteTextFile(l.ide + L"bin\\EN_bak\\other.dll", "original dll");
  WriteTextFile(l.ide + L"bin\\EN_bak\\b.chs", "b");
  RecordingHost back;
  RestoreEnglish(l.Context(), back);
  EXPECT_EQ(ReadTextFile(l.ide + L"bin\\other.dll"), "original dll");
  // b.chs was not installed by the switch: it goes back into bin and stays.
  EXPECT_EQ(TreeListing(l.ide + L"bin"), (std::vector<String>{L"b.chs", L"bds.exe", L"other.dll"}));
  EXPECT_EQ(back.Positions(), Pos({10, 20, 70, 80, 90, 100}));
}

TEST_F(EngineTest, WhatCannotBeDoneIsRefusedBeforeAnyChange) {
  // Each of these stopped a switch part-way, after the layout reset and the
  // first files; now the switch refuses before its first change, naming what
  // is missing, and nothing changes: files, layout keys, locale values.
  struct Case {
    const char* what;
    std::function<void(EngineLayout&)> arrange;
    std::function<String(EngineLayout&)> message;
  };
  std::vector<Case> cases = {
      {"missing ObjRepos\\en", [](EngineLayout& l) { FileSystem::DeleteDirectoryTree(l.ide + L"ObjRepos\\en"); },
       [](EngineLayout& l) { return L"找不到文件夹 " + l.ide + L"ObjRepos\\en。"; }},
      {"missing pack welcome page folder",
       [](EngineLayout& l) { FileSystem::DeleteDirectoryTree(l.tool + L"Welcomepage\\xml\\chs"); },
       [](EngineLayout& l) {
         return L"语言包不完整：缺少文件夹“" + l.tool + L"Welcomepage\\xml\\chs”，请使用完整的语言包后再试！";
       }},
      {"missing yapp.css", [](EngineLayout& l) { FileSystem::RemoveFile(l.ide + L"Welcomepage\\css\\yapp.css"); },
       [](EngineLayout& l) { return L"找不到文件 " + l.ide + L"Welcomepage\\css\\yapp.css。"; }},
      {"temporary name in use", [](EngineLayout& l) { WriteTextFile(l.ide + L"bin\\a.chs.lumivar-new", "mine"); },
       [](EngineLayout& l) {
         return l.ide + L"bin\\a.chs.lumivar-new 已经存在，本程序要用这个名字存放临时文件，请移走它后再试。";
       }},
      // A file where the operation needs a folder.
      {"a file named bin\\EN_bak", [](EngineLayout& l) { WriteTextFile(l.ide + L"bin\\EN_bak", "mine"); },
       [](EngineLayout& l) { return FormatMessageText(TextId::PlanFileWhereFolder, {l.ide + L"bin\\EN_bak"}); }},
      {"a file named Lumivar.state", [](EngineLayout& l) { WriteTextFile(l.ide + L"Lumivar.state", "mine"); },
       [](EngineLayout& l) { return FormatMessageText(TextId::PlanFileWhereFolder, {l.ide + L"Lumivar.state"}); }},
      {"a file named like a Chinese folder",
       [](EngineLayout& l) { WriteTextFile(l.ide + L"Welcomepage\\xml\\chs", "mine"); },
       [](EngineLayout& l) {
         return FormatMessageText(TextId::PlanFileWhereFolder, {l.ide + L"Welcomepage\\xml\\chs"});
       }},
  };
#ifndef _WIN32
  // Wine keeps Windows' case-insensitive names and cannot make such a pair.
  cases.push_back({"pack names that differ only in case",
                   [](EngineLayout& l) {
                     WriteTextFile(l.tool + L"bin\\DUP.chs", "1");
                     WriteTextFile(l.tool + L"bin\\dup.chs", "2");
                     WriteTextFile(l.tool + L"bin\\readme.txt", "not copied");
                     WriteTextFile(l.tool + L"bin\\README.TXT", "not copied");
                   },
                   [](EngineLayout& l) {
                     return FormatMessageText(TextId::PackNamesCollide, {l.tool + L"bin\\DUP.chs", l.tool + L"bin\\dup.chs"});
                   }});
#endif
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    EngineLayout l;
    l.MakeIde();
    l.MakePack({L"a.chs"});
    c.arrange(l);
    const WorldState before = CaptureState(l);
    RecordingHost host;
    EXPECT_EQ(RefusalOf([&] { SwitchToChinese(l.Context(), host); }),
              L"操作没有开始，IDE 的文件和注册表都没有改动。原因：\r\n" + c.message(l));
    EXPECT_TRUE(host.events.empty());
    ExpectLayoutUntouched();
    EXPECT_EQ(CaptureState(l), before);
    EXPECT_EQ(InstalledLanguage(l.Context()), IdeLanguage::English);
  }
}

TEST_F(EngineTest, IdeRootThatIsNoFullPathOfADriveIsRefused) {
  EngineLayout l;
  l.MakeIde();
  l.MakePack({L"a.chs"});
#ifdef _WIN32
  const std::vector<String> roots = {L"IDE\\", L"C:IDE\\", L"\\\\?\\" + l.ide, L"\\\\.\\" + l.ide,
                                     L"\\\\server\\share\\IDE\\", L"\\IDE\\"};
#else
  const std::vector<String> roots = {L"IDE\\", L"ide\\", L"C:\\IDE\\"};
#endif
  const WorldState before = CaptureState(l);
  for (const auto& root : roots) {
    SCOPED_TRACE(WideToUtf8(root));
    const InstallContext context{l.tool, root, false};
    for (const bool switching : {true, false}) {
      RecordingHost host;
      EXPECT_EQ(RefusalOf([&] { switching ? SwitchToChinese(context, host) : RestoreEnglish(context, host); }),
                L"操作没有开始，IDE 的文件和注册表都没有改动。原因：\r\n" +
                    FormatMessageText(TextId::IdeRootNotAbsolute, {root}));
    }
  }
  EXPECT_EQ(CaptureState(l), before);
  ExpectLayoutUntouched();
}

TEST_F(EngineTest, ReadOnlyEntriesInInstalledTrees) {
  EngineLayout l;
  l.MakeIde();
  l.MakePack({L"a.chs", L"b.chs"});
  RecordingHost host;
  SwitchToChinese(l.Context(), host);
  SetReadOnly(l.ide + L"ObjRepos\\chs\\Delphi\\Form.pas", true);
  SetReadOnly(l.ide + L"Welcomepage\\chs\\img", true);
  SetReadOnly(l.ide + L"Welcomepage\\chs\\img\\logo.png", true);
  SetReadOnly(l.ide + L"bin\\b.chs", true);
  // A read-only file the restore deletes itself is refused, naming it, and
  // nothing changes; read-only entries inside the folders removed whole go.
  const WorldState before = CaptureState(l);
  RecordingHost refused;
  EXPECT_NE(RefusalOf([&] { RestoreEnglish(l.Context(), refused); }).find(L"IDE 中的文件“" + l.ide + L"bin\\b.chs”是只读文件"),
            String::npos);
  EXPECT_EQ(CaptureState(l), before);
  SetReadOnly(l.ide + L"bin\\b.chs", false);
  RecordingHost back;
  RestoreEnglish(l.Context(), back);
  EXPECT_EQ(back.Positions(), Pos({10, 20, 45, 70, 80, 90, 100}));
  EXPECT_FALSE(PathExists(l.ide + L"ObjRepos\\chs"));
  EXPECT_FALSE(PathExists(l.ide + L"Welcomepage\\chs"));
  EXPECT_FALSE(PathExists(l.ide + L"bin\\a.chs"));
  EXPECT_FALSE(PathExists(l.ide + L"bin\\b.chs"));
  EXPECT_FALSE(PathExists(l.ide + L"Lumivar.state"));
  ExpectLocales(L"EN");
  // A read-only file of the user's in ObjRepos\chs stays through a switch.
  WriteTextFile(l.ide + L"ObjRepos\\chs\\ro.txt", "ro");
  SetReadOnly(l.ide + L"ObjRepos\\chs\\ro.txt", true);
  RecordingHost again;
  SwitchToChinese(l.Context(), again);
  auto expected = TreeListing(l.ide + L"ObjRepos\\en");
  expected.push_back(L"ro.txt");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(TreeListing(l.ide + L"ObjRepos\\chs"), expected);
  EXPECT_EQ(ReadTextFile(l.ide + L"ObjRepos\\chs\\ro.txt"), "ro");
  SetReadOnly(l.ide + L"ObjRepos\\chs\\ro.txt", false);
}

TEST_F(EngineTest, RestoreWithPartialStyleSheetBackup) {
  // An earlier version's switch stopped after backing up bdshome.css alone:
  // the marker and a backup with one file, no list of what was installed.
  EngineLayout l;
  l.MakeIde();
  l.MakePack({L"a.chs"});
  FileSystem::RemoveFile(l.ide + L"Welcomepage\\css\\yapp.css");
  MakeDirs(l.ide + L"bin\\EN_bak");
  WriteTextFile(l.ide + L"Welcomepage\\css\\EN_bak\\bdshome.css", "bdshome-en");
  WriteTextFile(l.ide + L"Welcomepage\\css\\bdshome.css", "edited");
  RecordingHost back;
  RestoreEnglish(l.Context(), back);
  EXPECT_EQ(ReadTextFile(l.ide + L"Welcomepage\\css\\bdshome.css"), "bdshome-en");
  EXPECT_FALSE(PathExists(l.ide + L"Welcomepage\\css\\EN_bak"));
  EXPECT_FALSE(PathExists(l.ide + L"Welcomepage\\css\\yapp.css"));
  EXPECT_FALSE(PathExists(l.ide + L"bin\\EN_bak"));
}

#ifndef _WIN32
TEST_F(EngineTest, RefusedLocaleWriteTakesEverythingBack) {
  for (const bool switching : {true, false}) {
    SCOPED_TRACE(switching ? "switch" : "restore");
    ClearIdeRegistry();
    SetValue(String(kBds), L"ProductVersion", L"21.0");  // an IDE the start-up checks found
    SetLocaleValue(L"A", L"DE");
    SetLocaleValue(L"B", L"EN");
    SetLocaleValue(L"C", L"EN");
    EngineLayout l;
    l.MakeIde();
    l.MakePack({L"a.chs"});
    if (!switching) {
      RecordingHost first;
      SwitchToChinese(l.Context(), first);
      SetLocaleValue(L"A", L"DE");
    }
    RegistryMemoryStore::RefuseValueWrite(0x80000001u, L"Software\\Embarcadero\\Locales", L"B");
    const WorldState before = CaptureState(l);
    RecordingHost host;
    const auto [message, undone] =
        FailureOf([&] { switching ? SwitchToChinese(l.Context(), host) : RestoreEnglish(l.Context(), host); });
    EXPECT_EQ(message, FormatMessageText(TextId::OperationFailed,
                                         {switching ? L"切换中文版" : L"还原英文版", L"设置 IDE 的语言",
                                          L"\\Software\\Embarcadero\\Locales", L"Failed to set data for 'B'"}));
    EXPECT_TRUE(undone);
    ExpectBarLifecycle(host.events);
    EXPECT_EQ(host.Positions().back(), "pos 90");
    // The value written before the refused one is back, and so is everything else.
    EXPECT_EQ(LocaleValue(L"A"), L"DE");
    EXPECT_EQ(CaptureState(l), before);
  }
}
#endif

TEST_F(EngineTest, DeletionsLeaveLinkTargetsAlone) {
  // An IDE and a pack, and a folder outside both that holds files of the user's.
  const auto arrange = [](EngineLayout& l) {
    l.MakeIde();
    l.MakePack({L"a.chs"});
    const String outside = l.temp.Path() + L"\\outside";
    WriteTextFile(outside + L"\\precious.txt", "keep");
    WriteTextFile(outside + L"\\deep\\more.txt", "keep");
    return outside;
  };
  const auto makeLinks = [](EngineLayout& l, const String& outside) {
    const std::vector<String> links = {l.ide + L"ObjRepos\\chs\\linked", l.ide + L"Welcomepage\\chs\\linked"};
    for (const auto& link : links) {
      MakeDirs(link.substr(0, link.rfind(L'\\')));
      EXPECT_TRUE(MakeFolderLink(link, outside));
    }
    return links;
  };
  {
    SCOPED_TRACE("links of the user's in the Chinese folders: they stay, as the user's entries");
    EngineLayout l;
    const String outside = arrange(l);
    const auto outsideListing = TreeListing(outside);
    const auto links = makeLinks(l, outside);
    for (const bool switching : {true, false}) {
      RecordingHost host;
      switching ? SwitchToChinese(l.Context(), host) : RestoreEnglish(l.Context(), host);
      EXPECT_EQ(TreeListing(outside), outsideListing);
      for (const auto& link : links) EXPECT_TRUE(PathExists(link));
    }
    for (const auto& link : links) RemoveLinkForCleanup(link);
  }
  {
    SCOPED_TRACE("an earlier version's restore removes the folders whole, links as entries");
    EngineLayout l;
    const String outside = arrange(l);
    const auto outsideListing = TreeListing(outside);
    MakeDirs(l.ide + L"bin\\EN_bak");
    const auto links = makeLinks(l, outside);
    RecordingHost host;
    RestoreEnglish(l.Context(), host);
    EXPECT_EQ(TreeListing(outside), outsideListing);
    if (!RunningUnderWine()) {
      for (const auto& link : links) EXPECT_FALSE(PathExists(link));
    }
    // Under Wine 8 the links cannot be removed through the Windows API and
    // stay (in the files set aside); their targets are untouched all the same.
    for (const auto& link : links) RemoveLinkForCleanup(link);
    for (const auto& entry : TreeListing(l.ide))
      if (!entry.empty() && entry.back() == L'@') RemoveLinkForCleanup(l.ide + entry.substr(0, entry.size() - 1));
  }
}

namespace {

// A folder outside both the IDE and the pack, holding files named like those
// the operations copy and install, each with the text "outside".
String MakeOutside(const EngineLayout& l) {
  const String outside = l.temp.Sub(L"outside");
  for (const wchar_t* name : {L"index.html", L"img\\logo.png", L"bdshome.css", L"yapp.css", L"site.css",
                              L"Repository.xml", L"Delphi\\Form.pas", L"a.chs"})
    WriteTextFile(outside + L"\\" + name, "outside");
  return outside;
}

// The outside folder's files with their bytes.
std::vector<std::string> Contents(const String& folder) {
  std::vector<std::string> out;
  for (const auto& entry : TreeListing(folder))
    out.push_back(WideToUtf8(entry) + (entry.back() == L'\\' ? std::string() : "=" + ReadTextFile(folder + L"\\" + entry)));
  return out;
}

// Puts a link to target where the folder was (the folder moves beside it).
void ReplaceByLink(const EngineLayout& l, const String& folder, const String& target) {
  FileSystem::MoveEntry(folder, l.temp.Sub(L"moved-away"));
  EXPECT_TRUE(MakeFolderLink(folder, target));
}

String Real(const String& path) { return FileInspection::RealPath(path).value_or(L"<no real path>"); }

// A host that changes the world once, at the first progress position: after
// the checks and the first changes, before the copies and deletions.
class ChangingHost : public RecordingHost {
 public:
  explicit ChangingHost(std::function<void()> change) : change_(std::move(change)) {}
  void SetProgressPosition(int position) override {
    if (change_) std::exchange(change_, nullptr)();
    RecordingHost::SetProgressPosition(position);
  }

 private:
  std::function<void()> change_;
};

}  // namespace

TEST_F(EngineTest, IdeFolderLinkedOutsideIsRefusedBeforeAnyChange) {
  struct Case {
    const char* what;
    bool restore;
    const wchar_t* linked;  // the IDE folder that becomes a link to the outside folder
  };
  const Case cases[] = {
      {"switch: the style sheets lead outside", false, L"Welcomepage\\css"},
      {"switch: the welcome pages lead outside", false, L"Welcomepage"},
      {"switch: bin leads outside", false, L"bin"},
      {"restore: the Chinese welcome page leads outside", true, L"Welcomepage\\chs"},
      {"restore: the Chinese object repository leads outside", true, L"ObjRepos\\chs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EngineLayout l;
    ArrangeFor(l, c.restore);
    const String outside = MakeOutside(l);
    const String link = l.ide + c.linked;
    ReplaceByLink(l, link, outside);
    const WorldState before = CaptureState(l);
    const auto outsideBefore = Contents(outside);
    RecordingHost host;
    const String message = RefusalOf([&] {
      c.restore ? RestoreEnglish(l.Context(), host) : SwitchToChinese(l.Context(), host);
    });
    EXPECT_NE(message.find(FormatMessageText(TextId::IdeFolderLinkOutside, {link, Real(outside)})), String::npos)
        << WideToUtf8(message);
    EXPECT_EQ(CaptureState(l), before);
    EXPECT_EQ(Contents(outside), outsideBefore);
    RemoveLinkForCleanup(link);
  }
}

TEST_F(EngineTest, LinksMadeAfterTheChecksAreNotFollowed) {
  struct Case {
    const char* what;
    bool restore;
    const wchar_t* swapped;  // below the tool folder (switch) or the IDE root (restore)
    bool fileLink;
  };
  const Case cases[] = {
      {"switch: a pack folder becomes a link outside", false, L"Welcomepage\\chs", false},
      {"switch: a pack file becomes a link outside", false, L"bin\\a.chs", true},
      {"restore: a Chinese folder of the IDE becomes a link outside", true, L"Welcomepage\\chs", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EngineLayout l;
    ArrangeFor(l, c.restore);
    if (c.restore) {
      // A page of the user's: the restore then deletes the installed pages one by one.
      WriteTextFile(l.ide + L"Welcomepage\\chs\\mine.htm", "the user's");
    }
    const String outside = MakeOutside(l);
    const String swapped = (c.restore ? l.ide : l.tool) + c.swapped;
    const WorldState before = CaptureState(l);
    const auto outsideBefore = Contents(outside);
    ChangingHost host([&] {
      if (c.fileLink) {
        FileSystem::MoveEntry(swapped, l.temp.Sub(L"moved-away"));
        // Under Wine the link shows as the file it leads to (no reparse point,
        // so the helper cannot see it made): reading it tells.
        EXPECT_TRUE(MakeFileLink(swapped, outside + L"\\a.chs") ||
                    (RunningUnderWine() && ReadTextFile(swapped) == "outside"));
      } else {
        ReplaceByLink(l, swapped, outside);
      }
    });
    const OperationFailure failure = FailureOf([&] {
      c.restore ? RestoreEnglish(l.Context(), host) : SwitchToChinese(l.Context(), host);
    });
    EXPECT_TRUE(failure.undone) << WideToUtf8(failure.message);
    // A link to a file is refused as a link; Wine shows a Unix link to a file
    // as the file itself, and the copy then refuses it by where it really lies.
    const String expected =
        c.fileLink && !RunningUnderWine() ? FormatMessageText(TextId::CopySourceIsLink, {swapped})
        : c.restore                       ? FormatMessageText(TextId::IdeFolderLinkOutside, {swapped, Real(outside)})
                                          : Real(outside);  // the copy names where the file really lies
    EXPECT_NE(failure.message.find(expected), String::npos) << WideToUtf8(failure.message);
    // Nothing of the outside folder came into the IDE, and nothing in it changed.
    for (const auto& line : CaptureState(l).files)
      if (line.rfind("ide:", 0) == 0) {
        EXPECT_EQ(line.find("=outside"), std::string::npos) << line;
      }
    EXPECT_EQ(Contents(outside), outsideBefore);
    RemoveLinkForCleanup(swapped);
    FileSystem::MoveEntry(l.temp.Sub(L"moved-away"), swapped);
    EXPECT_EQ(CaptureState(l), before);
  }
}

TEST_F(EngineTest, RefusesWhenPackAndIdeShareAFolder) {
  TempDir t;
  const String root = t.Path() + L"\\Studio\\";
  WriteTextFile(root + L"bin\\a.chs", "a");
  WriteTextFile(root + L"ObjRepos\\en\\x.xml", "x");
  WriteTextFile(root + L"Welcomepage\\chs\\index.html", "index");
  MakeDirs(root + L"bin\\EN_bak");
  const auto before = TreeListing(root);
  struct Case {
    String tool, ide;
  };
  const String upper = AsciiUpperCase(root);
  const std::vector<Case> cases = {
      {root, root},
      {root, upper},
      {root.substr(0, root.size() - 1), root},
      {root, t.Path() + L"\\Studio\\bin\\..\\.\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.tool) + " | " + WideToUtf8(c.ide));
    const InstallContext context{c.tool, c.ide, false};
    for (const bool switching : {true, false}) {
      RecordingHost host;
      EXPECT_EQ(ErrorOf([&] { switching ? SwitchToChinese(context, host) : RestoreEnglish(context, host); }),
                L"语言包所在目录与 IDE 安装目录相同，无法执行此操作！");
      EXPECT_TRUE(host.events.empty());
    }
  }
  EXPECT_EQ(TreeListing(root), before);
  ExpectLayoutUntouched();
  EXPECT_EQ(LocaleValue(L"Other"), L"DE");
}

// The IDE's processes as both programs ask about and end them: by program
// name, in a fixed order, always with the IDE's root; without a root nothing
// is asked or ended (no process is this IDE's).
TEST(IdeProcesses, NamesOrderAndRoot) {
  struct Case {
    const char* what;
    String root;
    bool win64;
    std::vector<String> runningNames;  // what the stand-in reports running
    bool running;
    std::vector<String> asked, ended;
  };
  const String root = L"C:\\Studio\\";
  const Case cases[] = {
      {"nothing runs", root, false, {}, false, {L"bds.exe", L"delphi32.exe"}, {L"DCC32.exe", L"bds.exe", L"delphi32.exe"}},
      {"bds.exe runs: delphi32.exe is not asked", root, false, {L"bds.exe"}, true, {L"bds.exe"},
       {L"DCC32.exe", L"bds.exe", L"delphi32.exe"}},
      {"delphi32.exe alone", root, false, {L"delphi32.exe"}, true, {L"bds.exe", L"delphi32.exe"},
       {L"DCC32.exe", L"bds.exe", L"delphi32.exe"}},
      {"64-bit Windows ends the 64-bit compiler too", root, true, {}, false, {L"bds.exe", L"delphi32.exe"},
       {L"DCC32.exe", L"DCC64.exe", L"bds.exe", L"delphi32.exe"}},
      {"no root", L"", true, {L"bds.exe"}, false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<String> asked, ended;
    const bool running = IsIdeRunning(c.root, [&](const String& name, const String& where) {
      EXPECT_EQ(where, c.root);
      asked.push_back(name);
      return std::find(c.runningNames.begin(), c.runningNames.end(), name) != c.runningNames.end();
    });
    KillIdeProcesses(c.win64, c.root, [&](const String& name, const String& where) {
      EXPECT_EQ(where, c.root);
      ended.push_back(name);
      return true;
    });
    EXPECT_EQ(running, c.running);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(ended, c.ended);
  }
  // The real ones: no root, no process of this IDE, whatever runs.
  EXPECT_FALSE(IsIdeProcessRunning(L"bds.exe", L""));
  EXPECT_FALSE(EndIdeProcesses(L"bds.exe", L""));
}

// The one question before an operation: the IDE's state decides, by kind,
// and an operation refused so raises the same kind and text without a change;
// one that may start runs from that answer.
TEST_F(EngineTest, AskToStartDecidesByTheIdesState) {
  struct Case {
    const char* what;
    bool chinese;     // the IDE switched first
    bool unfinished;  // a journal left behind
    OperationKind kind;
    std::optional<RefusalKind> refused;
    TextId text;
  };
  const Case cases[] = {
      {"switch an English IDE", false, false, OperationKind::Switch, std::nullopt, TextId::AlreadyChinese},
      {"restore a Chinese IDE", true, false, OperationKind::Restore, std::nullopt, TextId::AlreadyEnglish},
      {"switch a Chinese IDE", true, false, OperationKind::Switch, RefusalKind::AlreadyChinese, TextId::AlreadyChinese},
      {"restore an English IDE", false, false, OperationKind::Restore, RefusalKind::AlreadyEnglish, TextId::AlreadyEnglish},
      {"switch while unfinished", false, true, OperationKind::Switch, RefusalKind::Unfinished, TextId::UnfinishedPending},
      {"restore while unfinished", true, true, OperationKind::Restore, RefusalKind::Unfinished, TextId::UnfinishedPending},
  };
  // Each start runs the operation it was asked for.
  const auto run = [](OperationStart& start, IEngineHost& host) {
    return start.Kind() == OperationKind::Switch ? SwitchToChinese(start, host) : RestoreEnglish(start, host);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineLayout l;
    ArrangeFor(l, c.chinese);
    if (c.unfinished) WriteTextFile(JournalPath(l.Context()), "left behind");
    const WorldState before = CaptureState(l);
    OperationStart start = AskToStart(l.Context(), c.kind);
    EXPECT_EQ(start.Kind(), c.kind);
    RecordingHost host;
    if (c.refused) {
      ASSERT_TRUE(start.Refusal().has_value());
      EXPECT_EQ(*start.Refusal(), (Finding{*c.refused, LoadMessageText(c.text)}));
      try {
        run(start, host);
        ADD_FAILURE() << "not refused";
      } catch (const EOperationRefused& e) {
        EXPECT_EQ(e.Kind(), *c.refused);
        EXPECT_EQ(e.Message(), LoadMessageText(c.text));
      }
      EXPECT_EQ(CaptureState(l), before);
      continue;
    }
    EXPECT_FALSE(start.Refusal().has_value());
    run(start, host);
    EXPECT_EQ(InstalledLanguage(l.Context()), c.kind == OperationKind::Switch ? IdeLanguage::Chinese : IdeLanguage::English);
  }
}

// A start runs only the operation it was asked for: the other one is a
// programming error and changes nothing.
TEST_F(EngineTest, AStartRunsOnlyTheOperationItWasAskedFor) {
  EngineLayout l;
  ArrangeFor(l, false);
  const WorldState before = CaptureState(l);
  RecordingHost host;
  {
    OperationStart start = AskToStart(l.Context(), OperationKind::Restore);
    EXPECT_THROW(SwitchToChinese(start, host), EAssertionFailed);
  }
  {
    OperationStart start = AskToStart(l.Context(), OperationKind::Switch);
    EXPECT_THROW(RestoreEnglish(start, host), EAssertionFailed);
  }
  EXPECT_EQ(CaptureState(l), before);
}
