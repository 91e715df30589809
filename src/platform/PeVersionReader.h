// Reads the fixed file version of a Windows executable image (PE32 or PE32+)
// from its version resource, without Windows: the portable stand-in for the
// system's version API. The reader only ever looks inside the bytes it is
// given: every offset, count and size read from the image is checked against
// the buffer before use, and the resource walk has a fixed depth, so a
// truncated or hostile file yields an outcome, never a read outside the
// buffer or an endless loop.
#pragma once

#include <cstddef>
#include <cstdint>

enum class PeVersionOutcome {
  Malformed,          // not a PE image, or a structure on the way is cut or out of range
  NoVersionResource,  // a sound image without a version resource (type 16, name 1)
  NoFixedInfo,        // a version block whose root carries no fixed file information
  Found,              // fileVersionMS / fileVersionLS are set
};

struct PeVersionInfo {
  PeVersionOutcome outcome = PeVersionOutcome::Malformed;
  // dwFileVersionMS (major << 16 | minor) and dwFileVersionLS (release << 16 | build).
  std::uint32_t fileVersionMS = 0;
  std::uint32_t fileVersionLS = 0;
};

// Where the version resource's data lies in the image (outcome Found only).
struct PeVersionBlock {
  PeVersionOutcome outcome = PeVersionOutcome::Malformed;
  std::size_t offset = 0;
  std::size_t size = 0;
};

// Size of the fixed file information record (VS_FIXEDFILEINFO).
constexpr std::size_t kFixedFileInfoSize = 52;

// Finds the data of the version resource (type 16, name 1, first language).
PeVersionBlock FindPeVersionBlock(const std::uint8_t* image, std::size_t size);

// Reads the fixed file information at the root of a version block
// (VS_VERSIONINFO): header, null-terminated key, padding to 4 bytes, then the
// value. NoFixedInfo when the value is shorter than the record or does not
// fit in the block.
PeVersionInfo ReadVersionBlock(const std::uint8_t* block, std::size_t size);

// Both steps: the fixed file version of the image.
PeVersionInfo ReadPeFileVersion(const std::uint8_t* image, std::size_t size);
