#include "IdeLayout.h"

#include "FileSystem.h"

namespace IdeLayout {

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
const wchar_t* const kAsideFolderName = L"aside";
const wchar_t* const kTemporarySuffix = L".lumivar-new";

}  // namespace IdeLayout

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
  if (FileExists(JournalPath(context))) return IdeLanguage::Unfinished;
  const String backup = context.IdeRootDir + IdeLayout::kStyleSheetFolder + L"\\" + IdeLayout::kBackupFolderName;
  if (InstallMarkerExists(context) || FileExists(InstalledListPath(context)) || DirectoryExists(backup))
    return IdeLanguage::Chinese;
  return IdeLanguage::English;
}

String IdeRootFromRegistry(const String& rootDir) {
  if (rootDir.empty()) return rootDir;
  const wchar_t last = rootDir.back();
  if (last == L'\\' || last == L'/') return rootDir;
  return rootDir + L"\\";
}
