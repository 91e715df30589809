// The file-system facility of the localization engine: existence tests, tree
// deletions and listings, the single changes of the all-or-nothing operations
// and a one-folder wildcard listing, with the
// Windows path rules and error texts the engine depends on. Paths are wide
// strings in Windows form; on POSIX a backslash is taken as the separator and
// names are handed to the system as UTF-8.
//
// The function names avoid the Win32 macro names (CopyFile, DeleteFile, ...),
// so this header can be mixed freely with <windows.h>.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Exceptions.h"
#include "Strings.h"

// "The specified path was not found"
class EDirectoryNotFoundException : public Exception {
 public:
  using Exception::Exception;
};
// "The specified path is too long"
class EPathTooLongException : public Exception {
 public:
  using Exception::Exception;
};
// "Invalid characters in path", "The specified directory name is invalid"
class EArgumentException : public Exception {
 public:
  using Exception::Exception;
};
// "The path format is not supported"
class ENotSupportedException : public Exception {
 public:
  using Exception::Exception;
};
// "The drive cannot be found"
class EDriveNotFoundException : public Exception {
 public:
  using Exception::Exception;
};

namespace FileSystem {

// True only for an existing directory (a link to one counts). Never raises.
bool DirectoryExists(const String& path);
// True only for an existing non-directory entry. Never raises.
bool FileExists(const String& path);
// Deletes one file; a read-only file is refused like on Windows. Never raises.
bool RemoveFile(const String& path);
// Creates the folder and every missing parent; an existing folder is fine and a
// failure to create is silent. Raises for an invalid or over-long path and for
// a drive that does not exist.
void ForceDirectories(const String& path);
// Removes the folder with everything in it, depth-first, clearing read-only
// attributes first. Links (symbolic links, junctions, other reparse points)
// are removed themselves and never followed, also when path itself is one.
// Entries that cannot be removed are skipped silently. Raises when the folder
// does not exist or path names a file.
void DeleteDirectoryTree(const String& path);
// The plain files directly in folder whose names match pattern ("*" any run,
// "?" one character, ASCII letters without case), each as folder + "\" +
// name, in the order the system lists them. Raises when the folder is missing.
std::vector<String> GetFiles(const String& folder, const String& pattern);

// The part of path after its last backslash or colon.
String ExtractFileName(const String& path);
// From the last "." after the last backslash or colon, dot included; "" if none.
String ExtractFileExt(const String& path);
// Lowers A-Z only.
String LowerCase(const String& s);

// The path rules every path-taking operation above applies before it touches
// anything: no empty path and none of the characters paths may not hold, a
// drive colon only as the second character, and a length below the limit of
// its use (a folder path below 260 characters, the path of a copied file
// below 248). Never raises.
enum class PathProblem { None, InvalidChars, Format, TooLong };
enum class PathUse { Folder, CopiedFile };
PathProblem CheckPathRules(const String& path, PathUse use);
// The length a path of that use must stay below (260 or 248).
std::size_t PathLengthLimit(PathUse use);

// True for a name Windows reserves, which no file of its own can carry: the
// device names CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9, also with an
// extension ("aux.htm", "NUL.chs") and letters in any case, and any name that
// ends in a dot or a blank. Such a name opens the device, or another name,
// instead of the file.
bool IsReservedName(const String& name);

// True for a name matched by a pattern of "*" and "?", ASCII letters without case.
bool MatchesMask(const String& name, const String& pattern);
// True when both paths name one folder as Windows compares them: relative
// paths taken from the current folder, "." and ".." resolved, trailing
// separators ignored, letters compared without case.
bool SameFolder(const String& a, const String& b);

// ---- Single changes for the all-or-nothing operations. Each does exactly
// one change or raises EInOutError with the system's reason and error code;
// nothing is skipped and nothing is overwritten.

// Renames a file or folder on its volume; to must not exist.
void MoveEntry(const String& from, const String& to);
// Deletes one file, also a read-only one.
void DeleteOneFile(const String& path);
// Creates one folder; its parent must exist, the folder must not.
void CreateOneFolder(const String& path);
// Removes one empty folder.
void RemoveEmptyFolder(const String& path);
// Removes a folder with everything in it, links as entries (never followed),
// read-only files too; raises at the first entry that cannot be removed.
void DeleteTreeStrict(const String& path);

// An entry below a listed folder.
struct TreeEntry {
  String relative;  // from the listed folder, parts joined by backslashes
  bool folder;      // a folder (or, when links are followed, a link to one)
  bool link;        // a link, not followed (only when links are not followed)
  bool readOnly;    // a read-only file
  std::uint64_t size;
};
// Every entry below folder in listing order, each folder before its contents
// (only the folder's own entries when recursive is false). With followLinks,
// links are taken as what they lead to and links to folders are entered like
// folders, as a tree copy does (deeper than 64 levels raises, which stops a
// link loop); without it a link is listed as one entry with link set. Raises
// when folder is missing or cannot be listed. Without sizes, size and the
// read-only state of files are not filled in on POSIX, where they cost a
// look at each file.
std::vector<TreeEntry> ListTree(const String& folder, bool followLinks, bool recursive = true, bool sizes = true);

}  // namespace FileSystem
