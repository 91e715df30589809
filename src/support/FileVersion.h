// File versions: the fixed file version of an executable as text, read by
// the project's own PE version reader on every platform (no version.dll,
// which is not one of the DLLs the programs may import).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Strings.h"

class ApplicationEx {
 public:
  ApplicationEx() = delete;

  // The fixed file version of the file as "major.minor.release.build"
  // (decimal, no leading zeros; the product version is not used).
  // "" when the file is missing or unreadable, has no version resource or no
  // fixed file information, when its version block cannot be read, or when
  // the name is longer than kMaxVersionFileName characters. "-1" when an error
  // is raised while the block is allocated or decoded.
  static String GetFileVersion(const String& fileName);
};

// The file name is used through a 256-unit buffer with its terminating null,
// so it may have at most 255 characters.
constexpr std::size_t kMaxVersionFileName = 255;

// Reads the whole file named (up to its first null; on POSIX a backslash means
// "/") into image; false when it is missing, a folder, unreadable or larger
// than any program whose version is asked for. Per platform.
bool ReadExecutableImage(const String& fileName, std::vector<std::uint8_t>& image);

// "a.b.c.d" from dwFileVersionMS and dwFileVersionLS.
String VersionText(std::uint32_t fileVersionMS, std::uint32_t fileVersionLS);
