#include "LocalizationEngine.h"

#include <cmath>
#include <vector>

#include "Exceptions.h"
#include "FileSystem.h"
#include "IdeRegistry.h"
#include "MessageTable.h"
#include "IdeLayout.h"

namespace {

using namespace FileSystem;

using IdeLayout::kWelcomePageFolders;

// round(50 * done / count) with ties going to the even neighbour.
int HalfOfHundredRounded(std::size_t done, std::size_t count) {
  const double q = 50.0 * static_cast<double>(done) / static_cast<double>(count);
  const double floor = std::floor(q);
  const double diff = q - floor;
  if (diff > 0.5) return static_cast<int>(floor) + 1;
  if (diff < 0.5) return static_cast<int>(floor);
  return std::fmod(floor, 2.0) == 0.0 ? static_cast<int>(floor) : static_cast<int>(floor) + 1;
}

// With the pack inside the IDE's root folder the steps would delete pack files
// before copying them, so neither operation runs there.
void RefuseSameFolder(const InstallContext& context) {
  if (SameFolder(context.ToolDir, context.IdeRootDir)) throw Exception(LoadMessageText(TextId::SameFolderRefusal));
}

void DeleteTreeIfPresent(const String& path) {
  if (DirectoryExists(path)) DeleteDirectoryTree(path);
}

}  // namespace

void SwitchToChinese(const InstallContext& context, IEngineHost& host) {
  RefuseSameFolder(context);
  const String& ToolDir = context.ToolDir;
  const String& IdeRootDir = context.IdeRootDir;
  ResetIdeLayout();

  const String packBin = ToolDir + L"bin";
  const String ideBin = IdeRootDir + L"bin";
  const String marker = ideBin + L"\\EN_bak";

  // Resource files; the install marker is made before the first one is copied.
  if (DirectoryExists(packBin)) {
    DeleteTreeIfPresent(marker);
    ForceDirectories(marker);
    host.SetProgressPosition(10);
    const std::vector<String> files = GetFiles(packBin, L"*");
    const std::size_t n = files.size();
    for (std::size_t i = 0; i < n; ++i) {
      const String target = ideBin + L"\\" + ExtractFileName(files[i]);
      if (LowerCase(ExtractFileExt(files[i])) == L".chs") {
        if (FileExists(target)) RemoveFile(target);
        CopyFileTo(files[i], target, true);
      }
      host.ProcessMessages();
      host.SetProgressPosition(10 + HalfOfHundredRounded(i + 1, n));
    }
  }

  // Object repository: a fresh copy of the English one.
  const String chsRepository = IdeRootDir + L"ObjRepos\\chs";
  DeleteTreeIfPresent(chsRepository);
  ForceDirectories(chsRepository);
  CopyDirectoryTree(IdeRootDir + L"ObjRepos\\en", chsRepository);
  host.SetProgressPosition(70);

  // Welcome page folders mirror the pack's.
  for (const wchar_t* piece : kWelcomePageFolders) {
    const String target = IdeRootDir + piece;
    DeleteTreeIfPresent(target);
    ForceDirectories(target);
    CopyDirectoryTree(ToolDir + piece, target);
  }
  host.SetProgressPosition(80);

  // Style sheets: back up the IDE's two, then lay the pack's over them.
  const String css = IdeRootDir + L"Welcomepage\\css";
  const String backup = css + L"\\EN_bak";
  DeleteTreeIfPresent(backup);
  ForceDirectories(backup);
  CopyFileTo(css + L"\\bdshome.css", backup + L"\\bdshome.css", false);
  CopyFileTo(css + L"\\yapp.css", backup + L"\\yapp.css", false);
  CopyDirectoryTree(ToolDir + L"Welcomepage\\css", css);
  host.SetProgressPosition(90);

  SetIdeLocale(true);
  host.SetProgressPosition(100);
}

void RestoreEnglish(const InstallContext& context, IEngineHost& host) {
  RefuseSameFolder(context);
  const String& IdeRootDir = context.IdeRootDir;
  ResetIdeLayout();

  const String ideBin = IdeRootDir + L"bin";
  const String marker = ideBin + L"\\EN_bak";

  // Resource files; the marker goes before the first one is deleted.
  if (DirectoryExists(marker)) {
    host.SetProgressPosition(10);
    CopyDirectoryTree(marker, ideBin);
    DeleteDirectoryTree(marker);
    host.SetProgressPosition(20);
    const std::vector<String> files = GetFiles(ideBin, L"*.chs");
    const std::size_t n = files.size();
    for (std::size_t i = 0; i < n; ++i) {
      RemoveFile(ideBin + L"\\" + ExtractFileName(files[i]));
      host.ProcessMessages();
      host.SetProgressPosition(20 + HalfOfHundredRounded(i + 1, n));
    }
  }

  DeleteTreeIfPresent(IdeRootDir + L"ObjRepos\\chs");
  host.SetProgressPosition(80);

  for (const wchar_t* piece : kWelcomePageFolders) DeleteTreeIfPresent(IdeRootDir + piece);

  const String css = IdeRootDir + L"Welcomepage\\css";
  const String backup = css + L"\\EN_bak";
  if (DirectoryExists(backup)) {
    CopyDirectoryTree(backup, css);
    DeleteDirectoryTree(backup);
  }
  host.SetProgressPosition(90);

  SetIdeLocale(false);
  host.SetProgressPosition(100);
}
