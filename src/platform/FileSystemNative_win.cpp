// Windows side of the file-system facility, straight on the Win32 file API.
// Reparse points (symbolic links, junctions, mount points) are recognised by
// their attribute and never entered when deleting.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "FaultInjection.h"
#include "FileSystemNative.h"
#include "UniqueHandle.h"

namespace FileSystemNative {

namespace {

// The all-ones value GetFileAttributesW returns on failure; every attribute test below compares
// against it before testing any bit.
constexpr DWORD kInvalidAttributes = INVALID_FILE_ATTRIBUTES;

// An empty path answers as missing without asking the system.
DWORD Attributes(const NativePath& path) {
  if (path.empty()) return kInvalidAttributes;
  return ::GetFileAttributesW(path.c_str());
}

// The system's text for a Win32 error code, with trailing line breaks and spaces cut, so "Access
// is denied.\r\n" becomes "Access is denied."; when the system has no text, code 5 gives "System
// error 5".
String SystemMessage(DWORD code) {
  LocalMemory<wchar_t> buffer;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(buffer.Put()), 0, nullptr);
  String text;
  if (n != 0 && buffer) text.assign(buffer.Get(), n);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
  if (text.empty()) text = L"System error " + DecimalText(code);
  return text;
}

}  // namespace

// On Windows the native form is the same wide string, so both directions return the path
// unchanged.
NativePath ToNative(const String& path) { return path; }

String FromNative(const NativePath& path) { return path; }

// Puts a backslash between parent and name unless parent is empty or already ends in a separator:
// "C:\a" and "b" give "C:\a\b", "C:\a\" and "b" give "C:\a\b", "" and "b" give "b".
NativePath Join(const NativePath& parent, const NativePath& name) {
  NativePath s;
  s.reserve(parent.size() + name.size() + 1);
  s = parent;
  if (!s.empty() && s.back() != L'\\' && s.back() != L'/') s += L'\\';
  s += name;
  return s;
}

// Trailing separators are ignored, then the text before the last separator or colon is the parent:
// "C:\a\b\" gives "C:\a", "C:\a" keeps the root's backslash and gives "C:\", and "\a", "a" and "\"
// give "".
NativePath Parent(const NativePath& path) {
  std::size_t end = path.size();
  while (end > 0 && (path[end - 1] == L'\\' || path[end - 1] == L'/')) --end;
  if (end == 0) return NativePath();
  const std::size_t pos = path.find_last_of(L"\\/:", end - 1);
  if (pos == NativePath::npos) return NativePath();
  if (path[pos] == L':') return path.substr(0, pos + 1);  // "C:name" -> "C:"
  if (pos == 2 && path[1] == L':') return path.substr(0, 3);  // "C:\\name" -> "C:\\"
  if (pos == 0) return NativePath();
  return path.substr(0, pos);
}

// The reparse bit is tested before the directory bit, so a junction or folder link, which carries
// both, is reported as a link and never as a directory.
Kind EntryKind(const NativePath& path) {
  const DWORD a = Attributes(path);
  if (a == kInvalidAttributes) return Kind::Missing;
  if (a & FILE_ATTRIBUTE_REPARSE_POINT) return Kind::Link;
  if (a & FILE_ATTRIBUTE_DIRECTORY) return Kind::Directory;
  return Kind::File;
}

namespace {

// The attributes of a link's target (a link itself only says that it is one).
DWORD LinkTargetAttributes(const NativePath& path) {
  // Opening without FILE_FLAG_OPEN_REPARSE_POINT follows the link, FILE_FLAG_BACKUP_SEMANTICS lets
  // a folder be opened, and no access rights are asked since only attributes are read. A dangling
  // link fails here and gives the invalid value.
  const FileHandle target(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!target || !::GetFileInformationByHandle(target.Get(), &info)) return kInvalidAttributes;
  return info.dwFileAttributes;
}

// The attributes of what path names, with a link followed to its target.
DWORD FollowedAttributes(const NativePath& path) {
  const DWORD a = Attributes(path);
  // A missing entry or one that is not a link is answered from its own attributes, without opening
  // it.
  if (a == kInvalidAttributes || !(a & FILE_ATTRIBUTE_REPARSE_POINT)) return a;
  return LinkTargetAttributes(path);
}

}  // namespace

