// Folders the elevated tool writes into for itself (its log folder, its state
// folder): made so that only administrators can change them, and checked
// before use, since anybody may have made an existing one first (as a link to
// somewhere else, or open to everybody's writes).
//
// The access list and the trust decision are plain data and functions here,
// the same on every platform, so they can be tested anywhere; the _win and
// _posix variants only turn them into the system's calls.
#pragma once

#include <cstdint>
#include <vector>

#include "Strings.h"

// What an existing folder is worth as a place the elevated tool writes to.
enum class FolderTrust { Trusted, Missing, NotAFolder, Link, ForeignOwner, WritableByOthers, Unknown };
// Who gets read access besides Administrators and SYSTEM (full control).
enum class ProtectedReaders { Users, Everyone };

// Creates the folder (its parent must exist) with a protected access list (no
// inherited entries): Administrators and SYSTEM full control, the readers read
// and execute, every entry inherited by the files and folders made inside;
// owned by Administrators. POSIX: mode 0755. Returns false with the system's
// reason when it cannot; an existing folder is not created again (false with
// the reason of ERROR_ALREADY_EXISTS / EEXIST) and is left alone.
bool CreateProtectedFolder(const String& path, ProtectedReaders readers, String& reason);

// Checks an existing folder without following a link to it: not a link or
// other reparse point (by the opened handle and by the path, since Wine shows
// a Unix symbolic link as a reparse point only by path), owned by Administrators or SYSTEM (POSIX: root or the
// calling user), and no right to write, append, delete, change the access
// list or the owner granted to anybody else (inherited entries included;
// POSIX: no group or other write permission).
FolderTrust CheckFolderTrust(const String& path);

// ---------------------------------------------------------------- as data

// Access masks and entry flags, with the values the Windows headers give them
// (the Windows variant checks that they agree).
namespace FolderAccess {
constexpr std::uint32_t kFullControl = 0x001F01FF;  // FILE_ALL_ACCESS
constexpr std::uint32_t kReadAndExecute = 0x001200A9;  // FILE_GENERIC_READ | FILE_GENERIC_EXECUTE
// The rights that change a folder or what is in it: FILE_WRITE_DATA (add
// file), FILE_APPEND_DATA (add subfolder), FILE_WRITE_EA,
// FILE_WRITE_ATTRIBUTES, FILE_DELETE_CHILD, DELETE, WRITE_DAC, WRITE_OWNER,
// GENERIC_ALL and GENERIC_WRITE.
constexpr std::uint32_t kChangingRights = 0x00000002 | 0x00000004 | 0x00000010 | 0x00000100 | 0x00000040 |
                                          0x00010000 | 0x00040000 | 0x00080000 | 0x10000000 | 0x40000000;
constexpr std::uint8_t kObjectInherit = 0x01;     // OBJECT_INHERIT_ACE
constexpr std::uint8_t kContainerInherit = 0x02;  // CONTAINER_INHERIT_ACE
constexpr std::uint8_t kInheritOnly = 0x08;       // INHERIT_ONLY_ACE
constexpr std::uint8_t kInherited = 0x10;         // INHERITED_ACE
}  // namespace FolderAccess

// The well-known accounts, as string SIDs.
namespace WellKnownSid {
inline constexpr const wchar_t* kAdministrators = L"S-1-5-32-544";
inline constexpr const wchar_t* kLocalSystem = L"S-1-5-18";
inline constexpr const wchar_t* kUsers = L"S-1-5-32-545";
inline constexpr const wchar_t* kEveryone = L"S-1-1-0";
inline constexpr const wchar_t* kCreatorOwner = L"S-1-3-0";
}  // namespace WellKnownSid

// One entry of an access list.
struct AccessEntry {
  String sid;          // "S-1-5-32-544"
  bool allow = true;   // false: a deny entry
  std::uint32_t mask = 0;
  std::uint8_t flags = 0;  // FolderAccess::k*Inherit*, kInherited
  bool operator==(const AccessEntry&) const = default;
};

// The security a protected folder is made with.
struct ProtectedFolderSecurity {
  String owner;
  bool daclProtected = true;  // no entries inherited from the parent
  std::vector<AccessEntry> entries;
};
ProtectedFolderSecurity ProtectedFolderSecurityFor(ProtectedReaders readers);

// True for the accounts that may hold changing rights on a trusted folder:
// Administrators, SYSTEM, and CREATOR OWNER (it only stands for whoever makes
// an entry inside, which needs rights granted elsewhere).
bool IsTrustedAccount(const String& sid);
// True when an allow entry grants a changing right to an account that is not
// trusted, whether it applies to the folder itself or only to what is made in
// it, and whether the folder inherited it or holds it itself.
bool GrantsChangeToOthers(const std::vector<AccessEntry>& entries);

// What the system told about a folder, looked at without following a link.
struct FolderFacts {
  enum class Entry { Missing, Folder, File, Link, Unreadable } entry = Entry::Missing;
  bool securityKnown = false;  // the owner and access could be read
  bool ownerTrusted = false;
  bool othersMayChange = false;
};
FolderTrust JudgeFolder(const FolderFacts& facts);
// The facts of the entry at path, as CheckFolderTrust weighs them.
FolderFacts InspectFolder(const String& path);
