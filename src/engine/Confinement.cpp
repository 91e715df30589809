#include "Confinement.h"

#include <string_view>

#include "FileSystem.h"
#include "IdeLayout.h"
#include "MessageTable.h"

namespace Confinement {

namespace {

namespace Layout = IdeLayout;

bool SameName(std::wstring_view a, std::wstring_view b) { return AsciiLowerCase(a) == AsciiLowerCase(b); }

// relative is folder or lies below it.
bool Within(const String& relative, std::wstring_view folder) {
  if (relative.size() < folder.size()) return false;
  if (!SameName(std::wstring_view(relative).substr(0, folder.size()), folder)) return false;
  return relative.size() == folder.size() || relative[folder.size()] == L'\\';
}

String StateChild(const wchar_t* name) { return String(Layout::kStateFolder) + L"\\" + name; }

String IdeKey() {
  String key = L"\\" + LoadMessageText(TextId::IdeKey);  // "\Software\Embarcadero\BDS\15.0\"
  if (!key.empty() && key.back() == L'\\') key.pop_back();
  return key;
}

}  // namespace

bool IsPlainRelativePath(const String& path) {
  if (path.empty()) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find(L'\\', start);
    const String name = path.substr(start, end == String::npos ? String::npos : end - start);
    if (name.empty() || name == L"." || name == L".." || FileSystem::IsReservedName(name)) return false;
    if (name.find_first_of(L":/\"<>|*?") != String::npos) return false;
    for (wchar_t c : name)
      if (c < 32) return false;
    if (end == String::npos) return true;
    start = end + 1;
  }
}

bool IsIn(const String& relative, Place place) {
  if (!IsPlainRelativePath(relative)) return false;
  switch (place) {
    case Place::Anywhere:
      return true;
    case Place::ResourceFile: {
      const String bin = String(Layout::kBinFolder) + L"\\";
      return relative.size() > bin.size() && SameName(std::wstring_view(relative).substr(0, bin.size()), bin) &&
             relative.find(L'\\', bin.size()) == String::npos &&
             FileSystem::LowerCase(FileSystem::ExtractFileExt(relative)) == L".chs";
    }
    case Place::Bin:
      return Within(relative, Layout::kBinFolder);
    case Place::Marker:
      return Within(relative, Layout::kInstallMarker);
    case Place::ChineseFolders:
      if (Within(relative, Layout::kChineseRepository)) return true;
      for (const wchar_t* piece : Layout::kWelcomePageFolders)
        if (Within(relative, piece)) return true;
      return false;
    case Place::StyleSheets:
      return Within(relative, Layout::kStyleSheetFolder);
    case Place::Kept:
      return Within(relative, Layout::kInstallMarker) ||
             Within(relative, String(Layout::kStyleSheetFolder) + L"\\" + Layout::kBackupFolderName) ||
             Within(relative, StateChild(Layout::kKeptFolderName));
    case Place::State:
      return Within(relative, Layout::kStateFolder);
    case Place::InstalledList:
      return SameName(relative, StateChild(Layout::kInstalledListName));
  }
  return false;
}

bool IsInAny(const String& relative, std::initializer_list<Place> places) {
  for (Place p : places)
    if (IsIn(relative, p)) return true;
  return false;
}

bool IsLayoutFolder(const String& relative) {
  const String css = Layout::kStyleSheetFolder;
  for (const String& folder :
       {String(Layout::kBinFolder), String(Layout::kInstallMarker), String(Layout::kChineseRepository),
        String(Layout::kWelcomePageFolders[0]), String(Layout::kWelcomePageFolders[1]),
        String(Layout::kWelcomePageFolders[2]), css, css + L"\\" + Layout::kBackupFolderName,
        String(Layout::kStateFolder), StateChild(Layout::kKeptFolderName)})
    if (SameName(relative, folder)) return true;
  return false;
}

bool IsAsideFolder(const String& relative) {
  const String aside = StateChild(Layout::kAsideFolderName);
  if (relative.size() < aside.size() || !SameName(std::wstring_view(relative).substr(0, aside.size()), aside))
    return false;
  for (std::size_t i = aside.size(); i < relative.size(); ++i)
    if (relative[i] < L'0' || relative[i] > L'9') return false;
  return true;
}

bool IsBelow(const String& relative, const String& folder) {
  return relative.size() > folder.size() && Within(relative, folder) && IsPlainRelativePath(relative);
}

bool IsLayoutKey(const String& keyPath) {
  const String ide = IdeKey();
  return SameName(keyPath, ide) || SameName(keyPath, ide + L"\\Toolbars") || SameName(keyPath, ide + L"\\ToolForm");
}

bool IsLocalesKey(const String& keyPath) { return SameName(keyPath, L"\\Software\\Embarcadero\\Locales"); }

}  // namespace Confinement
