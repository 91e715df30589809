// The checks an operation makes before its first change. Each check looks,
// changes nothing and returns its findings: every finding is one complete
// user message (Chinese, from the message table) that names the file or
// folder and the reason. An operation goes ahead only when there are none.
//
// CheckBeforeChange runs them all for one operation and gives each finding
// its kind (OperationErrors.h); the single checks are there for callers (and
// tests) that need only one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "InstallContext.h"
#include "OperationErrors.h"
#include "Strings.h"

namespace OperationChecks {

using Findings = std::vector<String>;

// Room kept free on the IDE's volume beyond the bytes an operation writes:
// each of a pack's few thousand files occupies whole clusters (4 KB each on a
// usual NTFS volume, so up to 4 KB more per file than its size), the journal
// and the folders take some, and the system and the IDE need room to go on
// working afterwards.
constexpr std::uint64_t kFreeSpaceMargin = 64ull * 1024 * 1024;

// Each path obeys the file-system facility's path rules: file paths those of
// a single-file copy (below 248 characters), folder paths those of folders
// (below 260), and no invalid character or misplaced drive colon. Paths are
// given one at a time as a caller walks its operation, so that a plan of many
// thousand files is not held as a list of several full paths per file. Take()
// gives the findings of the file paths, then those of the folder paths.
class PathLengthCheck {
 public:
  void File(const String& path);
  void Folder(const String& path);
  Findings Take();

 private:
  Findings files_;
  Findings folders_;
};

// What one operation will do, as far as the checks need to know it; paths
// are full paths.
struct CheckRequest {
  // True for the switch, which copies from the language pack.
  bool readsPack = false;
  // When set, the pack's findings of this operation, checked once already:
  // taken as they are instead of checking the pack again.
  const Findings* packFindings = nullptr;
  // The IDE files the operation replaces, deletes, moves aside or backs up.
  std::vector<String> filesToWrite;
  // Gives the check every path the operation names: each file path (sources,
  // targets, temporary names) as a file, each folder path as a folder.
  std::function<void(PathLengthCheck&)> namePaths;
  // What planning the operation found wrong already (a folder it could not
  // list, a temporary name in use), said after the pack's findings.
  Findings planProblems;
  // The bytes the operation writes on the IDE's volume.
  std::uint64_t bytesNeeded = 0;
  // IDE folders the operation writes or deletes beyond those of the IDE's
  // layout (CheckFolders lists those), such as the tool's own record folder.
  std::vector<String> otherIdeFolders;
  // Every IDE folder the operation writes into, deletes from or reads the
  // IDE's own files from, each once (CheckInsideIdeRoot).
  std::vector<String> ideFolders;
};

// The IDE root the operations work in must be a full path that starts with
// a drive ("C:\..."; POSIX: "/..."): a relative one depends on the current
// folder, and "\\?\", device and UNC forms are refused too. Nothing when it
// is, else the one finding that refuses every operation.
std::optional<String> CheckIdeRootForm(const String& ideRoot);

// Every check that applies to the request, in this order: the IDE root's
// form (said alone, kind IdeRootForm), folders, the IDE folders inside the
// IDE root, pack (when readsPack), the plan's own problems, path lengths, IDE
// files, free space. A pack in the IDE's own folder is said alone (kind
// SameFolder): nothing else matters then. Every other finding is of the kind
// Finding.
CheckOutcome CheckBeforeChange(const InstallContext& context, const CheckRequest& request);

// True when any of the pack is there beside the tool: its "bin" or its
// "Welcomepage" folder (CheckPack says what is missing of the rest).
bool PackPresent(const String& toolDir);

// The language pack below context.ToolDir holds what the switch copies:
// "bin" with at least one ".chs" file, the three welcome-page folders, and
// "Welcomepage\css" with "bdshome.css" and "yapp.css". Every file the switch
// copies can be read, is no link and has no name Windows reserves, every
// folder can be listed, and no link in those parts leads outside the pack or
// back into a folder above it.
Findings CheckPack(const String& toolDir);

// Each folder, by its real location (by handle), lies inside the IDE root's
// real location: a link or junction on the way out (a welcome-page or style
// sheet folder that leads elsewhere) is named with where it leads, once.
Findings CheckInsideIdeRoot(const String& ideRoot, const std::vector<String>& folders);

// Each existing file can be opened for writing and deleting: not read-only,
// not held by another program. A file that does not exist is not a finding.
Findings CheckFilesWritable(const std::vector<String>& files);

// The volume that holds ideRoot has bytesNeeded + kFreeSpaceMargin free for
// the calling user.
Findings CheckFreeSpace(const String& ideRoot, std::uint64_t bytesNeeded);

// The pack and the IDE tree compared by identity (volume and file index, not
// spelling): refuses the pack folder that is the IDE root (text
// SameFolderRefusal), a pack that lies inside or is a folder either operation
// writes or deletes ("bin" with its "EN_bak", "ObjRepos\chs", the three
// welcome-page folders, "Welcomepage\css" with its "EN_bak", and
// otherIdeFolders), and an IDE folder of those that lies inside a pack folder
// the switch copies from, which would copy the pack into itself.
Findings CheckFolders(const InstallContext& context, const std::vector<String>& otherIdeFolders = {});
// The first of those alone: the pack folder is the IDE root, by spelling or
// by identity (the one finding SameFolderRefusal).
std::optional<Finding> CheckPackIsIdeRoot(const InstallContext& context);

// One message for a refusal: the refusal heading, then each finding on a line
// of its own; beyond maxListed findings one line says how many more there are.
String ComposeRefusal(const Findings& findings, std::size_t maxListed = 10);

}  // namespace OperationChecks
