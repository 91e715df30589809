/*
 * Runs the checks made before an operation changes anything and turns each problem into one
 * formatted message. CheckBeforeChange returns alone the first of two refusals that stand by
 * themselves, a root that is not drive-rooted or a pack folder that is the IDE root. Otherwise it
 * joins, in a fixed order, the folder-identity findings, ways out of the IDE root, pack findings,
 * the plan's problems, path-rule findings, unwritable files and free space. The pack's bin is
 * checked file by file, while its other folders go to FileInspection::InspectTree, whose finding
 * kinds are mapped to messages.
 */
#include "OperationChecks.h"

#include <algorithm>

#include "FileInspection.h"
#include "FileSystem.h"
#include "FileSystemNative.h"
#include "IdeLayout.h"
#include "MessageTable.h"

namespace OperationChecks {

namespace {

using FileInspection::OpenFailure;
using FileInspection::TreeFinding;

// "12.3 MB": megabytes of 1,048,576 bytes, rounded to one decimal.
String Megabytes(std::uint64_t bytes) {
  constexpr std::uint64_t kMegabyte = 1024 * 1024;
  // Whole megabytes become tens, and the remainder is rounded to the nearest tenth, so that term
  // runs from 0 to 10 and can carry. For example, 1,572,864 bytes gives 10 + (524,288 × 10 +
  // 524,288) / 1,048,576 = 10 + 5 = 15 tenths, shown as "1.5".
  const std::uint64_t tenths = (bytes / kMegabyte) * 10 + ((bytes % kMegabyte) * 10 + kMegabyte / 2) / kMegabyte;
  return FormatMessageText(TextId::SizeInMegabytes,
                           {DecimalText(tenths / 10) + L"." + DecimalText(tenths % 10)});
}

String LinkOutside(const String& path, const String& target) {
  // An empty target means the link's destination could not be resolved, so the message without a
  // target is used.
  return target.empty() ? FormatMessageText(TextId::PackLinkOutsideUnknown, {path})
                        : FormatMessageText(TextId::PackLinkOutside, {path, target});
}

String TreeFindingText(const TreeFinding& f) {
  switch (f.kind) {
    case TreeFinding::Kind::LinkOutside:
      return LinkOutside(f.path, f.detail);
    case TreeFinding::Kind::Loop:
      return FormatMessageText(TextId::PackLoop, {f.path});
    case TreeFinding::Kind::UnreadableFile:
      return FormatMessageText(TextId::PackFileUnreadable, {f.path, f.detail});
    case TreeFinding::Kind::UnreadableFolder:
      return FormatMessageText(TextId::PackFolderUnreadable, {f.path, f.detail});
    case TreeFinding::Kind::FileLink:
      return FormatMessageText(TextId::PackFileIsLink, {f.path});
    case TreeFinding::Kind::ReservedName:
      return FormatMessageText(TextId::PackNameReserved, {f.path});
  }
  // Reached only for a kind value outside the enumerators listed in the switch.
  return String();
}

// A part of the pack must really lie in the pack: a part that is a link (or
// lies below one) leading elsewhere is refused and not looked into.
bool PartInsidePack(const String& part, const String& toolDir, Findings& out) {
  if (FileInspection::IsSameOrInside(part, toolDir)) return true;
  // The finding names the part and, when RealPath resolves it, where it really leads.
  out.push_back(LinkOutside(part, FileInspection::RealPath(part).value_or(String())));
  return false;
}

void CheckPackTree(const String& part, const String& toolDir, Findings& out) {
  // A missing folder gives one finding, and nothing below it is inspected.
  if (!FileSystem::DirectoryExists(part)) {
    out.push_back(FormatMessageText(TextId::PackFolderMissing, {part}));
    return;
  }
  if (!PartInsidePack(part, toolDir, out)) return;
  for (const auto& f : FileInspection::InspectTree(part, toolDir)) out.push_back(TreeFindingText(f));
}

// The pack's bin: the switch copies the ".chs" files directly in it.
void CheckPackBin(const String& toolDir, Findings& out) {
  const String bin = toolDir + IdeLayout::kBinFolder;
  if (!FileSystem::DirectoryExists(bin)) {
    out.push_back(FormatMessageText(TextId::PackFolderMissing, {bin}));
    return;
  }
  if (!PartInsidePack(bin, toolDir, out)) return;
  std::vector<String> files;
  try {
    files = FileSystem::GetFiles(bin, L"*");
  } catch (const Exception&) {
    out.push_back(FormatMessageText(TextId::PackFolderUnreadable,
                                    {bin, FileInspection::CheckReadable(bin).reason}));
    return;
  }
  std::size_t resourceFiles = 0;
  for (const auto& file : files) {
    // The extension is compared in lower case, so ".CHS" counts too; other files are neither
    // counted nor checked.
    if (FileSystem::LowerCase(FileSystem::ExtractFileExt(file)) != L".chs") continue;
    // Counted before the name check, so a bin whose only ".chs" files have reserved names does not
    // also get the no-resource-files finding.
    ++resourceFiles;
    if (FileSystem::IsReservedName(FileSystem::ExtractFileName(file))) {
      out.push_back(FormatMessageText(TextId::PackNameReserved, {file}));
      continue;
    }
    if (!PartInsidePack(file, toolDir, out)) continue;
    // Each file gets at most one finding: not inside the pack, then unreadable, then being a link.
    const auto readable = FileInspection::CheckReadable(file);
    if (!readable.Ok())
      out.push_back(FormatMessageText(TextId::PackFileUnreadable, {file, readable.reason}));
    else if (FileSystemNative::EntryKind(FileSystemNative::ToNative(file)) == FileSystemNative::Kind::Link)
      out.push_back(FormatMessageText(TextId::PackFileIsLink, {file}));  // the copy opens no link
  }
  // Raised only when no ".chs" file was listed at all.
  if (resourceFiles == 0) out.push_back(FormatMessageText(TextId::PackNoResourceFiles, {bin}));
}

// The IDE folders that either operation writes or deletes.
std::vector<String> WrittenIdeFolders(const String& ideRoot, const std::vector<String>& otherIdeFolders) {
  // Lists bin, the install marker, the Chinese repository, each welcome-page folder, the style
  // sheet folder and its backup folder, then the caller's extra folders.
  const String css = ideRoot + IdeLayout::kStyleSheetFolder;
  std::vector<String> folders = {ideRoot + IdeLayout::kBinFolder, ideRoot + IdeLayout::kInstallMarker,
                                 ideRoot + IdeLayout::kChineseRepository};
  for (const wchar_t* piece : IdeLayout::kWelcomePageFolders) folders.push_back(ideRoot + piece);
  folders.push_back(css);
  folders.push_back(css + L"\\" + IdeLayout::kBackupFolderName);
  folders.insert(folders.end(), otherIdeFolders.begin(), otherIdeFolders.end());
  return folders;
}

// The pack folders the switch copies from.
std::vector<String> PackSourceFolders(const String& toolDir) {
  std::vector<String> folders = {toolDir + IdeLayout::kBinFolder};
  for (const wchar_t* piece : IdeLayout::kWelcomePageFolders) folders.push_back(toolDir + piece);
  folders.push_back(toolDir + IdeLayout::kStyleSheetFolder);
  return folders;
}

bool SameFolderByIdentity(const String& a, const String& b) {
  const auto idA = FileInspection::IdentityOf(a);
  const auto idB = FileInspection::IdentityOf(b);
  // Returns false whenever either identity cannot be obtained, so a folder that cannot be opened
  // never counts as the same.
  return idA && idB && FileInspection::SameEntry(*idA, *idB);
}

void CheckPathRules(const String& path, FileSystem::PathUse use, Findings& out) {
  switch (FileSystem::CheckPathRules(path, use)) {
    case FileSystem::PathProblem::None:
      return;
    case FileSystem::PathProblem::TooLong:
      // The third value is the limit minus one, which is stated as the longest length allowed.
      out.push_back(FormatMessageText(TextId::PathTooLong, {path, DecimalText(path.size()),
                                                            DecimalText(FileSystem::PathLengthLimit(use) - 1)}));
      return;
    case FileSystem::PathProblem::InvalidChars:
    // Invalid characters and a malformed path share one message.
    case FileSystem::PathProblem::Format:
      out.push_back(FormatMessageText(TextId::PathInvalid, {path}));
      return;
  }
}

// CheckFolders once the pack is known not to be the IDE root.
Findings FolderFindings(const InstallContext& context, const std::vector<String>& otherIdeFolders);

void Append(Findings& to, Findings from) {
  // Moves the strings across, since the source is taken by value.
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

}  // namespace

std::optional<String> CheckIdeRootForm(const String& ideRoot) {
#ifdef _WIN32
  // Accepts only a letter, a colon and a backslash at the start: "C:\IDE" passes, while "C:IDE",
  // "\\?\C:\IDE" and "\\server\share" fail on the second or third character.
  const bool drive = ideRoot.size() >= 3 && ((ideRoot[0] >= L'A' && ideRoot[0] <= L'Z') ||
                                             (ideRoot[0] >= L'a' && ideRoot[0] <= L'z')) &&
                     ideRoot[1] == L':' && ideRoot[2] == L'\\';
#else
  // On POSIX only a leading slash is required.
  const bool drive = !ideRoot.empty() && ideRoot[0] == L'/';
#endif
  if (drive) return std::nullopt;
  return FormatMessageText(TextId::IdeRootNotAbsolute, {ideRoot});
}

CheckOutcome CheckBeforeChange(const InstallContext& context, const CheckRequest& request) {
  // These two refusals return at once, each with its own refusal kind, and no other check runs.
  if (auto root = CheckIdeRootForm(context.IdeRootDir)) return {RefusalKind::IdeRootForm, {std::move(*root)}};
  if (auto same = CheckPackIsIdeRoot(context)) return {same->kind, {std::move(same->text)}};
  Findings out = FolderFindings(context, request.otherIdeFolders);
  Append(out, CheckInsideIdeRoot(context.IdeRootDir, request.ideFolders));
  // Uses the pack findings already gathered for this operation when they are given, else checks
  // the pack anew.
  if (request.readsPack) Append(out, request.packFindings ? *request.packFindings : CheckPack(context.ToolDir));
  Append(out, request.planProblems);
  PathLengthCheck paths;
  // namePaths is optional; without it the path-rule check adds nothing.
  if (request.namePaths) request.namePaths(paths);
  Append(out, paths.Take());
  Append(out, CheckFilesWritable(request.filesToWrite));
  Append(out, CheckFreeSpace(context.IdeRootDir, request.bytesNeeded));
  // The kind is Finding even when the list is empty, so callers must look at the texts to know
  // whether the operation is refused.
  return {RefusalKind::Finding, std::move(out)};
}

bool PackPresent(const String& toolDir) {
  // Either folder alone is enough to count the pack as present.
  return FileSystem::DirectoryExists(toolDir + IdeLayout::kBinFolder) ||
         FileSystem::DirectoryExists(toolDir + L"Welcomepage");
}

Findings CheckPack(const String& toolDir) {
  Findings out;
  CheckPackBin(toolDir, out);
  for (const wchar_t* piece : IdeLayout::kWelcomePageFolders) CheckPackTree(toolDir + piece, toolDir, out);
  const String css = toolDir + IdeLayout::kStyleSheetFolder;
  CheckPackTree(css, toolDir, out);
  // When the style sheet folder is missing, CheckPackTree has already reported it, so its two
  // required files are not reported as well.
  if (FileSystem::DirectoryExists(css))
    for (const wchar_t* name : {L"bdshome.css", L"yapp.css"}) {
      const String file = css + L"\\" + name;
      if (!FileSystem::FileExists(file)) out.push_back(FormatMessageText(TextId::PackFileMissing, {file}));
    }
  return out;
}

Findings CheckInsideIdeRoot(const String& ideRoot, const std::vector<String>& folders) {
  Findings out;
  // The root's real location is resolved once and shared by every folder's search for a way out.
  const auto realRoot = FileInspection::RealPath(ideRoot);
  std::vector<String> named;  // each way out is said once, however many folders lie behind it
  for (const auto& folder : folders) {
    const auto way = FileInspection::FindWayOut(folder, ideRoot, realRoot);
    // Folders that lead out through an entry already reported are skipped, so each entry is named
    // once.
    if (!way || std::find(named.begin(), named.end(), way->entry) != named.end()) continue;
    named.push_back(way->entry);
    out.push_back(way->target.empty() ? FormatMessageText(TextId::IdeFolderLinkOutsideUnknown, {way->entry})
                                      : FormatMessageText(TextId::IdeFolderLinkOutside, {way->entry, way->target}));
  }
  return out;
}

Findings CheckFilesWritable(const std::vector<String>& files) {
  Findings out;
  for (const auto& file : files) {
    const auto c = FileInspection::CheckWritable(file);
    switch (c.failure) {
      // A file that opens for writing, or does not exist, adds nothing.
      case OpenFailure::None:
      case OpenFailure::Missing:
        break;
      case OpenFailure::ReadOnly:
        out.push_back(FormatMessageText(TextId::IdeFileReadOnly, {file}));
        break;
      case OpenFailure::InUse:
        out.push_back(FormatMessageText(TextId::IdeFileInUse, {file, c.reason}));
        break;
      case OpenFailure::Other:
        out.push_back(FormatMessageText(TextId::IdeFileNotWritable, {file, c.reason}));
        break;
    }
  }
  return out;
}

void PathLengthCheck::File(const String& path) { CheckPathRules(path, FileSystem::PathUse::CopiedFile, files_); }

void PathLengthCheck::Folder(const String& path) { CheckPathRules(path, FileSystem::PathUse::Folder, folders_); }

// Moves out the file-path findings, then the folder-path ones, and clears both lists so the object
// can gather again.
Findings PathLengthCheck::Take() {
  Findings out = std::move(files_);
  Append(out, std::move(folders_));
  files_.clear();
  folders_.clear();
  return out;
}

Findings CheckFreeSpace(const String& ideRoot, std::uint64_t bytesNeeded) {
  FileInspection::OpenCheck failure;
  const auto free = FileInspection::FreeBytes(ideRoot, failure);
  // When the free space cannot be read, the finding carries the reason instead of a size.
  if (!free) return {FormatMessageText(TextId::DiskSpaceUnknown, {ideRoot, failure.reason})};
  // For example, 100 MB needed asks for 164 MB free, because the 64 MB margin is added.
  const std::uint64_t wanted = bytesNeeded + kFreeSpaceMargin;
  if (*free >= wanted) return {};
  return {FormatMessageText(TextId::DiskSpaceLow, {ideRoot, Megabytes(wanted), Megabytes(*free)})};
}

std::optional<Finding> CheckPackIsIdeRoot(const InstallContext& context) {
  // The spelling comparison runs first; the identity comparison also catches two different
  // spellings of one folder.
  if (FileSystem::SameFolder(context.ToolDir, context.IdeRootDir) ||
      SameFolderByIdentity(context.ToolDir, context.IdeRootDir))
    return Finding{RefusalKind::SameFolder, LoadMessageText(TextId::SameFolderRefusal)};
  return std::nullopt;
}

Findings CheckFolders(const InstallContext& context, const std::vector<String>& otherIdeFolders) {
  // The same folder, by spelling or by identity: nothing else needs saying.
  if (auto same = CheckPackIsIdeRoot(context)) return {same->text};
  // Reached only when the pack is not the IDE root.
  return FolderFindings(context, otherIdeFolders);
}

namespace {

Findings FolderFindings(const InstallContext& context, const std::vector<String>& otherIdeFolders) {
  const String& toolDir = context.ToolDir;
  const String& ideRoot = context.IdeRootDir;
  Findings out;
  const auto written = WrittenIdeFolders(ideRoot, otherIdeFolders);
  const auto sources = PackSourceFolders(toolDir);
  // Each folder is opened once: its identity, and the identities on its way
  // up, are then compared in memory.
  std::vector<std::optional<FileInspection::FileIdentity>> writtenIds, sourceIds;
  // Identities are taken once per folder; a folder that cannot be opened keeps an empty entry and
  // is skipped below.
  for (const auto& f : written) writtenIds.push_back(FileInspection::IdentityOf(f));
  for (const auto& f : sources) sourceIds.push_back(FileInspection::IdentityOf(f));
  FileInspection::IdentityCache cache;
  const auto toolUpward = FileInspection::IdentitiesUpward(toolDir, &cache);
  for (std::size_t w = 0; w < written.size(); ++w)
    if (writtenIds[w] && FileInspection::AnyIs(toolUpward, *writtenIds[w])) {
      out.push_back(FormatMessageText(TextId::PackInsideIdeFolder, {toolDir, written[w]}));
      break;  // one finding refuses the pack; the first folder found names it
    }
  std::vector<std::vector<FileInspection::FileIdentity>> writtenUpward;
  for (const auto& f : written) writtenUpward.push_back(FileInspection::IdentitiesUpward(f, &cache));
  // Each pack source folder gives at most one finding, naming the first written folder that lies
  // inside it or is it.
  for (std::size_t p = 0; p < sources.size(); ++p) {
    if (!sourceIds[p]) continue;
    for (std::size_t w = 0; w < written.size(); ++w)
      if (FileInspection::AnyIs(writtenUpward[w], *sourceIds[p])) {
        out.push_back(FormatMessageText(TextId::IdeFolderInsidePack, {written[w], sources[p]}));
        break;
      }
  }
  return out;
}

}  // namespace

String ComposeRefusal(const Findings& findings, std::size_t maxListed) {
  String text = LoadMessageText(TextId::ChecksRefusal);
  // For example, 13 findings with maxListed 10 list ten lines, then one line saying 3 more.
  const std::size_t listed = findings.size() < maxListed ? findings.size() : maxListed;
  for (std::size_t i = 0; i < listed; ++i) text += L"\r\n" + findings[i];
  if (findings.size() > listed)
    text += L"\r\n" + FormatMessageText(TextId::ChecksMoreFindings, {DecimalText(findings.size() - listed)});
  return text;
}

}  // namespace OperationChecks
