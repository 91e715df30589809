// POSIX side of the protected folders: mode 0755 when made, and an existing
// folder looked at with lstat, so a symbolic link is seen as one.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "FileSystemNative.h"
#include "ProtectedFolder.h"

namespace {

// The path without trailing separators: "link/" would name the link's target.
std::string WithoutTrailingDelimiter(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

bool CreateProtectedFolder(const String& path, ProtectedReaders /*readers*/, String& reason) {
  // Group and others read either way: POSIX has no separate users group here.
  if (::mkdir(WithoutTrailingDelimiter(FileSystemNative::ToNative(path)).c_str(), 0755) == 0) return true;
  reason = FileSystemNative::SystemErrorText(errno);
  return false;
}

FolderFacts InspectFolder(const String& path) {
  FolderFacts facts;
  struct stat st{};
  const std::string native = WithoutTrailingDelimiter(FileSystemNative::ToNative(path));
  if (native.empty() || ::lstat(native.c_str(), &st) != 0) {
    facts.entry = native.empty() || errno == ENOENT || errno == ENOTDIR ? FolderFacts::Entry::Missing
                                                                          : FolderFacts::Entry::Unreadable;
    return facts;
  }
  if (S_ISLNK(st.st_mode))
    facts.entry = FolderFacts::Entry::Link;
  else if (!S_ISDIR(st.st_mode))
    facts.entry = FolderFacts::Entry::File;
  else
    facts.entry = FolderFacts::Entry::Folder;
  facts.securityKnown = true;
  facts.ownerTrusted = st.st_uid == 0 || st.st_uid == ::geteuid();
  facts.othersMayChange = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  return facts;
}

FolderTrust CheckFolderTrust(const String& path) { return JudgeFolder(InspectFolder(path)); }
