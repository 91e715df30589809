/*
 * Defines the IDE's fixed names and relative paths, reads its key and expected build from the
 * message table, and builds the tool's record paths from the IDE root. It also asks about or ends
 * the IDE's processes by name within that root. Root paths are joined to relative pieces by plain
 * concatenation, so they rely on the root's trailing delimiter that IdeRootFromRegistry ensures.
 */
#include "IdeLayout.h"

#include "FileSystem.h"
#include "MessageTable.h"
#include "ProcessControl.h"

namespace IdeLayout {

String IdeKey() { return LoadMessageText(TextId::IdeKey); }

String IdeSubKey(const String& piece) { return L"\\" + IdeKey() + piece; }

const wchar_t* const kProductVersionValue = L"ProductVersion";
const wchar_t* const kRootDirValue = L"RootDir";
const wchar_t* const kLocalesKey = L"\\Software\\Embarcadero\\Locales";
const LayoutEntry kLayoutEntries[3] = {
    {L"Toolbars", nullptr}, {L"ToolForm", L"Collapsed Categories"}, {L"ToolForm\\Mapping", nullptr}};

const wchar_t* const kIdeProgram = L"bin\\bds.exe";

String ExpectedBuild() { return LoadMessageText(TextId::IdeVersion); }

const wchar_t* const kInstallMarker = L"bin\\EN_bak";
const wchar_t* const kBinFolder = L"bin";
const wchar_t* const kEnglishRepository = L"ObjRepos\\en";
const wchar_t* const kChineseRepository = L"ObjRepos\\chs";
const wchar_t* const kStyleSheetFolder = L"Welcomepage\\css";
const wchar_t* const kBackupFolderName = L"EN_bak";
const wchar_t* const kWelcomePageFolders[3] = {L"Welcomepage\\chs", L"Welcomepage\\xml\\chs",
                                               L"Welcomepage\\xsl\\chs"};
const wchar_t* const kBackedUpStyleSheets[2] = {L"bdshome.css", L"yapp.css"};

const wchar_t* const kStateFolder = L"Lumivar.state";
const wchar_t* const kJournalName = L"journal.txt";
const wchar_t* const kInstalledListName = L"installed.txt";
const wchar_t* const kKeptFolderName = L"kept";
const wchar_t* const kEditsKeptFolder = L"Lumivar.kept";
const wchar_t* const kAsideFolderName = L"aside";
const wchar_t* const kTemporarySuffix = L".lumivar-new";

// No separator is added, so the copy lands beside the target in the same folder: "a.css" becomes
// "a.css.lumivar-new".
String Temporary(const String& path) { return path + kTemporarySuffix; }

const wchar_t* const kIdePrograms[2] = {L"bds.exe", L"delphi32.exe"};

}  // namespace IdeLayout

const String CompilerExe32 = L"DCC32.exe";
const String CompilerExe64 = L"DCC64.exe";

bool IsIdeProcessRunning(const String& exeName, const String& ideRoot) {
  return !ideRoot.empty() && TCommonFunctions::IsProcessRunningIn(exeName, ideRoot);
}

bool EndIdeProcesses(const String& exeName, const String& ideRoot) {
  return !ideRoot.empty() && TCommonFunctions::KillProcessByNameIn(exeName, ideRoot);
}

bool IsIdeRunning(const String& ideRoot, const IdeProcessAction& isRunning) {
  if (ideRoot.empty()) return false;
  for (const wchar_t* program : IdeLayout::kIdePrograms)
    if (isRunning(program, ideRoot)) return true;
  return false;
}

void KillIdeProcesses(bool win64, const String& ideRoot, const IdeProcessAction& end) {
  if (ideRoot.empty()) return;
  // The results of end are ignored: every name is tried whether or not an earlier one ended a
  // process.
  end(CompilerExe32, ideRoot);
  if (win64) end(CompilerExe64, ideRoot);
  for (const wchar_t* program : IdeLayout::kIdePrograms) end(program, ideRoot);
}

bool InstallMarkerExists(const InstallContext& context) {
  return FileSystem::DirectoryExists(context.IdeRootDir + IdeLayout::kInstallMarker);
}

String StateFolderPath(const InstallContext& context) { return context.IdeRootDir + IdeLayout::kStateFolder; }

String JournalPath(const InstallContext& context) {
  return StateFolderPath(context) + L"\\" + IdeLayout::kJournalName;
}

String InstalledListPath(const InstallContext& context) {
  return StateFolderPath(context) + L"\\" + IdeLayout::kInstalledListName;
}

IdeLanguage InstalledLanguage(const InstallContext& context) {
  using namespace FileSystem;
  // The journal is checked first, so an unfinished operation wins over any Chinese evidence it
  // left behind.
  if (FileExists(JournalPath(context))) return IdeLanguage::Unfinished;
  // The backup folder is "Welcomepage\css\EN_bak" below the root; a backslash is added because the
  // style-sheet piece has none at its end.
  const String backup = context.IdeRootDir + IdeLayout::kStyleSheetFolder + L"\\" + IdeLayout::kBackupFolderName;
  if (InstallMarkerExists(context) || FileExists(InstalledListPath(context)) || DirectoryExists(backup))
    return IdeLanguage::Chinese;
  return IdeLanguage::English;
}

String IdeRootFromRegistry(const String& rootDir) {
  // Empty stays empty, so a missing RootDir still reads as unregistered in FindIde.
  if (rootDir.empty()) return rootDir;
  const wchar_t last = rootDir.back();
  // Either slash counts: "C:\IDE\" is returned as it is, and "C:\IDE" becomes "C:\IDE\".
  if (last == L'\\' || last == L'/') return rootDir;
  return rootDir + L"\\";
}
