// The IDE's layout as the engine knows it: the install marker, the folders the
// language pack fills and the style-sheet backup. Every path is the plain
// concatenation of the tool folder or the IDE root and a relative piece.
#pragma once

#include "InstallContext.h"
#include "Strings.h"

namespace IdeLayout {

// The install marker, relative to the IDE root: a folder whose existence means
// that the Chinese pack is installed.
extern const wchar_t* const kInstallMarker;      // "bin\EN_bak"
extern const wchar_t* const kBinFolder;          // "bin"
extern const wchar_t* const kEnglishRepository;  // "ObjRepos\en"
extern const wchar_t* const kChineseRepository;  // "ObjRepos\chs"
extern const wchar_t* const kStyleSheetFolder;   // "Welcomepage\css"
extern const wchar_t* const kBackupFolderName;   // "EN_bak"
// The three Chinese welcome-page folders, in the order they are handled.
extern const wchar_t* const kWelcomePageFolders[3];

}  // namespace IdeLayout

// The IDE's RootDir value as every path is built from it: a value without its
// trailing delimiter ("...\15.0") names the same folder, so one is added.
// Blank values stay blank.
String IdeRootFromRegistry(const String& rootDir);

// True when the install marker exists as a folder (a plain file of that name
// leaves the IDE English).
bool InstallMarkerExists(const InstallContext& context);
