/*
 * Encodes and decodes the installed list as record lines, parses each entry and checks it against
 * its allowed places, and computes file digests to detect changes. Reading rejects the whole list
 * on any flaw: a bad header, an entry that does not parse, a damaged or torn record, or an entry
 * outside its places. InstalledFiles uses the list when it reads cleanly and otherwise scans the
 * IDE and pack folders. EarlierVersionEntries always scans them, rebuilding what an earlier switch
 * copied.
 */
#include "InstalledList.h"

#include "Confinement.h"
#include "FileSystem.h"
#include "FileSystemNative.h"
#include "IdeLayout.h"
#include "RecordLines.h"

namespace {

const wchar_t* const kHeader = L"lumivar-installed";
// Lists of version "2" carry a size and hash, so their file entries have seven fields; lists of
// version "1" have five.
const wchar_t* const kVersion = L"2";
const wchar_t* const kVersionWithoutDigests = L"1";

String HexText(std::uint64_t value) {
  static const wchar_t kDigits[] = L"0123456789abcdef";
  String out(16, L'0');
  // Fills from the right one nibble at a time, so every value takes exactly 16 lowercase digits:
  // 0x1f gives "000000000000001f".
  for (int i = 15; i >= 0; --i, value >>= 4) out[static_cast<std::size_t>(i)] = kDigits[value & 15];
  return out;
}

bool ParseNumber(const String& text, int base, std::uint64_t& value) {
  // Sixteen hex digits fill exactly 64 bits, so base 16 cannot overflow within this limit; twenty
  // decimal digits can, which is why base 10 gets a check inside the loop.
  if (text.empty() || text.size() > (base == 16 ? 16u : 20u)) return false;
  value = 0;
  for (wchar_t ch : text) {
    unsigned digit = 0;
    if (ch >= L'0' && ch <= L'9')
      digit = static_cast<unsigned>(ch - L'0');
    else if (base == 16 && ch >= L'a' && ch <= L'f')
      digit = static_cast<unsigned>(ch - L'a' + 10);
    else
      return false;
    const std::uint64_t next = value * static_cast<std::uint64_t>(base) + digit;
    if (base == 10 && (next - digit) / 10 != value) return false;  // overflow
    value = next;
  }
  return true;
}

const wchar_t* KindName(InstalledKind kind) {
  switch (kind) {
    case InstalledKind::File: return L"file";
    case InstalledKind::Extra: return L"extra";
    case InstalledKind::Folder: return L"folder";
  }
  return L"file";
}

bool ParseEntry(const RecordFields& f, bool digests, InstalledEntry& e) {
  // A folder record has only the kind and the path; its other fields stay empty, and it never
  // carries a digest.
  if (f.size() == 2 && f[0] == L"folder") {
    e = InstalledEntry{InstalledKind::Folder, f[1], false, String(), String(), std::nullopt};
    return true;
  }
  // The fields are kind, path, side, source and kept, followed by size and hash when digests are
  // on; the side must be "pack" or "ide".
  if (f.size() != (digests ? 7u : 5u) || (f[0] != L"file" && f[0] != L"extra") || (f[2] != L"pack" && f[2] != L"ide"))
    return false;
  e = InstalledEntry{f[0] == L"file" ? InstalledKind::File : InstalledKind::Extra, f[1], f[2] == L"pack", f[3], f[4],
                     std::nullopt};
  if (digests) {
    FileDigest d;
    // The hash must have exactly 16 digits, matching what HexText writes, while the size is
    // checked only for its decimal form and length.
    if (!ParseNumber(f[5], 10, d.size) || f[6].size() != 16 || !ParseNumber(f[6], 16, d.hash)) return false;
    e.installed = d;
  }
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

std::optional<FileDigest> DigestOf(const String& path) {
  FileDigest d;
  const int error =
      FileSystemNative::ReadFileInPieces(FileSystemNative::ToNative(path), [&](const char* piece, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
          d.hash ^= static_cast<unsigned char>(piece[i]);
          d.hash *= 1099511628211ull;
        }
        d.size += n;
      });
  // A read error at any point discards the partial digest.
  if (error != 0) return std::nullopt;
  return d;
}

bool IsConfinedEntry(const InstalledEntry& e) {
  using Confinement::Place;
  // A folder is accepted only inside the Chinese folders; it has no source or kept path to check.
  if (e.kind == InstalledKind::Folder) return Confinement::IsIn(e.path, Place::ChineseFolders);
  const bool target = Confinement::IsInAny(e.path, {Place::ResourceFile, Place::ChineseFolders, Place::StyleSheets}) &&
                      !Confinement::IsLayoutFolder(e.path);
  // An empty kept path means nothing was kept and passes; otherwise the path must lie in the kept
  // place and not in a layout folder.
  const bool kept = e.kept.empty() || (Confinement::IsIn(e.kept, Place::Kept) && !Confinement::IsLayoutFolder(e.kept));
  return target && kept && Confinement::IsPlainRelativePath(e.source);
}

std::string EncodeInstalledList(const std::vector<InstalledEntry>& entries) {
  std::string text = EncodeRecordLine({kHeader, kVersion});
  for (const auto& e : entries) {
    if (e.kind == InstalledKind::Folder)
      text += EncodeRecordLine({KindName(e.kind), e.path});
    else if (e.installed)
      text += EncodeRecordLine({KindName(e.kind), e.path, e.fromPack ? L"pack" : L"ide", e.source, e.kept,
                                DecimalText(e.installed->size), HexText(e.installed->hash)});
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
  // A list of version 1 (an earlier version of the tool) has no digests.
  bool header = false;
  // Digests default to on until the header decides. A header that is not recognized leaves header
  // false, and the list is then Damaged.
  bool digests = true;
  bool entriesIntact = true;
  const DecodedRecords decoded = VisitRecordLines(bytes, [&](const RecordFields& fields) {
    if (!header) {
      digests = fields == RecordFields{kHeader, kVersion};
      return header = digests || fields == RecordFields{kHeader, kVersionWithoutDigests};
    }
    InstalledEntry e;
    // Returns false to the visitor and marks the list broken; the entries read so far are cleared
    // below.
    if (!ParseEntry(fields, digests, e)) return entriesIntact = false;
    entries.push_back(std::move(e));
    return true;
  });
  if (decoded.damaged || decoded.tornTail || !header || !entriesIntact) {
    entries.clear();
    return InstalledListState::Damaged;
  }
  // Confinement is checked only once the whole list has decoded, and one stray entry discards
  // every entry.
  for (const auto& e : entries)
    if (!IsConfinedEntry(e)) {
      entries.clear();
      return InstalledListState::Untrusted;
    }
  return InstalledListState::Read;
}

std::vector<InstalledFile> InstalledFiles(const InstallContext& context) {
  std::vector<InstalledFile> out;
  // Unfinished and English IDEs give nothing, even when a list file exists.
  if (InstalledLanguage(context) != IdeLanguage::Chinese) return out;
  std::vector<InstalledEntry> entries;
  // Any state other than Read, including Damaged and Untrusted, falls through to the scan for an
  // earlier version's files.
  if (ReadInstalledList(context, entries) == InstalledListState::Read) {
    for (const auto& e : entries) {
      if (e.kind == InstalledKind::Folder) continue;
      // The side of the source follows fromPack: the tool folder for pack files, the IDE root for
      // files copied within the IDE.
      out.push_back({context.IdeRootDir + e.path, (e.fromPack ? context.ToolDir : context.IdeRootDir) + e.source,
                     e.kind == InstalledKind::File, e.installed});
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
      // A pack .chs file counts only when a file of that name is in the IDE's bin folder. No
      // digest is known, so checks compare it with its source.
      if (FileSystem::FileExists(target)) out.push_back({target, file, true, std::nullopt});
    }
  }
  const String en = ide + IdeLayout::kEnglishRepository;
  const String chs = ide + IdeLayout::kChineseRepository;
  // Each file under ObjRepos\chs is paired with the same relative path under ObjRepos\en, which is
  // its source inside the IDE.
  for (const auto& rel : FilesBelow(chs))
    if (FileSystem::FileExists(en + L"\\" + rel)) out.push_back({chs + L"\\" + rel, en + L"\\" + rel, true, std::nullopt});
  for (const wchar_t* piece : IdeLayout::kWelcomePageFolders)
    for (const auto& rel : FilesBelow(ide + piece))
      if (FileSystem::FileExists(pack + piece + L"\\" + rel))
        out.push_back({ide + piece + L"\\" + rel, pack + piece + L"\\" + rel, true, std::nullopt});
  const String css = String(IdeLayout::kStyleSheetFolder);
  for (const auto& rel : FilesBelow(pack + css))
    if (FileSystem::FileExists(ide + css + L"\\" + rel))
      out.push_back({ide + css + L"\\" + rel, pack + css + L"\\" + rel, false, std::nullopt});
  return out;
}

bool InstalledFileChanged(const InstallContext& context, const InstalledEntry& entry) {
  const std::optional<FileDigest> now = DigestOf(context.IdeRootDir + entry.path);
  if (!now) return true;
  // A recorded digest is compared directly; the source is read only for entries without one.
  if (entry.installed) return *now != *entry.installed;
  const std::optional<FileDigest> source = DigestOf((entry.fromPack ? context.ToolDir : context.IdeRootDir) + entry.source);
  return !source || *now != *source;
}

std::vector<InstalledEntry> EarlierVersionEntries(const InstallContext& context) {
  std::vector<InstalledEntry> out;
  const String ide = context.IdeRootDir;
  const String pack = context.ToolDir;
  const String bin = IdeLayout::kBinFolder;
  const String marker = IdeLayout::kInstallMarker;
  if (FileSystem::DirectoryExists(pack + bin)) {
    for (const auto& file : FileSystem::GetFiles(pack + bin, L"*.chs")) {
      const String name = FileSystem::ExtractFileName(file);
      if (!FileSystem::FileExists(ide + bin + L"\\" + name)) continue;
      // The IDE's own copy is recorded as kept only when the marker folder holds a file of that
      // name; otherwise kept stays empty.
      const String kept = FileSystem::FileExists(ide + marker + L"\\" + name) ? marker + L"\\" + name : String();
      out.push_back({InstalledKind::File, bin + L"\\" + name, true, bin + L"\\" + name, kept, std::nullopt});
    }
  }
  // The folders the earlier switch made, with the files it copied into them.
  const auto folder = [&](const String& piece, bool fromPack, const String& sourcePiece) {
    if (!FileSystem::DirectoryExists(ide + piece)) return;
    out.push_back({InstalledKind::Folder, piece, false, String(), String(), std::nullopt});
    const String sourceRoot = (fromPack ? pack : ide) + sourcePiece;
    for (const auto& e : FileSystem::ListTree(ide + piece, false)) {
      const String path = piece + L"\\" + e.relative;
      // A folder reached through a link matches neither branch and is left out; a file is listed
      // only when its counterpart exists below the source root.
      if (e.folder && !e.link)
        out.push_back({InstalledKind::Folder, path, false, String(), String(), std::nullopt});
      else if (!e.folder && FileSystem::FileExists(sourceRoot + L"\\" + e.relative))
        out.push_back({InstalledKind::File, path, fromPack, sourcePiece + L"\\" + e.relative, String(), std::nullopt});
    }
  };
  // ObjRepos\chs takes its sources from ObjRepos\en inside the IDE, while each welcome-page folder
  // takes its sources from the same piece in the pack.
  folder(IdeLayout::kChineseRepository, false, IdeLayout::kEnglishRepository);
  for (const wchar_t* piece : IdeLayout::kWelcomePageFolders) folder(piece, true, piece);
  return out;
}
