#include "InstalledList.h"

#include "Confinement.h"
#include "FileSystem.h"
#include "FileSystemNative.h"
#include "IdeLayout.h"
#include "RecordLines.h"

namespace {

const wchar_t* const kHeader = L"lumivar-installed";
const wchar_t* const kVersion = L"1";

const wchar_t* KindName(InstalledKind kind) {
  switch (kind) {
    case InstalledKind::File: return L"file";
    case InstalledKind::Extra: return L"extra";
    case InstalledKind::Folder: return L"folder";
  }
  return L"file";
}

bool ParseEntry(const RecordFields& f, InstalledEntry& e) {
  if (f.size() == 2 && f[0] == L"folder") {
    e = InstalledEntry{InstalledKind::Folder, f[1], false, String(), String()};
    return true;
  }
  if (f.size() != 5 || (f[0] != L"file" && f[0] != L"extra") || (f[2] != L"pack" && f[2] != L"ide")) return false;
  e = InstalledEntry{f[0] == L"file" ? InstalledKind::File : InstalledKind::Extra, f[1], f[2] == L"pack", f[3], f[4]};
  return true;
}

// The files below an existing folder, as (relative to the folder) paths.
std::vector<String> FilesBelow(const String& folder) {
  std::vector<String> out;
  if (!FileSystem::DirectoryExists(folder)) return out;
  for (const auto& e : FileSystem::ListTree(folder, true))
    if (!e.folder) out.push_back(e.relative);
  return out;
}

}  // namespace

bool IsConfinedEntry(const InstalledEntry& e) {
  using Confinement::Place;
  if (e.kind == InstalledKind::Folder) return Confinement::IsIn(e.path, Place::ChineseFolders);
  const bool target = Confinement::IsInAny(e.path, {Place::ResourceFile, Place::ChineseFolders, Place::StyleSheets}) &&
                      !Confinement::IsLayoutFolder(e.path);
  const bool kept = e.kept.empty() || (Confinement::IsIn(e.kept, Place::Kept) && !Confinement::IsLayoutFolder(e.kept));
  return target && kept && Confinement::IsPlainRelativePath(e.source);
}

std::string EncodeInstalledList(const std::vector<InstalledEntry>& entries) {
  std::string text = EncodeRecordLine({kHeader, kVersion});
  for (const auto& e : entries) {
    if (e.kind == InstalledKind::Folder)
      text += EncodeRecordLine({KindName(e.kind), e.path});
    else
      text += EncodeRecordLine({KindName(e.kind), e.path, e.fromPack ? L"pack" : L"ide", e.source, e.kept});
  }
  return text;
}

InstalledListState ReadInstalledList(const InstallContext& context, std::vector<InstalledEntry>& entries) {
  entries.clear();
  const String path = InstalledListPath(context);
  if (!FileSystem::FileExists(path)) return InstalledListState::Absent;
  std::string bytes;
  if (FileSystemNative::ReadWholeFile(FileSystemNative::ToNative(path), bytes) != 0) return InstalledListState::Damaged;
  // The list is written whole and renamed into place, so any flaw is damage.
  // Each record becomes an entry as it is read.
  bool header = false;
  bool entriesIntact = true;
  const DecodedRecords decoded = VisitRecordLines(bytes, [&](const RecordFields& fields) {
    if (!header) return header = fields == RecordFields{kHeader, kVersion};
    InstalledEntry e;
    if (!ParseEntry(fields, e)) return entriesIntact = false;
    entries.push_back(std::move(e));
    return true;
  });
  if (decoded.damaged || decoded.tornTail || !header || !entriesIntact) {
    entries.clear();
    return InstalledListState::Damaged;
  }
  for (const auto& e : entries)
    if (!IsConfinedEntry(e)) {
      entries.clear();
      return InstalledListState::Untrusted;
    }
  return InstalledListState::Read;
}

std::vector<InstalledFile> InstalledFiles(const InstallContext& context) {
  std::vector<InstalledFile> out;
  if (InstalledLanguage(context) != IdeLanguage::Chinese) return out;
  std::vector<InstalledEntry> entries;
  if (ReadInstalledList(context, entries) == InstalledListState::Read) {
    for (const auto& e : entries) {
      if (e.kind == InstalledKind::Folder) continue;
      out.push_back({context.IdeRootDir + e.path, (e.fromPack ? context.ToolDir : context.IdeRootDir) + e.source,
                     e.kind == InstalledKind::File});
    }
    return out;
  }
  // An earlier version's switch: what it copies, as far as it is there.
  const String ide = context.IdeRootDir;
  const String pack = context.ToolDir;
  const String packBin = pack + IdeLayout::kBinFolder;
  if (FileSystem::DirectoryExists(packBin)) {
    for (const auto& file : FileSystem::GetFiles(packBin, L"*.chs")) {
      const String name = FileSystem::ExtractFileName(file);
      const String target = ide + IdeLayout::kBinFolder + L"\\" + name;
      if (FileSystem::FileExists(target)) out.push_back({target, file, true});
    }
  }
  const String en = ide + IdeLayout::kEnglishRepository;
  const String chs = ide + IdeLayout::kChineseRepository;
  for (const auto& rel : FilesBelow(chs))
    if (FileSystem::FileExists(en + L"\\" + rel)) out.push_back({chs + L"\\" + rel, en + L"\\" + rel, true});
  for (const wchar_t* piece : IdeLayout::kWelcomePageFolders)
    for (const auto& rel : FilesBelow(ide + piece))
      if (FileSystem::FileExists(pack + piece + L"\\" + rel))
        out.push_back({ide + piece + L"\\" + rel, pack + piece + L"\\" + rel, true});
  const String css = String(IdeLayout::kStyleSheetFolder);
  for (const auto& rel : FilesBelow(pack + css))
    if (FileSystem::FileExists(ide + css + L"\\" + rel))
      out.push_back({ide + css + L"\\" + rel, pack + css + L"\\" + rel, false});
  return out;
}
