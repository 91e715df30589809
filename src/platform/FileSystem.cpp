/*
 * Implements the wide-path file facility on top of FileSystemNative. Public calls that validate
 * run CheckPath first (empty path, forbidden characters, a colon anywhere but after a leading
 * drive letter, length against a limit), convert with ToNative and hand the work to the native
 * layer. DeleteDirectoryTree walks the tree with DeleteTreeBelow and ignores every failed removal.
 * DeleteTreeStrict walks it with DeleteBelowStrict and turns the first nonzero native code into
 * EInOutError through RaiseIfFailed. ListTree recurses depth-first with a depth cap, and wildcard
 * matching and folder comparison fold only ASCII letters.
 */
#include "FileSystem.h"

#include "FileSystemNative.h"

namespace FileSystem {

namespace {

namespace fsn = FileSystemNative;

constexpr const wchar_t* kPathNotFound = L"The specified path was not found";
constexpr const wchar_t* kDirectoryNameInvalid = L"The specified directory name is invalid";
constexpr const wchar_t* kDriveNotFound = L"The drive cannot be found";
constexpr const wchar_t* kPathTooLong = L"The specified path is too long";
constexpr const wchar_t* kInvalidChars = L"Invalid characters in path";
constexpr const wchar_t* kFormatNotSupported = L"The path format is not supported";

// Length limits: folder paths must stay below MAX_PATH, the path of a copied
// file below 248 characters.
constexpr std::size_t kMaxFolderPath = 260;
constexpr std::size_t kMaxFilePath = 248;

// Refuses control characters below 32 and the quote, angle brackets, pipe, star and question mark;
// both separators and the colon pass here, the colon being judged by its position in CheckPath.
bool IsInvalidPathChar(wchar_t c) {
  return c < 32 || c == L'"' || c == L'<' || c == L'>' || c == L'|' || c == L'*' || c == L'?';
}

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

// Both conditions are needed: "C:" qualifies, while "1:" or a one-character path does not.
bool HasDrivePrefix(const String& path) { return path.size() >= 2 && path[1] == L':' && IsAsciiLetter(path[0]); }

// Only A-Z are lowered, so letters outside ASCII match only in their exact case.
wchar_t FoldAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// The checks run in a fixed order and the first problem found wins: an empty path reports
// InvalidChars, "a?:b" reports InvalidChars rather than Format, and "C:\a:b" reports Format
// because its second colon sits at index 4. With limit set to String::npos the length test can
// never fire.
PathProblem CheckPath(const String& path, std::size_t limit) {
  if (path.empty()) return PathProblem::InvalidChars;
  for (wchar_t c : path)
    if (IsInvalidPathChar(c)) return PathProblem::InvalidChars;
  for (std::size_t i = 0; i < path.size(); ++i)
    if (path[i] == L':' && !(i == 1 && IsAsciiLetter(path[0]))) return PathProblem::Format;
  if (path.size() >= limit) return PathProblem::TooLong;
  return PathProblem::None;
}

// Turns each problem into its exception; None returns without raising.
void ValidatePath(const String& path, std::size_t limit) {
  switch (CheckPath(path, limit)) {
    case PathProblem::None:
      return;
    case PathProblem::InvalidChars:
      throw EArgumentException(kInvalidChars);
    case PathProblem::Format:
      throw ENotSupportedException(kFormatNotSupported);
    case PathProblem::TooLong:
      throw EPathTooLongException(kPathTooLong);
  }
}

// Creates path and its missing parents, one level at a time; failures are silent.
void MakeDirectories(const fsn::NativePath& path) {
  // Stops at an empty path or at a folder that already exists (links followed), which ends the
  // climb toward the root.
  if (path.empty() || fsn::IsDirectory(path)) return;
  const auto parent = fsn::Parent(path);
  // Recursion reaches the first existing ancestor and creates levels on the way back: for "/a/b/c"
  // with only "/a" present, the call for "/a/b" stops at "/a", makes "/a/b", then the outer call
  // makes "/a/b/c". The parent != path test ends recursion if Parent returns its input.
  if (!parent.empty() && parent != path) MakeDirectories(parent);
  // The result is ignored; when a level cannot be made, each deeper one fails too because its
  // parent is missing, and nothing reports it.
  fsn::MakeDirectory(path);
}

// Depth-first removal below folder, then folder itself. Links are removed as
// entries and never entered.
void DeleteTreeBelow(const fsn::NativePath& folder) {
  fsn::ClearReadOnly(folder);  // before its entries: POSIX needs the folder writable
  std::vector<fsn::Entry> entries;
  // The listing's result is ignored: an unlistable folder yields no entries, and only the removal
  // of the folder itself is tried.
  fsn::ListEntries(folder, entries);
  for (const auto& e : entries) {
    const auto child = fsn::Join(folder, e.name);
    switch (e.kind) {
      case fsn::Kind::Link:
        fsn::RemoveLinkEntry(child, e.linkToDirectory);
        break;
      case fsn::Kind::Directory:
        DeleteTreeBelow(child);
        break;
      case fsn::Kind::File:
        fsn::RemoveListedFile(child, e);
        break;
      case fsn::Kind::Missing:
        break;
    }
  }
  // Fails silently when any entry was left behind, and the folder then stays.
  fsn::RemoveDirectoryEntry(folder);
}

// Matching resumes after the most recent star, which takes one more name character each time the
// rest fails. Tracing "ab.txt" against "*.txt": the star first takes nothing, then "a" and "b"
// fail against "." and are absorbed by the star, after which ".txt" matches and p ends at the
// pattern's end.
bool MatchFrom(const String& name, std::size_t n, const String& pattern, std::size_t p) {
  // Iterative matching with one backtrack point for the last "*".
  std::size_t starP = String::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               (pattern[p] == L'?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
      ++p;
      ++n;
    } else if (starP != String::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

// An absolute, normalised, upper-cased form of a folder path for comparison.
String ComparableFolder(const String& path) {
  String p = path;
  for (auto& c : p)
    if (c == L'/') c = L'\\';
  String prefix;
  String rest;
  if (HasDrivePrefix(p)) {
    prefix = p.substr(0, 2);
    rest = p.substr(2);
    if (rest.empty() || rest[0] != L'\\') {
      // "C:name" is relative to the drive's current folder; take it from the root.
      rest = L"\\" + rest;
    }
  } else if (p.size() >= 2 && p[0] == L'\\' && p[1] == L'\\') {
    prefix = L"\\";
    rest = p.substr(1);
  } else if (!p.empty() && p[0] == L'\\') {
    // A rooted path without a drive takes the drive of the current folder, if it has one.
    String cwd = fsn::CurrentDirectory();
    for (auto& c : cwd)
      if (c == L'/') c = L'\\';
    prefix = HasDrivePrefix(cwd) ? cwd.substr(0, 2) : String();
    rest = p;
  } else {
    // A relative path is appended to the current folder; on POSIX that folder has no drive and
    // becomes a backslash-rooted rest, so "a" under "/home/x" compares as "\HOME\X\A".
    String cwd = fsn::CurrentDirectory();
    for (auto& c : cwd)
      if (c == L'/') c = L'\\';
    if (HasDrivePrefix(cwd)) {
      prefix = cwd.substr(0, 2);
      cwd = cwd.substr(2);
    }
    rest = cwd + L"\\" + p;
  }
  std::vector<String> parts;
  std::size_t start = 0;
  // The <= bound also visits the piece after a final separator; empty and "." pieces are dropped
  // and ".." removes the previous piece but never goes above the first, so "C:\a\..\.." gives
  // "C:\".
  while (start <= rest.size()) {
    std::size_t end = rest.find(L'\\', start);
    if (end == String::npos) end = rest.size();
    String part = rest.substr(start, end - start);
    // Windows drops trailing dots and blanks of a path component.
    while (!part.empty() && part != L"." && part != L".." && (part.back() == L'.' || part.back() == L' '))
      part.pop_back();
    // The trailing strip stops once a piece reads "." or "..", so "..." ends as ".." and climbs a
    // level, while "a. " ends as "a".
    if (part.empty() || part == L".") {
    } else if (part == L"..") {
      if (!parts.empty()) parts.pop_back();
    } else {
      parts.push_back(part);
    }
    start = end + 1;
  }
  String out = AsciiUpperCase(prefix);
  for (const auto& part : parts) out += L"\\" + AsciiUpperCase(part);
  // A result with no pieces gets a closing backslash: "C:" and "C:\a\.." both give "C:\", and a
  // bare root on POSIX gives "\".
  if (out.empty() || out == AsciiUpperCase(prefix)) out += L"\\";
  return out;
}

}  // namespace

// The existence tests pass String::npos as limit, so length never fails them, and any broken rule
// yields false instead of an exception.
bool DirectoryExists(const String& path) {
  if (CheckPath(path, String::npos) != PathProblem::None) return false;
  return fsn::IsDirectory(fsn::ToNative(path));
}

bool FileExists(const String& path) {
  if (CheckPath(path, String::npos) != PathProblem::None) return false;
  return fsn::IsFile(fsn::ToNative(path));
}

// Same pre-check as the existence tests; the refusal of read-only files and folders lies in
// RemoveFileEntry.
bool RemoveFile(const String& path) {
  if (CheckPath(path, String::npos) != PathProblem::None) return false;
  return fsn::RemoveFileEntry(fsn::ToNative(path));
}

void ForceDirectories(const String& path) {
  ValidatePath(path, kMaxFolderPath);
  // On POSIX DriveExists is always false, so any drive-prefixed path raises
  // EDriveNotFoundException here.
  if (HasDrivePrefix(path) && !fsn::DriveExists(path[0])) throw EDriveNotFoundException(kDriveNotFound);
  MakeDirectories(fsn::ToNative(path));
}

void DeleteDirectoryTree(const String& path) {
  ValidatePath(path, kMaxFolderPath);
  const auto native = fsn::ToNative(path);
  // EntryKind does not follow links while IsDirectory does; together they tell a missing name, a
  // file, a link to a file, a dangling link and a link to a folder apart.
  const auto kind = fsn::EntryKind(native);
  if (kind == fsn::Kind::Missing) throw EDirectoryNotFoundException(kPathNotFound);
  // A link to a file reaches the IsFile branch and raises EArgumentException; a dangling link
  // satisfies neither test.
  if (!fsn::IsDirectory(native)) {
    if (fsn::IsFile(native)) throw EArgumentException(kDirectoryNameInvalid);
    throw EDirectoryNotFoundException(kPathNotFound);  // a link to nothing
  }
  // Only the link is removed, so the folder it leads to keeps its contents.
  if (kind == fsn::Kind::Link) {
    fsn::RemoveLinkEntry(native, true);
    return;
  }
  DeleteTreeBelow(native);
}

std::vector<String> GetFiles(const String& folder, const String& pattern) {
  ValidatePath(folder, kMaxFolderPath);
  const auto native = fsn::ToNative(folder);
  std::vector<fsn::Entry> entries;
  if (!fsn::IsDirectory(native) || !fsn::ListEntries(native, entries))
    throw EDirectoryNotFoundException(kPathNotFound);
  std::vector<String> files;
  for (const auto& e : entries) {
    // Links to files count as plain files, and so do dangling links, since their linkToDirectory
    // is false.
    const bool plainFile = e.kind == fsn::Kind::File || (e.kind == fsn::Kind::Link && !e.linkToDirectory);
    if (!plainFile) continue;
    const String name = fsn::FromNative(e.name);
    // The result is built from folder as given, not from its native form, joined by a backslash.
    if (MatchesMask(name, pattern)) files.push_back(folder + L"\\" + name);
  }
  return files;
}

// Only backslash and colon separate here: "C:file" gives "file" and "a/b" is returned whole.
String ExtractFileName(const String& path) {
  const auto pos = path.find_last_of(L"\\:");
  return pos == String::npos ? path : path.substr(pos + 1);
}

// A dot counts only when it follows the last separator: "a.b\c" gives "" and "x.tar.gz" gives
// ".gz".
String ExtractFileExt(const String& path) {
  const auto pos = path.find_last_of(L".\\:");
  if (pos == String::npos || path[pos] != L'.') return String();
  return path.substr(pos);
}

String LowerCase(const String& s) { return AsciiLowerCase(s); }

PathProblem CheckPathRules(const String& path, PathUse use) { return CheckPath(path, PathLengthLimit(use)); }

std::size_t PathLengthLimit(PathUse use) { return use == PathUse::Folder ? kMaxFolderPath : kMaxFilePath; }

bool MatchesMask(const String& name, const String& pattern) { return MatchFrom(name, 0, pattern, 0); }

bool IsReservedName(const String& name) {
  if (name.empty()) return false;
  // A name ending in a dot or blank is reserved whatever it spells.
  if (name.back() == L'.' || name.back() == L' ') return true;
  // The device name is the part before the first dot, blanks before that dot
  // ignored ("nul .txt" names the device too).
  String stem = name.substr(0, name.find(L'.'));
  while (!stem.empty() && stem.back() == L' ') stem.pop_back();
  for (auto& c : stem) c = FoldAscii(c);
  if (stem == L"con" || stem == L"prn" || stem == L"aux" || stem == L"nul") return true;
  // Only the digits 1 to 9 may follow COM or LPT, so "com0" and "lpt10" are not reserved.
  return stem.size() == 4 && (stem.compare(0, 3, L"com") == 0 || stem.compare(0, 3, L"lpt") == 0) &&
         stem[3] >= L'1' && stem[3] <= L'9';
}

bool SameFolder(const String& a, const String& b) { return ComparableFolder(a) == ComparableFolder(b); }

namespace {

// Zero means success; any other code raises EInOutError carrying the system text and the code.
void RaiseIfFailed(int code) {
  if (code != 0) throw EInOutError(fsn::SystemErrorText(code), code);
}

// Depth starts at 0 for the listed folder and the check is depth > 64, so 65 levels of folders are
// listed before EPathTooLongException.
constexpr int kMaxTreeDepth = 64;

// Unlike DeleteTreeBelow, every failure raises, leaving whatever was not yet removed in place.
void DeleteBelowStrict(const fsn::NativePath& folder) {
  fsn::ClearReadOnly(folder);  // POSIX needs the folder writable to remove its entries
  std::vector<fsn::Entry> entries;
  if (!fsn::ListEntries(folder, entries)) throw EDirectoryNotFoundException(kPathNotFound);
  for (const auto& e : entries) {
    const auto child = fsn::Join(folder, e.name);
    if (e.kind == fsn::Kind::Directory) {
      DeleteBelowStrict(child);
    } else if (e.kind == fsn::Kind::Link && e.linkToDirectory) {
#ifdef _WIN32
      RaiseIfFailed(fsn::RemoveEmptyFolder(child));  // RemoveDirectoryW takes the reparse point itself
#else
      RaiseIfFailed(fsn::DeleteOneFile(child));  // unlink takes the link itself
#endif
    } else {
      // On POSIX DeleteOneFile unlinks without looking at the owner's write bit, so read-only
      // files go too.
      RaiseIfFailed(fsn::DeleteOneFile(child));
    }
  }
  RaiseIfFailed(fsn::RemoveEmptyFolder(folder));
}

// Entries are appended to out, each folder's own entry before its contents, and prefix carries the
// relative path joined with backslashes.
void ListBelow(const fsn::NativePath& folder, const String& prefix, bool followLinks, int depth, bool recursive,
               bool sizes, std::vector<TreeEntry>& out) {
  if (depth > kMaxTreeDepth) throw EPathTooLongException(kPathTooLong);
  std::vector<fsn::Entry> entries;
  const bool listed = sizes ? fsn::ListEntriesWithSizes(folder, entries) : fsn::ListEntries(folder, entries);
  if (!listed) throw EDirectoryNotFoundException(kPathNotFound);
  for (const auto& e : entries) {
    const String relative = prefix + fsn::FromNative(e.name);
    // With links followed, a dangling link is neither entered nor flagged and shows up like a
    // file; without it, a link to a folder gets folder and link set but is not entered.
    const bool enter = e.kind == fsn::Kind::Directory || (followLinks && e.kind == fsn::Kind::Link && e.linkToDirectory);
    const bool link = e.kind == fsn::Kind::Link && !followLinks;
    out.push_back(TreeEntry{relative, enter || (link && e.linkToDirectory), link, e.readOnly, e.size});
    if (enter && recursive)
      ListBelow(fsn::Join(folder, e.name), relative + L"\\", followLinks, depth + 1, true, sizes, out);
  }
}

}  // namespace

void MoveEntry(const String& from, const String& to) {
  RaiseIfFailed(fsn::MoveEntry(fsn::ToNative(from), fsn::ToNative(to)));
}

void DeleteOneFile(const String& path) { RaiseIfFailed(fsn::DeleteOneFile(fsn::ToNative(path))); }

void CreateOneFolder(const String& path) { RaiseIfFailed(fsn::CreateOneFolder(fsn::ToNative(path))); }

void RemoveEmptyFolder(const String& path) { RaiseIfFailed(fsn::RemoveEmptyFolder(fsn::ToNative(path))); }

void DeleteTreeStrict(const String& path) {
  const auto native = fsn::ToNative(path);
  // EntryKind does not follow links, so only a real folder goes on to DeleteBelowStrict.
  if (fsn::EntryKind(native) != fsn::Kind::Directory) {
    // A link, or a file, stands for itself.
    if (fsn::IsDirectory(native)) {
#ifdef _WIN32
      RaiseIfFailed(fsn::RemoveEmptyFolder(native));
      return;
#endif
    }
    RaiseIfFailed(fsn::DeleteOneFile(native));
    return;
  }
  DeleteBelowStrict(native);
}

std::vector<TreeEntry> ListTree(const String& folder, bool followLinks, bool recursive, bool sizes) {
  const auto native = fsn::ToNative(folder);
  // IsDirectory follows links, so a link to a folder can be listed; no path rules are checked
  // here.
  if (!fsn::IsDirectory(native)) throw EDirectoryNotFoundException(kPathNotFound);
  std::vector<TreeEntry> out;
  ListBelow(native, String(), followLinks, 0, recursive, sizes, out);
  return out;
}

}  // namespace FileSystem