// Links are followed, so a junction to a folder counts as a directory here although EntryKind
// calls it a link.
bool IsDirectory(const NativePath& path) {
  const DWORD a = FollowedAttributes(path);
  return a != kInvalidAttributes && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// True for anything that exists and is not a folder once links are followed; false for a missing
// or unreachable entry.
bool IsFile(const NativePath& path) {
  const DWORD a = FollowedAttributes(path);
  return a != kInvalidAttributes && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Appends the folder's entries to out without clearing it. Each kind comes from the listing's own
// attributes, so links are not followed.
bool ListEntries(const NativePath& folder, std::vector<Entry>& out) {
  if (folder.empty()) return false;
  std::wstring pattern = folder;
  if (pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW data{};
  const FindHandle search(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                             FIND_FIRST_EX_LARGE_FETCH));
  // A search that matches nothing counts as success with nothing added; a missing folder or any
  // other failure gives false.
  if (!search) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    const std::wstring name = data.cFileName;
    // Inside a do-while, continue still reaches FindNextFileW, so skipping "." and ".." does not
    // end the loop.
    if (name == L"." || name == L"..") continue;
    // The size joins the two 32-bit halves: high 1 and low 5 give 4294967301.
    Entry e{name, Kind::File, false, (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0,
            (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow};
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      e.kind = Kind::Link;
      // For a link, the listing's directory bit tells whether it must later be removed as a
      // folder.
      e.linkToDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      e.kind = Kind::Directory;
    }
    out.push_back(std::move(e));
  } while (::FindNextFileW(search.Get(), &data));
  return true;
}

// The Windows listing already carries each entry's size, so this is the plain listing.
bool ListEntriesWithSizes(const NativePath& folder, std::vector<Entry>& out) { return ListEntries(folder, out); }

// Read-only, system or hidden entries get the plain attribute set so they can be removed, and
// every other bit is dropped with them. Missing entries and reparse points are left as they are.
void ClearReadOnly(const NativePath& path) {
  const DWORD a = Attributes(path);
  if (a == kInvalidAttributes || (a & FILE_ATTRIBUTE_REPARSE_POINT)) return;
  if (a & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN))
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

bool RemoveFileEntry(const NativePath& path) { return !path.empty() && ::DeleteFileW(path.c_str()) != 0; }

// No empty-path check: the path is expected to come from a listing together with entry.
bool RemoveListedFile(const NativePath& path, const Entry& entry) {
  // The listing already tells the attributes; only a read-only file needs them reset.
  if (entry.readOnly) ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  return ::DeleteFileW(path.c_str()) != 0;
}

bool RemoveDirectoryEntry(const NativePath& path) { return !path.empty() && ::RemoveDirectoryW(path.c_str()) != 0; }

// linkToDirectory comes from a listing; otherwise the current attributes decide, and when they
// cannot be read the all-ones value has the directory bit set, so RemoveDirectoryW is tried.
bool RemoveLinkEntry(const NativePath& path, bool linkToDirectory) {
  if (path.empty()) return false;
  // RemoveDirectoryW and DeleteFileW act on a reparse point itself.
  if (linkToDirectory || (Attributes(path) & FILE_ATTRIBUTE_DIRECTORY)) return ::RemoveDirectoryW(path.c_str()) != 0;
  return ::DeleteFileW(path.c_str()) != 0;
}

bool MakeDirectory(const NativePath& path) { return !path.empty() && ::CreateDirectoryW(path.c_str(), nullptr) != 0; }

// The first call gives the size needed including the terminating null, the second the length
// without it, so resize drops the null: a 10-character folder gives n 11 and got 10. A failed
// first call gives "".
String CurrentDirectory() {
  const DWORD n = ::GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return String();
  std::wstring buffer(n, L'\0');
  const DWORD got = ::GetCurrentDirectoryW(n, buffer.data());
  buffer.resize(got);
  return buffer;
}

// Asks about the root "X:\" of the letter; a letter with no root or of unknown type counts as
// absent.
bool DriveExists(wchar_t letter) {
  const wchar_t root[] = {letter, L':', L'\\', L'\0'};
  const UINT type = ::GetDriveTypeW(root);
  return type != DRIVE_NO_ROOT_DIR && type != DRIVE_UNKNOWN;
}

String SystemErrorText(int code) { return SystemMessage(static_cast<DWORD>(code)); }

// Fills out with the path the open handle really names, and returns false when neither the
// drive-letter nor the volume form can be had.
bool FinalPathOf(std::intptr_t handle, NativePath& out) {
  const HANDLE h = reinterpret_cast<HANDLE>(handle);
  // The final path as GetFinalPathNameByHandleW gives it, asking again with a
  // larger buffer when the first is too small.
  const auto finalPath = [&](DWORD flags, std::wstring& path) {
    // The first try uses MAX_PATH + 1 characters. When the path does not fit, the call returns the
    // size it needs including the null, so a 300-character path gives n 301 and a retry buffer of
    // 302.
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (int attempt = 0; attempt < 2; ++attempt) {
      const DWORD n = ::GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()), flags);
      if (n == 0) return false;
      if (n < buffer.size()) {
        path.assign(buffer.data(), n);
        return true;
      }
      buffer.resize(n + 1);
    }
    return false;
  };
  std::wstring final;
  // The drive-letter form is tried first; its prefix is then cut so the result reads like an
  // ordinary path.
  if (finalPath(FILE_NAME_NORMALIZED | VOLUME_NAME_DOS, final)) {
    // "\\?\C:\a" -> "C:\a", "\\?\UNC\server\share" -> "\\server\share".
    static const std::wstring kUnc = L"\\\\?\\UNC\\";
    static const std::wstring kLocal = L"\\\\?\\";
    if (final.compare(0, kUnc.size(), kUnc) == 0)
      final = L"\\\\" + final.substr(kUnc.size());
    else if (final.compare(0, kLocal.size(), kLocal) == 0)
      final = final.substr(kLocal.size());
    out = final;
    return true;
  }
  // A volume without a drive letter: "\\?\Volume{...}\a", usable as it stands.
  if (finalPath(FILE_NAME_NORMALIZED | VOLUME_NAME_GUID, final)) {
    out = final;
    return true;
  }
  return false;
}

