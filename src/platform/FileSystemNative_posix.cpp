// POSIX side of the file-system facility. Windows' read-only attribute is
// modelled by the owner's write permission, so the facility refuses the same
// deletions and overwrites on both platforms (also when running as root).
#include <dirent.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "FaultInjection.h"
#include "FileSystemNative.h"
#include "UniqueHandle.h"

namespace FileSystemNative {

NativePath ToNative(const String& path) {
  // Any path whose second character is a colon maps to the empty path, whatever its first
  // character, so "C:\x" names nothing; otherwise backslashes become slashes before the UTF-8
  // conversion.
  if (path.size() >= 2 && path[1] == L':') return NativePath();
  String p = path;
  for (auto& c : p)
    if (c == L'\\') c = L'/';
  return WideToUtf8(p);
}

String FromNative(const NativePath& path) { return Utf8ToWide(path); }

NativePath Join(const NativePath& parent, const NativePath& name) {
  NativePath s;
  s.reserve(parent.size() + name.size() + 1);
  s = parent;
  // A separator is added unless parent already ends in one, so Join("/", "a") gives "/a", and an
  // empty parent also gives "/a".
  if (s.empty() || s.back() != '/') s += '/';
  s += name;
  return s;
}

// Traced: "/a/b/" trims to "/a/b" and gives "/a"; "/a" gives "/"; "/" keeps end at 1 and gives "";
// "a" has no separator and gives ""; for "" end is 0 and the result is "". The end > 1 bound keeps
// a lone root from being trimmed away.
NativePath Parent(const NativePath& path) {
  std::size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;  // trailing separators
  const std::size_t pos = path.find_last_of('/', end - 1);
  if (pos == NativePath::npos || end == 0) return NativePath();
  if (pos == 0) return path == "/" ? NativePath() : NativePath("/");
  return path.substr(0, pos);
}

Kind EntryKind(const NativePath& path) {
  struct stat st{};
  // lstat reports the link itself; an empty path or a failed lstat counts as Missing.
  if (path.empty() || ::lstat(path.c_str(), &st) != 0) return Kind::Missing;
  if (S_ISLNK(st.st_mode)) return Kind::Link;
  if (S_ISDIR(st.st_mode)) return Kind::Directory;
  return Kind::File;
}

// stat follows links, so a dangling link is neither a directory nor a file.
bool IsDirectory(const NativePath& path) {
  struct stat st{};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Anything that is not a directory counts, pipes and devices included.
bool IsFile(const NativePath& path) {
  struct stat st{};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Entries are appended to what out already holds. readdir returns null both at the end and on an
// error, and either way the loop ends and true is returned.
bool ListEntries(const NativePath& folder, std::vector<Entry>& out) {
  if (folder.empty()) return false;
  const UniqueDir dir(::opendir(folder.c_str()));
  if (!dir) return false;
  while (const dirent* d = ::readdir(dir.Get())) {
    const char* n = d->d_name;
    // Skips exactly "." and ".." while keeping names such as "..a".
    if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
    // Defaults: a file, not a link to a folder, not read-only, size 0.
    Entry e{NativePath(n), Kind::File, false, false};
    unsigned char type = d->d_type;
    // Some file systems leave d_type unknown; lstat fills it in, and if that fails too the entry
    // stays a file.
    if (type == DT_UNKNOWN) {
      struct stat st{};
      const auto full = Join(folder, e.name);
      if (::lstat(full.c_str(), &st) == 0)
        type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
    }
    if (type == DT_LNK) {
      e.kind = Kind::Link;
      // stat on the joined path follows the link; a dangling link gets false.
      e.linkToDirectory = IsDirectory(Join(folder, e.name));
    } else if (type == DT_DIR) {
      e.kind = Kind::Directory;
    }
    out.push_back(std::move(e));
  }
  return true;
}

bool ListEntriesWithSizes(const NativePath& folder, std::vector<Entry>& out) {
  // Only the entries this call appends are touched, found from the size out had before.
  const std::size_t first = out.size();
  if (!ListEntries(folder, out)) return false;
  for (std::size_t i = first; i < out.size(); ++i) {
    Entry& e = out[i];
    if (e.kind == Kind::Directory) continue;
    struct stat st{};
    // stat follows links, so a link to a file gets its target's size; folders, links to folders
    // and entries stat cannot reach keep size 0.
    if (::stat(Join(folder, e.name).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    e.size = static_cast<std::uint64_t>(st.st_size);
    // Only plain files can be read-only; links stay writable whatever their target.
    e.readOnly = e.kind == Kind::File && (st.st_mode & S_IWUSR) == 0;
  }
  return true;
}

namespace {

// Copies the bytes of one open file to another through the kernel, falling
// back to a small buffer; nothing close to the file's size is held in memory.
bool CopyData(int in, int out, off_t size) {
  off_t done = 0;
  // sendfile with a null offset advances the input's own offset, so the read loop below continues
  // where it stopped.
  while (done < size) {
    const ssize_t n = ::sendfile(out, in, nullptr, static_cast<std::size_t>(size - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EINVAL && errno != ENOSYS) return false;
      break;  // sendfile cannot serve these files: plain reads and writes
    }
    if (n == 0) return true;  // the file got shorter meanwhile
    done += n;
  }
  // After a full sendfile the copy ends; otherwise the read loop copies to end of file, which also
  // takes bytes written after size was taken.
  if (done >= size) return true;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof(buffer));
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Short writes are resumed until the whole piece is out.
    for (ssize_t written = 0; written < n;) {
      const ssize_t w = ::write(out, buffer + written, static_cast<std::size_t>(n - written));
      if (w < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      written += w;
    }
  }
}

// The target end of a copy, open for writing and made with the source's
// permissions plus the owner's write bit, with what is known of the source.
struct CopyEnds {
  UniqueFd out;
  struct stat source{};
  mode_t mode = 0;  // the source's permission bits
};

}  // namespace

void ClearReadOnly(const NativePath& path) {
  struct stat st{};
  // chmod follows links, hence the lstat test; the mode keeps its special bits (07777) and only
  // gains S_IWUSR, nothing changes when the bit is already set, and failures are ignored.
  if (::lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0)
    ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR);
}

// A link to a file is removed whatever its target's permissions, and a dangling link is removed
// too, while a link to a folder is refused; a plain file without S_IWUSR is refused as read-only.
bool RemoveFileEntry(const NativePath& path) {
  struct stat st{};
  if (path.empty() || ::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  if (S_ISLNK(st.st_mode)) {
    if (IsDirectory(path)) return false;  // a link to a folder is no file
  } else if ((st.st_mode & S_IWUSR) == 0) {
    return false;  // read-only
  }
  return ::unlink(path.c_str()) == 0;
}

// The owner's write bit only models the attribute; unlink needs nothing of the
// file itself, so resetting it first would be a wasted call.
bool RemoveListedFile(const NativePath& path, const Entry& /*entry*/) { return ::unlink(path.c_str()) == 0; }

bool RemoveDirectoryEntry(const NativePath& path) { return !path.empty() && ::rmdir(path.c_str()) == 0; }

bool RemoveLinkEntry(const NativePath& path, bool /*linkToDirectory*/) {
  return !path.empty() && ::unlink(path.c_str()) == 0;
}

// The process umask is applied to the 0777 mode.
bool MakeDirectory(const NativePath& path) { return !path.empty() && ::mkdir(path.c_str(), 0777) == 0; }

String CurrentDirectory() {
  // A current folder longer than the 4096-byte buffer makes getcwd fail and gives an empty string.
  char buffer[4096];
  return ::getcwd(buffer, sizeof(buffer)) != nullptr ? FromNative(buffer) : String();
}

// POSIX has no drive letters, so every drive-prefixed path fails the drive test in
// ForceDirectories.
bool DriveExists(wchar_t /*letter*/) { return false; }

// errno values are looked up through std::generic_category.
String SystemErrorText(int code) { return Utf8ToWide(std::generic_category().message(code)); }

// ---- Single changes of the all-or-nothing operations ------------------------

namespace {

// Returns 0 or an errno value; interrupted writes are retried, and a write of zero bytes is
// reported as ENOSPC so the loop cannot spin.
int WriteAll(int fd, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Makes a folder's entries (a created or renamed name in it) durable.
int SyncFolder(const NativePath& folder) {
  // An empty folder means the current one, which is what Parent gives for a bare name; O_DIRECTORY
  // makes opening a non-folder fail.
  const UniqueFd d(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!d) return errno;
  return ::fsync(d.Get()) == 0 ? 0 : errno;
}

}  // namespace

bool FinalPathOf(std::intptr_t handle, NativePath& out) {
  // Reads the descriptor's link under /proc/self/fd, so procfs must be mounted; a result that
  // fills the buffer may be cut short and is refused, and readlink adds no terminator, hence the
  // explicit length.
  const std::string link = "/proc/self/fd/" + std::to_string(handle);
  char buffer[4096];
  const ssize_t n = ::readlink(link.c_str(), buffer, sizeof(buffer));
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof(buffer)) return false;
  out.assign(buffer, static_cast<std::size_t>(n));
  return true;
}

int SourceFile::Open(const NativePath& path) {
  // path_ is kept even on failure for fault-injection messages, and any earlier file is closed
  // first, so a failed Open leaves none open.
  path_ = path;
  file_.Reset(-1);
  if (path.empty()) return ENOENT;
  // O_NOFOLLOW refuses a symbolic link at the name itself; O_NONBLOCK keeps a
  // named pipe from stopping the open, and the type check below refuses it.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  // O_NOFOLLOW makes open fail with ELOOP when the name is a link, which maps to kNotPlainFile.
  if (!fd) return errno == ELOOP ? kNotPlainFile : errno;
  struct stat st{};
  if (::fstat(fd.Get(), &st) != 0) return errno;
  // Folders, pipes, devices and sockets are refused by the file type.
  if (!S_ISREG(st.st_mode)) return kNotPlainFile;
  // Ownership of the descriptor moves to file_ only after every check has passed.
  file_.Reset(fd.Release());
  return 0;
}

bool SourceFile::RealPath(NativePath& out) const { return file_.Valid() && FinalPathOf(file_.Get(), out); }

int SourceFile::CopyToNewFile(const NativePath& target) {
  // The fault seam is asked before anything else, so an injected failure never touches target.
  if (const int fault = FaultInjection::Hit(FaultKind::Copy))
    return FaultInjection::Failed(fault, {FromNative(path_), FromNative(target)});
  if (!file_.Valid()) return EBADF;
  if (target.empty()) return ENOENT;
  const int in = static_cast<int>(file_.Get());
  CopyEnds ends;
  if (::fstat(in, &ends.source) != 0) return errno;
  // An earlier copy through sendfile or read moves the shared offset; rewinding makes each copy
  // start at byte 0.
  if (::lseek(in, 0, SEEK_SET) != 0) return errno;
  ends.mode = ends.source.st_mode & 07777;
  // O_EXCL refuses an existing target. The mode given here is reduced by the umask, while the
  // fchmod below is not, so the finished copy carries exactly the source's permission bits.
  ends.out.Reset(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ends.mode | S_IWUSR));
  if (!ends.out) return errno;
  // err keeps the first failure; later steps record theirs only when none came before.
  int err = CopyData(in, ends.out.Get(), ends.source.st_size) ? 0 : errno;
  if (::fchmod(ends.out.Get(), ends.mode) != 0 && err == 0) err = errno;
  if (!ends.out.Close() && err == 0) err = errno;
  // Any failure removes the partly written target.
  if (err != 0) ::unlink(target.c_str());
  return err;
}

int MoveEntry(const NativePath& from, const NativePath& to) {
  if (const int fault = FaultInjection::Hit(FaultKind::Move))
    return FaultInjection::Failed(fault, {FromNative(from), FromNative(to)});
  if (from.empty() || to.empty()) return ENOENT;
  // RENAME_NOREPLACE makes the existence test and the rename one step; EINVAL or ENOSYS from a
  // kernel or file system without it leads to the fallback.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the no-replace flag: test, then rename.
  struct stat st{};
  // lstat, so a dangling link at to still counts as existing.
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int DeleteOneFile(const NativePath& path) {
  if (const int fault = FaultInjection::Hit(FaultKind::Delete))
    return FaultInjection::Failed(fault, {FromNative(path)});
  if (path.empty()) return ENOENT;
  struct stat st{};
  // lstat keeps links, links to folders included, on the unlink path; the owner's write bit is not
  // consulted, so read-only files are deleted.
  if (::lstat(path.c_str(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int CreateOneFolder(const NativePath& path) {
  if (const int fault = FaultInjection::Hit(FaultKind::CreateFolder))
    return FaultInjection::Failed(fault, {FromNative(path)});
  if (path.empty()) return ENOENT;
  // mkdir reports EEXIST for an existing name and ENOENT for a missing parent.
  return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

int RemoveEmptyFolder(const NativePath& path) {
  if (const int fault = FaultInjection::Hit(FaultKind::RemoveFolder))
    return FaultInjection::Failed(fault, {FromNative(path)});
  if (path.empty()) return ENOENT;
  // rmdir refuses a folder that still has entries.
  return ::rmdir(path.c_str()) == 0 ? 0 : errno;
}

// True when close succeeded.
bool OwnFileTraits::Close(Handle h) noexcept { return ::close(static_cast<int>(h)) == 0; }

int AppendOnlyFile::Create(const NativePath& path) {
  // Any file opened earlier is closed first, and path_ is set before the fault check so its
  // message can name the file.
  Close();
  path_ = path;
  if (const int fault = FaultInjection::Hit(FaultKind::Write)) return FaultInjection::Failed(fault, {FromNative(path)});
  // O_EXCL makes Create fail on an existing file; O_APPEND puts every write at the current end.
  file_.Reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644));
  if (!file_) return errno;
  // Syncs the parent so the new name itself survives; a bare name has an empty Parent and syncs
  // the current folder.
  return SyncFolder(Parent(path));
}

int AppendOnlyFile::Append(const std::string& bytes) {
  if (const int fault = FaultInjection::Hit(FaultKind::Write)) return FaultInjection::Failed(fault, {FromNative(path_)});
  if (!file_) return EBADF;
  return WriteAll(static_cast<int>(file_.Get()), bytes.data(), bytes.size());
}

int AppendOnlyFile::Flush() {
  if (const int fault = FaultInjection::Hit(FaultKind::Write)) return FaultInjection::Failed(fault, {FromNative(path_)});
  if (!file_) return EBADF;
  // fdatasync flushes the data and what is needed to read it back, such as the size, not every
  // time stamp.
  return ::fdatasync(static_cast<int>(file_.Get())) == 0 ? 0 : errno;
}

int WriteNewFileDurably(const NativePath& path, const std::string& bytes) {
  if (const int fault = FaultInjection::Hit(FaultKind::Write)) return FaultInjection::Failed(fault, {FromNative(path)});
  UniqueFd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!out) return errno;
  int err = WriteAll(out.Get(), bytes.data(), bytes.size());
  // The data reaches the disk before close; any failure deletes the new file.
  if (err == 0 && ::fsync(out.Get()) != 0) err = errno;
  if (!out.Close() && err == 0) err = errno;
  if (err != 0) ::unlink(path.c_str());
  return err;
}

int ReadFileInPieces(const NativePath& path, const std::function<void(const char*, std::size_t)>& sink) {
  const UniqueFd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) return errno;
  // Pieces of up to 64 KiB on the stack go to sink one at a time; an interrupted read is retried.
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(in.Get(), buffer, sizeof(buffer));
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    sink(buffer, static_cast<std::size_t>(n));
  }
}

int ReadWholeFile(const NativePath& path, std::string& out) {
  // out is cleared first and filled as pieces arrive, so after a failing read it holds what came
  // before the error.
  out.clear();
  return ReadFileInPieces(path, [&](const char* piece, std::size_t size) { out.append(piece, size); });
}

int FlushVolume(const NativePath& path) {
  // path may be a file or a folder; syncfs flushes the whole file system that holds it.
  const UniqueFd d(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!d) return errno;
  return ::syncfs(d.Get()) == 0 ? 0 : errno;
}

}  // namespace FileSystemNative
