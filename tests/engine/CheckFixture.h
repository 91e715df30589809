// Helpers for the tests of the checks before an operation: real faults (a file
// held open without sharing by another process), links that are removed again
// with the test, and the same folder reached through another drive letter.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "ChildProcess.h"
#include "Strings.h"

// A file held open by a helper process that shares nothing with others, as a
// program that keeps its file locked. Windows only: POSIX has no share modes.
class HeldFile {
 public:
  explicit HeldFile(const String& path);
  // True once the helper holds the file (another open is refused).
  bool Held() const { return held_; }

 private:
  std::unique_ptr<ChildProcess> holder_;
  bool held_ = false;
};

// Links made for one test and removed when it ends (under Wine through the
// Unix rm, as the Windows API cannot remove them there).
class ScopedLinks {
 public:
  ScopedLinks() = default;
  ~ScopedLinks();
  ScopedLinks(const ScopedLinks&) = delete;
  ScopedLinks& operator=(const ScopedLinks&) = delete;
  bool Folder(const String& link, const String& target);
  bool File(const String& link, const String& target);

 private:
  std::vector<String> links_;
};

// The same folder through another drive letter: under Wine the Z: form of a
// path on C: (Z: maps the Unix root). Nothing elsewhere.
std::optional<String> ViaOtherDrive(const String& path);
