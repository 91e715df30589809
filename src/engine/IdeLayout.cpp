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

}  // namespace IdeLayout

bool InstallMarkerExists(const InstallContext& context) {
  return FileSystem::DirectoryExists(context.IdeRootDir + IdeLayout::kInstallMarker);
}

String IdeRootFromRegistry(const String& rootDir) {
  if (rootDir.empty()) return rootDir;
  const wchar_t last = rootDir.back();
  if (last == L'\\' || last == L'/') return rootDir;
  return rootDir + L"\\";
}
