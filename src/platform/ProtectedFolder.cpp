#include "ProtectedFolder.h"

ProtectedFolderSecurity ProtectedFolderSecurityFor(ProtectedReaders readers) {
  using namespace FolderAccess;
  // Every entry reaches the files and folders made inside, so a log file
  // created there gets the same protection without an access list of its own.
  constexpr std::uint8_t kInheritedByAll = kObjectInherit | kContainerInherit;
  ProtectedFolderSecurity security;
  security.owner = WellKnownSid::kAdministrators;
  security.daclProtected = true;
  security.entries = {
      {WellKnownSid::kAdministrators, true, kFullControl, kInheritedByAll},
      {WellKnownSid::kLocalSystem, true, kFullControl, kInheritedByAll},
      {readers == ProtectedReaders::Users ? WellKnownSid::kUsers : WellKnownSid::kEveryone, true, kReadAndExecute,
       kInheritedByAll},
  };
  return security;
}

bool IsTrustedAccount(const String& sid) {
  return sid == WellKnownSid::kAdministrators || sid == WellKnownSid::kLocalSystem ||
         sid == WellKnownSid::kCreatorOwner;
}

bool GrantsChangeToOthers(const std::vector<AccessEntry>& entries) {
  // Deny entries are not weighed against allow entries: a folder whose safety
  // rests on their order is not one to trust.
  for (const AccessEntry& e : entries)
    if (e.allow && (e.mask & FolderAccess::kChangingRights) != 0 && !IsTrustedAccount(e.sid)) return true;
  return false;
}

FolderTrust JudgeFolder(const FolderFacts& facts) {
  switch (facts.entry) {
    case FolderFacts::Entry::Missing: return FolderTrust::Missing;
    case FolderFacts::Entry::Link: return FolderTrust::Link;
    case FolderFacts::Entry::File: return FolderTrust::NotAFolder;
    case FolderFacts::Entry::Unreadable: return FolderTrust::Unknown;
    case FolderFacts::Entry::Folder: break;
  }
  if (!facts.securityKnown) return FolderTrust::Unknown;
  if (!facts.ownerTrusted) return FolderTrust::ForeignOwner;
  if (facts.othersMayChange) return FolderTrust::WritableByOthers;
  return FolderTrust::Trusted;
}
