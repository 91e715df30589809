// What the checks before an operation learn about files and folders without
// changing anything: which entry a path names (its identity), where it really
// lies, whether a file can be opened for reading or for writing, the free
// space of a volume, and the links in a tree that lead out of it or loop.
// Windows rules on both platforms (a file without the owner's write
// permission counts as read-only on POSIX, as in FileSystem.h). Paths are in
// Windows form as in FileSystem.h; nothing here raises.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "Strings.h"

namespace FileInspection {

// Which entry a path names: the volume serial number and the file index on
// that volume (POSIX: device and inode). Two spellings, drive letters or links
// that lead to one folder give one identity.
struct FileIdentity {
  std::uint64_t volume = 0;  // 0: not known (Wine may report it so)
  std::uint64_t index = 0;
};

// The identity of the entry that path names, links followed; nothing when it
// cannot be opened.
std::optional<FileIdentity> IdentityOf(const String& path);

// One entry: equal file index, and equal volume unless either volume reads 0
// (unknown), in which case the index alone decides.
bool SameEntry(const FileIdentity& a, const FileIdentity& b);

// Where the entry really lies, every link on the way resolved, as an
// absolute path ("C:\a\b" or "\\server\share\a" on Windows, "/a/b" on POSIX);
// nothing when the entry cannot be opened.
std::optional<String> RealPath(const String& path);

// True when the entry inner is the folder outer or lies anywhere below it:
// the folders above inner's real location are compared with outer by
// identity, so another drive letter, a link or another spelling of either
// does not change the answer. When inner cannot be opened its parents as
// written are walked instead. False when outer cannot be opened.
bool IsSameOrInside(const String& inner, const String& outer);

// The identities IsSameOrInside compares: the entry's own and those of every
// folder above its real location (above it as written when it cannot be
// opened), nearest first. Asking once and comparing in memory saves opening
// the same folders again for each outer folder; folders met before, by the
// same calls with the same cache, are not opened again either.
using IdentityCache = std::map<String, std::optional<FileIdentity>>;
std::vector<FileIdentity> IdentitiesUpward(const String& inner, IdentityCache* cache = nullptr);
// True when one of the identities is outer's.
bool AnyIs(const std::vector<FileIdentity>& identities, const FileIdentity& outer);

// True when the real location inner (as RealPath or a handle gives it) is the
// real location outer or lies below it, compared component by component
// (Windows: letters without case, either separator; POSIX: exactly). Both
// come from the system's own resolution, so one folder is spelt one way.
bool IsSameOrBelowRealPath(const String& inner, const String& outer);

// The way out of root that a folder below it (as written: root + relative
// pieces) takes: nothing when the folder's real location, by handle, lies
// inside root's real location; else the first entry on the way down from
// root whose real location lies outside (a link, a junction) with that
// location ("" when unknown). A folder that does not exist yet is judged by the
// nearest folder above it that does. realRoot is root's real location,
// resolved once by the caller (nothing: root cannot be opened, and every
// folder counts as outside).
struct WayOut {
  String entry;
  String target;
};
std::optional<WayOut> FindWayOut(const String& folder, const String& root, const std::optional<String>& realRoot);

// The outcome of trying to open a file.
enum class OpenFailure {
  None,      // it can be opened
  Missing,   // no such file (or its folder is missing)
  ReadOnly,  // the read-only attribute (POSIX: no owner write permission)
  InUse,     // another program holds it open without sharing
  Other,     // any other refusal (access denied, a folder, ...)
};
struct OpenCheck {
  OpenFailure failure = OpenFailure::None;
  int code = 0;   // the system's error code (Windows error, POSIX errno)
  String reason;  // the system's message text for code
  bool Ok() const { return failure == OpenFailure::None; }
};

// Opens the file for writing and deleting, sharing everything and changing
// nothing (no truncation), and closes it again: what replacing the file,
// moving it aside or deleting it needs. A read-only file is refused without
// trying, as Windows would refuse the write.
OpenCheck CheckWritable(const String& file);
// Opens the file for reading, sharing everything, and closes it again.
OpenCheck CheckReadable(const String& file);

// The bytes the calling user may still write on the volume that holds path
// (an existing folder or file); nothing when the system cannot tell, with its
// error code and text in failure.
std::optional<std::uint64_t> FreeBytes(const String& path, OpenCheck& failure);

// What a walk through a tree found wrong.
struct TreeFinding {
  enum class Kind {
    LinkOutside,       // a link whose target lies outside the boundary folder
    Loop,              // a folder met again below itself (a link to a folder above it)
    UnreadableFile,    // a file that cannot be opened for reading
    UnreadableFolder,  // a folder that cannot be listed
    FileLink,          // a link to a file (inside the boundary): a copy that
                       // refuses links would stop at it
    ReservedName,      // a name Windows reserves (FileSystem::IsReservedName)
  };
  Kind kind;
  String path;    // the entry, as root + the names on the way down
  String detail;  // LinkOutside: the target's real location ("" if unknown);
                  // Unreadable*: the system's reason
};

// Walks the tree below root as a tree copy does (links to folders are
// entered, links to files read) and reports every link that leads outside
// boundary (not followed further), every folder that would be entered again
// below itself (not entered), every file that cannot be opened for reading,
// every readable link to a file, every entry with a reserved name (not
// looked into further) and every folder that cannot be listed. Entries are
// reported in walk order.
std::vector<TreeFinding> InspectTree(const String& root, const String& boundary);

}  // namespace FileInspection
