// The two localization operations against a small IDE tree and language pack:
// end states, progress and message processing, guards, stopping errors, the
// link-safe deletions and the refusal to run when pack and IDE share a folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "EngineFixture.h"
#include "FileSystem.h"
#include "LocalizationEngine.h"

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
      {0, Pos({10, 70, 80, 90, 100}), Pos({10, 20, 80, 90, 100})},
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
    MakeDirs(l.tool + L"bin");
    RecordingHost host;
    SwitchToChinese(l.Context(), host);
    EXPECT_EQ(host.Positions(), c.switchPositions);
    EXPECT_EQ(CheckProcessPlacement(host.events, 10, 60), c.n);
    RecordingHost back;
    RestoreEnglish(l.Context(), back);
    EXPECT_EQ(back.Positions(), c.restorePositions);
    EXPECT_EQ(CheckProcessPlacement(back.events, 20, 70), c.n);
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
  // The restore removes every *.chs file of the IDE bin folder, also one that
  // did not come from the pack, and leaves a folder named like one.
  WriteTextFile(l.ide + L"bin\\foreign.Chs", "foreign");
  WriteTextFile(l.ide + L"bin\\folder.chs\\inside.txt", "inside");
  RecordingHost back;
  RestoreEnglish(l.Context(), back);
  EXPECT_EQ(TreeListing(l.ide + L"bin"), (std::vector<String>{L"bds.exe", L"folder.chs\\", L"folder.chs\\inside.txt",
                                                              L"other.dll"}));
}

TEST_F(EngineTest, MissingPackBinAndMissingMarkerSkipTheResourceStep) {
  EngineLayout l;
  l.MakeIde();
  l.MakePack({});
  WriteTextFile(l.ide + L"bin\\left.chs", "left");
  RecordingHost host;
  SwitchToChinese(l.Context(), host);
  EXPECT_EQ(host.Positions(), Pos({70, 80, 90, 100}));
  EXPECT_FALSE(PathExists(l.ide + L"bin\\EN_bak"));
  ExpectLocales(L"CHS");
  RecordingHost back;
  RestoreEnglish(l.Context(), back);
  EXPECT_EQ(back.Positions(), Pos({80, 90, 100}));
  EXPECT_EQ(ReadTextFile(l.ide + L"bin\\left.chs"), "left");
  EXPECT_FALSE(PathExists(l.ide + L"ObjRepos\\chs"));
  ExpectLocales(L"EN");
}

TEST_F(EngineTest, StaleStateIsReplaced) {
  EngineLayout l;
  l.MakeIde();
  l.MakePack({L"a.chs"});
  WriteTextFile(l.ide + L"bin\\EN_bak\\stale.txt", "stale");
  WriteTextFile(l.ide + L"bin\\a.chs", "old a");
  WriteTextFile(l.ide + L"ObjRepos\\chs\\extra\\old.xml", "old");
  WriteTextFile(l.ide + L"Welcomepage\\chs\\old.html", "old");
  WriteTextFile(l.ide + L"Welcomepage\\css\\EN_bak\\bdshome.css", "ancient");
  WriteTextFile(l.ide + L"Welcomepage\\css\\EN_bak\\other.css", "ancient");
  RecordingHost host;
  SwitchToChinese(l.Context(), host);
  EXPECT_TRUE(TreeListing(l.ide + L"bin\\EN_bak").empty());
  EXPECT_EQ(ReadTextFile(l.ide + L"bin\\a.chs"), "pack:a.chs");
  EXPECT_EQ(TreeListing(l.ide + L"ObjRepos\\chs"), TreeListing(l.ide + L"ObjRepos\\en"));
  EXPECT_EQ(TreeListing(l.ide + L"Welcomepage\\chs"), TreeListing(l.tool + L"Welcomepage\\chs"));
  EXPECT_EQ(TreeListing(l.ide + L"Welcomepage\\css\\EN_bak"), (std::vector<String>{L"bdshome.css", L"yapp.css"}));
  EXPECT_EQ(ReadTextFile(l.ide + L"Welcomepage\\css\\EN_bak\\bdshome.css"), "bdshome-en");
  // A second switch over the pack's style sheets backs up the pack's files.
  RecordingHost again;
  SwitchToChinese(l.Context(), again);
  EXPECT_EQ(ReadTextFile(l.ide + L"Welcomepage\\css\\EN_bak\\bdshome.css"), "bdshome-chs");
}

TEST_F(EngineTest, FilesPutIntoTheMarkerGoBackBeforeTheListing) {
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
  EXPECT_EQ(TreeListing(l.ide + L"bin"), (std::vector<String>{L"bds.exe", L"other.dll"}));
  EXPECT_EQ(back.Positions(), Pos({10, 20, 45, 70, 80, 90, 100}));
}

