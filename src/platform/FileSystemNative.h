// The platform layer below the file-system facility (FileSystem.h): the few
// calls whose behaviour differs between Windows and POSIX, on native paths.
// Nothing here raises; failures come back as results.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Strings.h"
#include "UniqueResource.h"

namespace FileSystemNative {

// The system's own path string: UTF-16 on Windows, UTF-8 bytes on POSIX.
// Plain strings, so building thousands of paths costs no component parsing.
#ifdef _WIN32
using NativePath = std::wstring;
#else
using NativePath = std::string;
#endif

// A wide path in Windows form as the system takes it. On POSIX backslashes
// become "/" and the text is UTF-8; a path with a drive prefix ("C:") names
// nothing there and maps to an empty path, which every call treats as missing.
NativePath ToNative(const String& path);
String FromNative(const NativePath& path);
// parent / name, with the platform's separator.
NativePath Join(const NativePath& parent, const NativePath& name);
// The path without its last component ("" when there is none to remove).
NativePath Parent(const NativePath& path);

// What an entry is, looked at without following a link.
enum class Kind { Missing, File, Directory, Link };

struct Entry {
  NativePath name;         // the entry's own name
  Kind kind;               // not following links
  bool linkToDirectory;    // for Kind::Link: the target is a directory
  bool readOnly;           // Windows: the read-only attribute as listed (POSIX: false)
  std::uint64_t size = 0;  // a file's size: always on Windows, on POSIX only from ListEntriesWithSizes
};

Kind EntryKind(const NativePath& path);
// Following links.
bool IsDirectory(const NativePath& path);
bool IsFile(const NativePath& path);
// The entries of one folder in the system's listing order (no "." or "..").
// False when the folder cannot be listed.
bool ListEntries(const NativePath& folder, std::vector<Entry>& out);
// The same with every file's size filled in and the read-only state of every
// file (POSIX: the owner's write permission), as a plan needs them.
bool ListEntriesWithSizes(const NativePath& folder, std::vector<Entry>& out);

// Clears the read-only attribute (POSIX: adds owner write permission). Must
// not be called on a link, since POSIX would change the target.
void ClearReadOnly(const NativePath& path);
// Deletes one file (or a link to one); a read-only file is refused, as
// Windows does; a folder or a link to one is not deleted.
bool RemoveFileEntry(const NativePath& path);
// Inside a tree deletion: resets a listed file's attributes to normal and
// deletes it; false when it cannot be removed.
bool RemoveListedFile(const NativePath& path, const Entry& entry);
// Removes an empty folder.
bool RemoveDirectoryEntry(const NativePath& path);
// Removes a link (to a file or a folder) itself, never its target.
bool RemoveLinkEntry(const NativePath& path, bool linkToDirectory);
// Creates one folder; its parent must exist.
bool MakeDirectory(const NativePath& path);
// The process's current folder in Windows form (POSIX: "/" kept as is).
String CurrentDirectory();
// True when the drive letter names a drive (never on POSIX).
bool DriveExists(wchar_t letter);

// The system's message text for an error code (GetLastError on Windows, errno
// on POSIX), without a trailing line break.
String SystemErrorText(int code);

// ---- The single changes of the all-or-nothing operations. Each makes
// exactly one change or none, asks the fault-injection seam first
// (FaultInjection.h) and returns 0 or the system's error code (a Win32 error
// code on Windows, an errno value on POSIX).

// Renames a file or a folder on its volume; to must not exist.
int MoveEntry(const NativePath& from, const NativePath& to);
// Deletes one file, also a read-only one.
int DeleteOneFile(const NativePath& path);
// Creates one folder; its parent must exist and the folder must not.
int CreateOneFolder(const NativePath& path);
// Removes one empty folder.
int RemoveEmptyFolder(const NativePath& path);

// A file of the tool's own that grows by appended records: created new,
// appended to, and made durable by Flush (FlushFileBuffers / fsync), so that
// what was flushed survives a killed process or a power loss.
// The platform's file handle as an integer: a HANDLE on Windows (-1 being
// INVALID_HANDLE_VALUE), a descriptor on POSIX.
struct OwnFileTraits {
  using Handle = std::intptr_t;
  static Handle Empty() noexcept { return -1; }
  static bool Close(Handle h) noexcept;
};

class AppendOnlyFile {
 public:
  // Creates path (which must not exist) and makes its folder entry durable.
  int Create(const NativePath& path);
  int Append(const std::string& bytes);
  int Flush();
  void Close() { file_.Close(); }

 private:
  UniqueResource<OwnFileTraits> file_;
  NativePath path_;
};

// Where the entry open under the handle (OwnFileTraits::Handle) really lies,
// every link resolved: GetFinalPathNameByHandleW on Windows ("C:\a",
// "\\server\share\a", or "\\?\Volume{...}\a" for a volume without a
// letter), the descriptor's path on POSIX. False when the system cannot tell.
bool FinalPathOf(std::intptr_t handle, NativePath& out);

// A file opened once to be copied, so that what was checked is what is
// copied: a link (any reparse point) at its name is not followed but refused,
// and so is a folder; its real location comes from the open handle, and the
// copy reads that same handle.
class SourceFile {
 public:
  // Returned by Open for a name that is a link, a reparse point or a folder.
  static constexpr int kNotPlainFile = -1;
  // 0, kNotPlainFile or the system's error code.
  int Open(const NativePath& path);
  // Where the open file really lies (GetFinalPathNameByHandleW; POSIX: the
  // descriptor's path); false when the system cannot tell.
  bool RealPath(NativePath& out) const;
  // Copies the file's bytes from its start into the new file target (which
  // must not exist), with what CopyFileW carries: times and attributes on
  // Windows; permissions on POSIX. Nothing is left at target when it fails.
  // Asks the fault-injection seam (FaultKind::Copy) first.
  int CopyToNewFile(const NativePath& target);

 private:
  UniqueResource<OwnFileTraits> file_;
  NativePath path_;
};

// Writes bytes into the new file path and makes it durable before closing.
int WriteNewFileDurably(const NativePath& path, const std::string& bytes);
// Reads a file from start to end, handing each piece to sink as it comes, so
// that a large file never sits in memory whole.
int ReadFileInPieces(const NativePath& path, const std::function<void(const char*, std::size_t)>& sink);
// Reads a whole file.
int ReadWholeFile(const NativePath& path, std::string& out);
// Makes everything written to the volume that holds path durable (POSIX:
// syncfs; Windows: the volume's buffers, which needs administrator rights).
int FlushVolume(const NativePath& path);

}  // namespace FileSystemNative
