// Windows side of the file inspection: file identities and final paths from
// an attribute-only handle (which no program's share mode can refuse), trial
// opens with full sharing, and GetDiskFreeSpaceExW.
#include <windows.h>


#include "FileInspectionNative.h"
#include "UniqueHandle.h"

namespace FileInspectionNative {

using FileInspection::OpenCheck;
using FileInspection::OpenFailure;

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A handle that reads attributes only; FILE_FLAG_BACKUP_SEMANTICS lets it
// open folders too. Links are followed.
FileHandle OpenForAttributes(const NativePath& path) {
  if (path.empty()) return FileHandle();
  return FileHandle(
      ::CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

OpenFailure FailureOf(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      return OpenFailure::Missing;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return OpenFailure::InUse;
    default:
      return OpenFailure::Other;
  }
}

OpenCheck Failed(OpenFailure failure, DWORD code) {
  return OpenCheck{failure, static_cast<int>(code), FileSystemNative::SystemErrorText(static_cast<int>(code))};
}

}  // namespace

bool Identify(const NativePath& path, FileInspection::FileIdentity& out) {
  const FileHandle h = OpenForAttributes(path);
  if (!h) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(h.Get(), &info)) return false;
  out.volume = info.dwVolumeSerialNumber;
  out.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

bool Resolve(const NativePath& path, NativePath& out) {
  const FileHandle h = OpenForAttributes(path);
  return h && FileSystemNative::FinalPathOf(reinterpret_cast<std::intptr_t>(h.Get()), out);
}

std::size_t RootLength(const NativePath& path) {
  const auto isSeparator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  // After the n-th separator that follows position start (or the end).
  const auto afterSeparators = [&](std::size_t start, int n) {
    std::size_t i = start;
    for (; i < path.size() && n > 0; ++i)
      if (isSeparator(path[i])) --n;
    return i;
  };
  const bool letter = path.size() >= 2 && path[1] == L':';
  if (letter) return path.size() >= 3 && isSeparator(path[2]) ? 3 : 2;
  if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
    // "\\?\C:\", "\\?\Volume{...}\" or "\\server\share\".
    if (path.size() >= 4 && (path[2] == L'?' || path[2] == L'.') && isSeparator(path[3])) {
      if (path.size() >= 6 && path[5] == L':') return path.size() >= 7 ? 7 : 6;
      return afterSeparators(4, 1);
    }
    return afterSeparators(2, 2);
  }
  return !path.empty() && isSeparator(path[0]) ? 1 : 0;
}

OpenCheck TryOpen(const NativePath& path, Access access) {
  if (path.empty()) return Failed(OpenFailure::Missing, ERROR_PATH_NOT_FOUND);
  DWORD desired = GENERIC_READ;
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  if (access == Access::Write) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD err = ::GetLastError();
      return Failed(FailureOf(err), err);
    }
    // Wine lets a process write a read-only file (and root under Wine ignores
    // the permission it maps to): refuse it as Windows does.
    if ((attributes & FILE_ATTRIBUTE_READONLY) && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
      return Failed(OpenFailure::ReadOnly, ERROR_ACCESS_DENIED);
    desired = GENERIC_WRITE | DELETE;
  } else if (access == Access::ListFolder) {
    desired = FILE_LIST_DIRECTORY;
    flags = FILE_FLAG_BACKUP_SEMANTICS;
  }
  const FileHandle h(::CreateFileW(path.c_str(), desired, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr));
  if (!h) {
    const DWORD err = ::GetLastError();
    return Failed(FailureOf(err), err);
  }
  return OpenCheck{};
}

bool FreeSpace(const NativePath& path, std::uint64_t& bytes, OpenCheck& failure) {
  std::wstring folder = path;
  // A share root must end in a separator; any folder may.
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  ULARGE_INTEGER available{};
  if (folder.empty() || !::GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) {
    const DWORD err = folder.empty() ? ERROR_PATH_NOT_FOUND : ::GetLastError();
    failure = Failed(FailureOf(err), err);
    return false;
  }
  bytes = available.QuadPart;
  return true;
}

}  // namespace FileInspectionNative