TEST_F(EngineTest, StoppingErrorsLeaveTheDoneStepsAndReleaseTheBar) {
  struct Case {
    const char* what;
    std::function<void(EngineLayout&)> arrange;
    String error;
    Events positions;
    std::function<void(EngineLayout&)> check;
  };
  const std::vector<Case> cases = {
      {"missing ObjRepos\\en", [](EngineLayout& l) { FileSystem::DeleteDirectoryTree(l.ide + L"ObjRepos\\en"); },
       L"The specified path was not found", Pos({10, 60}),
       [](EngineLayout& l) {
         EXPECT_TRUE(FileSystem::DirectoryExists(l.ide + L"ObjRepos\\chs"));
         EXPECT_TRUE(TreeListing(l.ide + L"ObjRepos\\chs").empty());
         EXPECT_TRUE(FileSystem::DirectoryExists(l.ide + L"bin\\EN_bak"));
       }},
      {"missing pack welcome page folder",
       [](EngineLayout& l) { FileSystem::DeleteDirectoryTree(l.tool + L"Welcomepage\\xml\\chs"); },
       L"The specified path was not found", Pos({10, 60, 70}),
       [](EngineLayout& l) {
         EXPECT_TRUE(FileSystem::DirectoryExists(l.ide + L"Welcomepage\\chs\\img"));
         EXPECT_TRUE(FileSystem::DirectoryExists(l.ide + L"Welcomepage\\xml\\chs"));
         EXPECT_FALSE(PathExists(l.ide + L"Welcomepage\\xsl\\chs"));
         EXPECT_FALSE(PathExists(l.ide + L"Welcomepage\\css\\EN_bak"));
       }},
      {"missing yapp.css", [](EngineLayout& l) { FileSystem::RemoveFile(l.ide + L"Welcomepage\\css\\yapp.css"); },
       L"The specified file was not found", Pos({10, 60, 70, 80}),
       [](EngineLayout& l) {
         EXPECT_EQ(TreeListing(l.ide + L"Welcomepage\\css\\EN_bak"), (std::vector<String>{L"bdshome.css"}));
         EXPECT_EQ(ReadTextFile(l.ide + L"Welcomepage\\css\\bdshome.css"), "bdshome-en");
         EXPECT_FALSE(PathExists(l.ide + L"Welcomepage\\css\\extra.css"));
         EXPECT_EQ(ReadTextFile(l.ide + L"bin\\a.chs"), "pack:a.chs");
         EXPECT_TRUE(FileSystem::DirectoryExists(l.ide + L"Welcomepage\\xsl\\chs"));
       }},
      {"read-only resource target",
       [](EngineLayout& l) {
         WriteTextFile(l.ide + L"bin\\a.chs", "locked");
         SetReadOnly(l.ide + L"bin\\a.chs", true);
       },
       L"", Pos({10}),
       [](EngineLayout& l) {
         EXPECT_EQ(ReadTextFile(l.ide + L"bin\\a.chs"), "locked");
         SetReadOnly(l.ide + L"bin\\a.chs", false);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    EngineLayout l;
    l.MakeIde();
    l.MakePack({L"a.chs"});
    c.arrange(l);
    RecordingHost host;
    bool raised = false;
    try {
      SwitchToChinese(l.Context(), host);
    } catch (const EInOutError& e) {
      raised = true;
      EXPECT_TRUE(c.error.empty()) << WideToUtf8(e.Message());
      EXPECT_FALSE(e.Message().empty());
    } catch (const Exception& e) {
      raised = true;
      EXPECT_EQ(e.Message(), c.error);
    }
    EXPECT_TRUE(raised);
    ExpectBarLifecycle(host.events);
    EXPECT_EQ(host.Positions(), c.positions);
    ExpectLayoutReset();
    EXPECT_EQ(LocaleValue(L"Other"), L"DE");
    c.check(l);

    // The interrupted switch is taken out by a restore, which completes.
    RecordingHost back;
    RestoreEnglish(l.Context(), back);
    ExpectLocales(L"EN");
    EXPECT_FALSE(PathExists(l.ide + L"bin\\EN_bak"));
    EXPECT_FALSE(PathExists(l.ide + L"bin\\a.chs"));
    EXPECT_FALSE(PathExists(l.ide + L"ObjRepos\\chs"));
    EXPECT_FALSE(PathExists(l.ide + L"Welcomepage\\css\\EN_bak"));
    EXPECT_FALSE(PathExists(l.ide + L"Welcomepage\\chs"));
    EXPECT_EQ(ReadTextFile(l.ide + L"Welcomepage\\css\\bdshome.css"), "bdshome-en");
  }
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
  SetReadOnly(l.ide + L"bin\\b.chs", true);  // cannot be deleted: passes silently
  RecordingHost back;
  RestoreEnglish(l.Context(), back);
  EXPECT_EQ(back.Positions(), Pos({10, 20, 45, 70, 80, 90, 100}));
  EXPECT_FALSE(PathExists(l.ide + L"ObjRepos\\chs"));
  EXPECT_FALSE(PathExists(l.ide + L"Welcomepage\\chs"));
  EXPECT_FALSE(PathExists(l.ide + L"bin\\a.chs"));
  EXPECT_EQ(ReadTextFile(l.ide + L"bin\\b.chs"), "pack:b.chs");
  ExpectLocales(L"EN");
  // A switch over read-only leftovers in ObjRepos\chs replaces them.
  WriteTextFile(l.ide + L"ObjRepos\\chs\\ro.txt", "ro");
  SetReadOnly(l.ide + L"ObjRepos\\chs\\ro.txt", true);
  SetReadOnly(l.ide + L"bin\\b.chs", false);
  RecordingHost again;
  SwitchToChinese(l.Context(), again);
  EXPECT_EQ(TreeListing(l.ide + L"ObjRepos\\chs"), TreeListing(l.ide + L"ObjRepos\\en"));
}

TEST_F(EngineTest, RestoreWithPartialStyleSheetBackup) {
  EngineLayout l;
  l.MakeIde();
  l.MakePack({L"a.chs"});
  FileSystem::RemoveFile(l.ide + L"Welcomepage\\css\\yapp.css");
  RecordingHost host;
  EXPECT_EQ(ErrorOf([&] { SwitchToChinese(l.Context(), host); }), L"The specified file was not found");
  WriteTextFile(l.ide + L"Welcomepage\\css\\bdshome.css", "edited");
  RecordingHost back;
  RestoreEnglish(l.Context(), back);
  EXPECT_EQ(ReadTextFile(l.ide + L"Welcomepage\\css\\bdshome.css"), "bdshome-en");
  EXPECT_FALSE(PathExists(l.ide + L"Welcomepage\\css\\EN_bak"));
  EXPECT_FALSE(PathExists(l.ide + L"Welcomepage\\css\\yapp.css"));
}

#ifndef _WIN32
TEST_F(EngineTest, RefusedLocaleWriteStopsBeforeTheEnd) {
  ClearIdeRegistry();
  SetLocaleValue(L"A", L"EN");
  SetLocaleValue(L"B", L"EN");
  SetLocaleValue(L"C", L"EN");
  RegistryMemoryStore::RefuseValueWrite(0x80000001u, L"Software\\Embarcadero\\Locales", L"B");
  for (const bool switching : {true, false}) {
    SCOPED_TRACE(switching ? "switch" : "restore");
    EngineLayout l;
    l.MakeIde();
    l.MakePack({L"a.chs"});
    SetLocaleValue(L"A", L"DE");
    RecordingHost host;
    EXPECT_EQ(ErrorOf([&] { switching ? SwitchToChinese(l.Context(), host) : RestoreEnglish(l.Context(), host); }),
              L"Failed to set data for 'B'");
    ExpectBarLifecycle(host.events);
    EXPECT_EQ(host.Positions().back(), "pos 90");
    EXPECT_EQ(LocaleValue(L"A"), switching ? L"CHS" : L"EN");
    EXPECT_EQ(LocaleValue(L"B"), L"EN");
    EXPECT_EQ(LocaleValue(L"C"), L"EN");
  }
}
#endif

TEST_F(EngineTest, DeletionsLeaveLinkTargetsAlone) {
  EngineLayout l;
  l.MakeIde();
  l.MakePack({L"a.chs"});
  const String outside = l.temp.Path() + L"\\outside";
  WriteTextFile(outside + L"\\precious.txt", "keep");
  WriteTextFile(outside + L"\\deep\\more.txt", "keep");
  const auto outsideListing = TreeListing(outside);
  const String links[] = {l.ide + L"ObjRepos\\chs\\linked", l.ide + L"Welcomepage\\chs\\linked"};

  for (const bool switching : {true, false}) {
    SCOPED_TRACE(switching ? "switch" : "restore");
    for (const auto& link : links) {
      MakeDirs(link.substr(0, link.rfind(L'\\')));
      ASSERT_TRUE(MakeFolderLink(link, outside));
    }
    RecordingHost host;
    switching ? SwitchToChinese(l.Context(), host) : RestoreEnglish(l.Context(), host);
    EXPECT_EQ(TreeListing(outside), outsideListing);
    if (!RunningUnderWine()) {
      for (const auto& link : links) EXPECT_FALSE(PathExists(link));
    }
    // Under Wine 8 the links cannot be removed through the Windows API and
    // stay; their targets are untouched all the same.
    for (const auto& link : links) RemoveLinkForCleanup(link);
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
