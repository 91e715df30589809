// A fresh, uniquely named folder below the system's temp folder, removed with
// everything in it when the object goes out of scope.
#pragma once

#include <filesystem>
#include <string>

#include "Strings.h"

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder's path without a trailing separator.
  const String& Path() const { return path_; }
  // Path() + separator + relative (relative may use '\\' on any platform; on
  // POSIX it is turned into '/').
  String Sub(const String& relative) const;
  // Path() with the platform's separator appended.
  String WithSeparator() const;

 private:
  String path_;
};

// The platform's path separator: L'\\' on Windows, L'/' elsewhere.
wchar_t NativeSeparator();

// A path of ours as the standard library's: UTF-16 on Windows, UTF-8 bytes
// on POSIX (where the name is otherwise taken as is: no separator turned).
std::filesystem::path ToFsPath(const String& path);
String FromFsPath(const std::filesystem::path& path);