// ---- Single changes of the all-or-nothing operations ------------------------

namespace {

int LastError() { return static_cast<int>(::GetLastError()); }

// Writes all of data in pieces of at most 1 MiB so each count fits a DWORD, returning 0 or a Win32
// error. A write that takes nothing is reported as ERROR_DISK_FULL, so the loop cannot spin
// forever.
int WriteAll(HANDLE file, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 20));
    if (!::WriteFile(file, data + done, chunk, &written, nullptr)) return LastError();
    if (written == 0) return ERROR_DISK_FULL;
    done += written;
  }
  return 0;
}

}  // namespace

// file_ is emptied before anything can fail, so after a failed Open the object holds no handle;
// path_ is kept for the fault messages of CopyToNewFile. Read sharing alone keeps others from
// writing or deleting the file while it is open. Returns 0, a Win32 error, or kNotPlainFile for a
// link or folder.
int SourceFile::Open(const NativePath& path) {
  path_ = path;
  file_.Reset(-1);
  if (path.empty()) return ERROR_PATH_NOT_FOUND;
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link or junction itself instead of
  // what it leads to; its attribute then refuses it below.
  FileHandle h(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!h) return LastError();
  // The basic information only: GetFileInformationByHandle would also ask
  // for the volume's serial number, which costs Wine a trip to its mount
  // manager for every file.
  FILE_BASIC_INFO info{};
  if (!::GetFileInformationByHandleEx(h.Get(), FileBasicInfo, &info, sizeof(info))) return LastError();
  if (info.FileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) return kNotPlainFile;
  // Ownership of the handle passes from h to file_.
  file_.Reset(reinterpret_cast<std::intptr_t>(h.Release()));
  return 0;
}

bool SourceFile::RealPath(NativePath& out) const {
  return file_.Valid() && FinalPathOf(file_.Get(), out);
}

