/*
 * Checks relative paths and registry key paths taken from the tool's records against the IDE
 * layout. Every test compares names with ASCII letters folded through Fold and SameName. Within
 * matches a folder prefix that must end at a component boundary, and Is narrows that to the exact
 * folder or child. IsIn first demands the plain form and then matches one Place, and the other
 * predicates build on the same two helpers.
 */
#include "Confinement.h"

#include <algorithm>
#include <string_view>

#include "FileSystem.h"
#include "IdeLayout.h"

namespace Confinement {

namespace {

namespace Layout = IdeLayout;

// Only A to Z are folded, so names that differ in the case of a non-ASCII letter compare unequal.
wchar_t Fold(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// Equal names as Windows compares them (ASCII letters without case).
bool SameName(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

// relative is folder or lies below it; with name, folder's child of that name.
bool Within(std::wstring_view relative, std::wstring_view folder, std::wstring_view name = {}) {
  if (relative.size() < folder.size() || !SameName(relative.substr(0, folder.size()), folder)) return false;
  relative.remove_prefix(folder.size());
  if (!name.empty()) {
    // With a name, a separator must follow folder and the rest must be name or lie below it, so
    // Within("bin\EN_bak\a", "bin", "EN_bak") holds, while "binx" fails the final boundary check.
    if (relative.empty() || relative[0] != L'\\') return false;
    return Within(relative.substr(1), name);
  }
  return relative.empty() || relative[0] == L'\\';
}

bool Is(std::wstring_view relative, std::wstring_view folder, std::wstring_view name = {}) {
  // Exact match: the length must equal folder plus, with a name, one separator and the name, so
  // nothing below counts.
  return Within(relative, folder, name) &&
         relative.size() == folder.size() + (name.empty() ? 0 : 1 + name.size());
}

}  // namespace

bool IsPlainRelativePath(const String& path) {
  if (path.empty()) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find(L'\\', start);
    const String name = path.substr(start, end == String::npos ? String::npos : end - start);
    // A leading, trailing or doubled backslash yields an empty component and fails, which also
    // rejects rooted and UNC forms; a drive form fails on the colon below.
    if (name.empty() || name == L"." || name == L".." || FileSystem::IsReservedName(name)) return false;
    if (name.find_first_of(L":/\"<>|*?") != String::npos) return false;
    for (wchar_t c : name)
      if (c < 32) return false;
    if (end == String::npos) return true;
    start = end + 1;
  }
}

bool IsIn(const String& relative, Place place) {
  // A path that is not plain lies in no place, Anywhere included.
  if (!IsPlainRelativePath(relative)) return false;
  switch (place) {
    case Place::Anywhere:
      return true;
    case Place::ResourceFile:
      // Index 4 is just past "bin\", so a later backslash means a subfolder; the size test keeps
      // "bin" itself out.
      return Within(relative, Layout::kBinFolder) && relative.find(L'\\', 4) == String::npos &&
             relative.size() > 4 && SameName(FileSystem::ExtractFileExt(relative), L".chs");
    case Place::Bin:
      return Within(relative, Layout::kBinFolder);
    case Place::Marker:
      return Within(relative, Layout::kInstallMarker);
    case Place::ChineseFolders:
      return Within(relative, Layout::kChineseRepository) || Within(relative, Layout::kWelcomePageFolders[0]) ||
             Within(relative, Layout::kWelcomePageFolders[1]) || Within(relative, Layout::kWelcomePageFolders[2]);
    case Place::StyleSheets:
      return Within(relative, Layout::kStyleSheetFolder);
    case Place::Kept:
      // The backup and kept folders match as children of their parents, not the parents as a
      // whole.
      return Within(relative, Layout::kInstallMarker) ||
             Within(relative, Layout::kStyleSheetFolder, Layout::kBackupFolderName) ||
             Within(relative, Layout::kStateFolder, Layout::kKeptFolderName);
    case Place::State:
      return Within(relative, Layout::kStateFolder);
    case Place::InstalledList:
      return Is(relative, Layout::kStateFolder, Layout::kInstalledListName);
    case Place::EditsKept:
      return Within(relative, Layout::kEditsKeptFolder);
  }
  return false;
}

bool IsInAny(const String& relative, std::initializer_list<Place> places) {
  for (Place p : places)
    if (IsIn(relative, p)) return true;
  return false;
}

bool IsLayoutFolder(const String& relative) {
  return Is(relative, Layout::kBinFolder) || Is(relative, Layout::kInstallMarker) ||
         Is(relative, Layout::kChineseRepository) || Is(relative, Layout::kWelcomePageFolders[0]) ||
         Is(relative, Layout::kWelcomePageFolders[1]) || Is(relative, Layout::kWelcomePageFolders[2]) ||
         Is(relative, Layout::kStyleSheetFolder) || Is(relative, Layout::kStyleSheetFolder, Layout::kBackupFolderName) ||
         Is(relative, Layout::kStateFolder) || Is(relative, Layout::kStateFolder, Layout::kKeptFolderName);
}

bool IsAsideFolder(const String& relative) {
  const std::wstring_view aside = Layout::kAsideFolderName;
  // start is the index just after the state folder and its separator.
  const std::size_t start = std::wstring_view(Layout::kStateFolder).size() + 1;
  // Only the prefix up to the end of the aside name is compared, so that name must stand there
  // exactly; every later character must be a digit, which also rejects paths below it. "aside" and
  // "aside12" pass, "aside\x" and "asidex" fail.
  if (!Within(std::wstring_view(relative).substr(0, std::min(relative.size(), start + aside.size())),
              Layout::kStateFolder, aside))
    return false;
  for (std::size_t i = start + aside.size(); i < relative.size(); ++i)
    if (relative[i] < L'0' || relative[i] > L'9') return false;
  return relative.size() >= start + aside.size();
}

bool IsBelow(const String& relative, const String& folder) {
  return relative.size() > folder.size() && Within(relative, folder) && IsPlainRelativePath(relative);
}

bool IsLayoutKey(const String& keyPath) {
  // The IDE's key as the model holds it: "Software\...\15.0\".
  const String ide = Layout::IdeKey();
  const std::wstring_view key(keyPath);
  if (key.empty() || key[0] != L'\\' || ide.empty()) return false;
  // The IDE key's trailing backslash and keyPath's leading one are dropped, so both compare in the
  // same form.
  const std::wstring_view top = std::wstring_view(ide).substr(0, ide.size() - 1);
  const std::wstring_view rest = key.substr(1);
  if (SameName(rest, top)) return true;
  // The keys directly below the IDE's key that hold the layout entries.
  for (const auto& entry : Layout::kLayoutEntries) {
    const std::wstring_view entryKey(entry.key);
    // Only an entry key's first component is used (the whole key when it has no backslash),
    // matched as an exact child.
    if (Is(rest, top, entryKey.substr(0, entryKey.find(L'\\')))) return true;
  }
  return false;
}

bool IsLocalesKey(const String& keyPath) { return SameName(keyPath, Layout::kLocalesKey); }

}  // namespace Confinement
