// File versions: the fixed file version of an executable as text.
#pragma once

#include <cstddef>
#include <cstdint>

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

// The file name is passed to the system through a 256-unit buffer with its
// terminating null, so it may have at most 255 characters.
constexpr std::size_t kMaxVersionFileName = 255;

// "a.b.c.d" from dwFileVersionMS and dwFileVersionLS.
String VersionText(std::uint32_t fileVersionMS, std::uint32_t fileVersionLS);