// The fault check comes first, so a test can fail the copy before any file is touched. On any
// failure the partial target is made writable and deleted; the result is 0 or a Win32 error.
int SourceFile::CopyToNewFile(const NativePath& target) {
  if (const int fault = FaultInjection::Hit(FaultKind::Copy))
    return FaultInjection::Failed(fault, {FromNative(path_), FromNative(target)});
  if (!file_.Valid()) return ERROR_INVALID_HANDLE;
  if (target.empty()) return ERROR_PATH_NOT_FOUND;
  const HANDLE in = reinterpret_cast<HANDLE>(file_.Get());
  FILE_BASIC_INFO info{};
  if (!::GetFileInformationByHandleEx(in, FileBasicInfo, &info, sizeof(info))) return LastError();
  const auto fileTime = [](const LARGE_INTEGER& t) {
    return FILETIME{static_cast<DWORD>(t.LowPart), static_cast<DWORD>(t.HighPart)};
  };
  const FILETIME created = fileTime(info.CreationTime), accessed = fileTime(info.LastAccessTime),
                 written = fileTime(info.LastWriteTime);
  LARGE_INTEGER start{};
  // Rewinds the handle, so each copy reads from the start even when an earlier copy left it at the
  // end.
  if (!::SetFilePointerEx(in, start, nullptr, FILE_BEGIN)) return LastError();
  // CREATE_NEW makes an existing target fail instead of being overwritten; no sharing keeps others
  // out while it is written.
  FileHandle out(::CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!out) return LastError();
  int err = 0;
  std::vector<char> buffer(256 * 1024);
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      err = LastError();
      break;
    }
    if (got == 0) break;
    if ((err = WriteAll(out.Get(), buffer.data(), got)) != 0) break;
  }
  // The times and attributes CopyFileW carries over.
  if (err == 0 && !::SetFileTime(out.Get(), &created, &accessed, &written))
    err = LastError();
  // Closing is checked too; its error counts only when nothing failed before it.
  if (!out.Close() && err == 0) err = LastError();
  constexpr DWORD kCarried = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                             FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  // Attributes are set by name once the handle is closed, and only when some carried bit is
  // present.
  if (err == 0 && (info.FileAttributes & kCarried) != 0 &&
      !::SetFileAttributesW(target.c_str(), info.FileAttributes & kCarried))
    err = LastError();
  if (err != 0) {
    ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(target.c_str());
  }
  return err;
}

// Renames from to to; with no flags an existing to makes it fail. Returns 0 or a Win32 error.
int MoveEntry(const NativePath& from, const NativePath& to) {
  if (const int fault = FaultInjection::Hit(FaultKind::Move))
    return FaultInjection::Failed(fault, {FromNative(from), FromNative(to)});
  if (from.empty() || to.empty()) return ERROR_PATH_NOT_FOUND;
  // No MOVEFILE_COPY_ALLOWED: a move to another volume fails instead of copying.
  return ::MoveFileExW(from.c_str(), to.c_str(), 0) ? 0 : LastError();
}

// Only the read-only bit is removed, keeping hidden, system and the others, so DeleteFileW is not
// refused; folders are not touched.
int DeleteOneFile(const NativePath& path) {
  if (const int fault = FaultInjection::Hit(FaultKind::Delete))
    return FaultInjection::Failed(fault, {FromNative(path)});
  if (path.empty()) return ERROR_PATH_NOT_FOUND;
  const DWORD a = Attributes(path);
  if (a != kInvalidAttributes && (a & FILE_ATTRIBUTE_READONLY) && !(a & FILE_ATTRIBUTE_DIRECTORY))
    ::SetFileAttributesW(path.c_str(), a & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  return ::DeleteFileW(path.c_str()) ? 0 : LastError();
}

// The parent must exist, and an existing folder fails with ERROR_ALREADY_EXISTS.
int CreateOneFolder(const NativePath& path) {
  if (const int fault = FaultInjection::Hit(FaultKind::CreateFolder))
    return FaultInjection::Failed(fault, {FromNative(path)});
  if (path.empty()) return ERROR_PATH_NOT_FOUND;
  return ::CreateDirectoryW(path.c_str(), nullptr) ? 0 : LastError();
}

// RemoveDirectoryW removes only an empty folder, so one with entries fails here.
int RemoveEmptyFolder(const NativePath& path) {
  if (const int fault = FaultInjection::Hit(FaultKind::RemoveFolder))
    return FaultInjection::Failed(fault, {FromNative(path)});
  if (path.empty()) return ERROR_PATH_NOT_FOUND;
  return ::RemoveDirectoryW(path.c_str()) ? 0 : LastError();
}

// Reports whether CloseHandle succeeded, so a failed close can be treated as an error.
bool OwnFileTraits::Close(Handle h) noexcept { return ::CloseHandle(reinterpret_cast<HANDLE>(h)) != 0; }

// Any earlier handle is closed first, and path_ is set before the fault check so an injected
// failure names the file. FILE_APPEND_DATA makes every write land at the end, CREATE_NEW refuses
// an existing file, and others may only read it.
int AppendOnlyFile::Create(const NativePath& path) {
  Close();
  path_ = path;
  if (const int fault = FaultInjection::Hit(FaultKind::Write)) return FaultInjection::Failed(fault, {FromNative(path)});
  file_.Reset(reinterpret_cast<std::intptr_t>(::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)));
  return file_ ? 0 : LastError();
}

