// Windows side of the protected folders: the access list built from its
// description with the advapi32 security functions, and a folder's owner and
// access list read back through a handle that does not follow links.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <vector>

#include "FileSystemNative.h"
#include "ProtectedFolder.h"
#include "UniqueHandle.h"

static_assert(FolderAccess::kFullControl == FILE_ALL_ACCESS);
static_assert(FolderAccess::kReadAndExecute == (FILE_GENERIC_READ | FILE_GENERIC_EXECUTE));
static_assert(FolderAccess::kChangingRights == (FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                                                FILE_WRITE_ATTRIBUTES | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                                                WRITE_OWNER | GENERIC_ALL | GENERIC_WRITE));
static_assert(FolderAccess::kObjectInherit == OBJECT_INHERIT_ACE);
static_assert(FolderAccess::kContainerInherit == CONTAINER_INHERIT_ACE);
static_assert(FolderAccess::kInheritOnly == INHERIT_ONLY_ACE);
static_assert(FolderAccess::kInherited == INHERITED_ACE);

namespace {

using Sid = LocalMemory<void>;

Sid SidOf(const String& text) {
  Sid sid;
  if (!::ConvertStringSidToSidW(text.c_str(), sid.Put())) return Sid();
  return sid;
}

String TextOf(PSID sid) {
  LocalMemory<wchar_t> text;
  if (sid == nullptr || !::ConvertSidToStringSidW(sid, text.Put())) return String();
  return String(text.Get());
}

// The path without trailing delimiters (a drive's root keeps its own), so
// that the last component, not what it leads to, is the entry opened.
String WithoutTrailingDelimiter(String path) {
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return path;
}

bool Fail(String& reason) {
  reason = FileSystemNative::SystemErrorText(static_cast<int>(::GetLastError()));
  return false;
}

FolderFacts::Entry EntryOf(const FileHandle& folder, const String& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(folder.Get(), &info)) return FolderFacts::Entry::Unreadable;
  // The handle's attributes decide on Windows; Wine opens a Unix symbolic
  // link's target even so and shows the link only in the attributes by path.
  const DWORD byPath = ::GetFileAttributesW(path.c_str());
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
      (byPath != INVALID_FILE_ATTRIBUTES && (byPath & FILE_ATTRIBUTE_REPARSE_POINT)))
    return FolderFacts::Entry::Link;
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return FolderFacts::Entry::File;
  return FolderFacts::Entry::Folder;
}

// The entries of an access list as data. The allow entries of the object and
// callback kinds carry their account elsewhere and count as granting their
// rights to an unknown account; entries that neither allow nor deny are left
// out.
std::vector<AccessEntry> EntriesOf(PACL dacl) {
  std::vector<AccessEntry> entries;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* raw = nullptr;
    if (!::GetAce(dacl, i, &raw)) continue;
    auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(raw);  // every kind keeps its mask right after the header
    AccessEntry e;
    e.flags = ace->Header.AceFlags;
    e.mask = ace->Mask;
    switch (ace->Header.AceType) {
      case ACCESS_ALLOWED_ACE_TYPE:
        e.sid = TextOf(&ace->SidStart);
        break;
      case ACCESS_DENIED_ACE_TYPE:
        e.allow = false;
        e.sid = TextOf(&static_cast<ACCESS_DENIED_ACE*>(raw)->SidStart);
        break;
      case ACCESS_ALLOWED_COMPOUND_ACE_TYPE:
      case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
      case ACCESS_ALLOWED_CALLBACK_ACE_TYPE:
      case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
        break;
      default:
        continue;
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

}  // namespace

bool CreateProtectedFolder(const String& path, ProtectedReaders readers, String& reason) {
  const ProtectedFolderSecurity wanted = ProtectedFolderSecurityFor(readers);
  const Sid owner = SidOf(wanted.owner);
  if (!owner) return Fail(reason);
  std::vector<Sid> sids;
  DWORD aclSize = sizeof(ACL);
  for (const AccessEntry& e : wanted.entries) {
    sids.push_back(SidOf(e.sid));
    if (!sids.back()) return Fail(reason);
    aclSize += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + ::GetLengthSid(sids.back().Get());
  }
  // DWORD-aligned storage for the list.
  std::vector<DWORD> aclBuffer((aclSize + sizeof(DWORD) - 1) / sizeof(DWORD));
  auto* acl = reinterpret_cast<PACL>(aclBuffer.data());
  if (!::InitializeAcl(acl, aclSize, ACL_REVISION)) return Fail(reason);
  for (std::size_t i = 0; i < wanted.entries.size(); ++i) {
    const AccessEntry& e = wanted.entries[i];
    if (!::AddAccessAllowedAceEx(acl, ACL_REVISION, e.flags, e.mask, sids[i].Get())) return Fail(reason);
  }
  SECURITY_DESCRIPTOR descriptor{};
  if (!::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
      !::SetSecurityDescriptorOwner(&descriptor, owner.Get(), FALSE) ||
      !::SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) ||
      (wanted.daclProtected && !::SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED)))
    return Fail(reason);
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
  if (!::CreateDirectoryW(WithoutTrailingDelimiter(path).c_str(), &attributes)) return Fail(reason);
  return true;
}

FolderFacts InspectFolder(const String& path) {
  FolderFacts facts;
  const String entry = WithoutTrailingDelimiter(path);
  FileHandle folder(::CreateFileW(entry.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!folder) {
    const DWORD code = ::GetLastError();
    facts.entry = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? FolderFacts::Entry::Missing
                                                                                : FolderFacts::Entry::Unreadable;
    return facts;
  }
  facts.entry = EntryOf(folder, entry);
  if (facts.entry != FolderFacts::Entry::Folder) return facts;

  PSID owner = nullptr;
  PACL dacl = nullptr;
  LocalMemory<void> descriptor;
  if (::GetSecurityInfo(folder.Get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                        &owner, nullptr, &dacl, nullptr, descriptor.Put()) == ERROR_SUCCESS) {
    facts.securityKnown = true;
    const String ownerText = TextOf(owner);
    facts.ownerTrusted = ownerText == WellKnownSid::kAdministrators || ownerText == WellKnownSid::kLocalSystem;
    // No access list at all lets everybody do everything.
    facts.othersMayChange = dacl == nullptr || GrantsChangeToOthers(EntriesOf(dacl));
  }
  return facts;
}

FolderTrust CheckFolderTrust(const String& path) { return JudgeFolder(InspectFolder(path)); }
