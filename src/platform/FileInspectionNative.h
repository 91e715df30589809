// The platform layer below FileInspection.h: the calls that differ between
// Windows and POSIX, on native paths (FileSystemNative.h). Nothing here raises.
#pragma once

#include <cstdint>

#include "FileInspection.h"
#include "FileSystemNative.h"

namespace FileInspectionNative {

using FileSystemNative::NativePath;

// The identity of the entry, links followed; false when it cannot be opened.
bool Identify(const NativePath& path, FileInspection::FileIdentity& out);
// The entry's location with every link resolved; false when it cannot be opened.
bool Resolve(const NativePath& path, NativePath& out);

// The length of the path's root, the part no parent lies above: "C:\" (3),
// "\\server\share\", "\\?\Volume{...}\", "/" (1); 0 for a relative path.
// "C:" alone names the drive's current folder, not its root, so a walk up a
// path must stop at the root rather than step from "C:\" to "C:".
std::size_t RootLength(const NativePath& path);

enum class Access { Read, Write, ListFolder };
// Opens the entry with the access (sharing everything, changing nothing) and
// closes it again.
FileInspection::OpenCheck TryOpen(const NativePath& path, Access access);

// Free bytes for the calling user on the volume of path.
bool FreeSpace(const NativePath& path, std::uint64_t& bytes, FileInspection::OpenCheck& failure);

}  // namespace FileInspectionNative