// Fails with ERROR_INVALID_HANDLE until Create has succeeded.
int AppendOnlyFile::Append(const std::string& bytes) {
  if (const int fault = FaultInjection::Hit(FaultKind::Write)) return FaultInjection::Failed(fault, {FromNative(path_)});
  if (!file_) return ERROR_INVALID_HANDLE;
  return WriteAll(reinterpret_cast<HANDLE>(file_.Get()), bytes.data(), bytes.size());
}

int AppendOnlyFile::Flush() {
  if (const int fault = FaultInjection::Hit(FaultKind::Write)) return FaultInjection::Failed(fault, {FromNative(path_)});
  if (!file_) return ERROR_INVALID_HANDLE;
  return ::FlushFileBuffers(reinterpret_cast<HANDLE>(file_.Get())) ? 0 : LastError();
}

// Since CREATE_NEW fails for an existing file before anything is written, the delete on failure
// only removes a file this call created.
int WriteNewFileDurably(const NativePath& path, const std::string& bytes) {
  if (const int fault = FaultInjection::Hit(FaultKind::Write)) return FaultInjection::Failed(fault, {FromNative(path)});
  FileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return LastError();
  int err = WriteAll(file.Get(), bytes.data(), bytes.size());
  if (err == 0 && !::FlushFileBuffers(file.Get())) err = LastError();
  if (!file.Close() && err == 0) err = LastError();
  if (err != 0) ::DeleteFileW(path.c_str());
  return err;
}

// Hands the file to sink in pieces of at most 64 KiB as they are read, returning 0 at end of file
// or the Win32 error of the failed open or read. Write sharing lets a file still open for writing
// elsewhere be read.
int ReadFileInPieces(const NativePath& path, const std::function<void(const char*, std::size_t)>& sink) {
  FileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return LastError();
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file.Get(), buffer, sizeof(buffer), &got, nullptr)) return LastError();
    if (got == 0) return 0;
    sink(buffer, got);
  }
}

// out is cleared first; after a read error it keeps the bytes read before the failure.
int ReadWholeFile(const NativePath& path, std::string& out) {
  out.clear();
  return ReadFileInPieces(path, [&](const char* piece, std::size_t size) { out.append(piece, size); });
}

// Flushes the whole volume that holds path. GetVolumePathNameW gives its root, such as "C:\",
// which is cut to "C:" and opened as "\\.\C:"; a volume mounted in a folder is opened by that
// folder's path as it stands. Flushing a volume handle needs write access.
int FlushVolume(const NativePath& path) {
  wchar_t volume[MAX_PATH + 1] = {};
  if (!::GetVolumePathNameW(path.c_str(), volume, MAX_PATH)) return LastError();
  std::wstring device = volume;
  while (!device.empty() && device.back() == L'\\') device.pop_back();
  // A drive's volume is opened as "\\.\C:".
  if (device.size() == 2 && device[1] == L':') device = L"\\\\.\\" + device;
  FileHandle volumeHandle(::CreateFileW(device.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
  if (!volumeHandle) return LastError();
  return ::FlushFileBuffers(volumeHandle.Get()) ? 0 : LastError();
}

}  // namespace FileSystemNative
