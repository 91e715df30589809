// Protected folders: the access list they are made with and the trust
// decision, as data on every platform; then real folders, made and checked,
// with what the system was given read back (Wine stores access lists but does
// not enforce them, so reading back is what can be shown there).
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "EngineFixture.h"
#include "FileSystemNative.h"
#include "ProtectedFolder.h"

#ifdef _WIN32
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include "UniqueHandle.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

// Names in failure messages instead of numbers.
static void PrintTo(FolderTrust t, std::ostream* os) {
  static const char* const kNames[] = {"Trusted",      "Missing",          "NotAFolder", "Link",
                                       "ForeignOwner", "WritableByOthers", "Unknown"};
  *os << kNames[static_cast<int>(t)];
}

static void PrintTo(const AccessEntry& e, std::ostream* os) {
  *os << (e.allow ? "allow " : "deny ") << WideToUtf8(e.sid) << " mask 0x" << std::hex << e.mask << " flags 0x"
      << static_cast<unsigned>(e.flags) << std::dec;
}

namespace {

using namespace FolderAccess;
constexpr std::uint8_t kBoth = kObjectInherit | kContainerInherit;

}  // namespace

// ---------------------------------------------------------------- as data

TEST(ProtectedFolderSecurity, AdministratorsAndSystemFullTheReadersReadAndExecuteNothingInherited) {
  for (const auto& [readers, reader] : {std::pair{ProtectedReaders::Users, L"S-1-5-32-545"},
                                        std::pair{ProtectedReaders::Everyone, L"S-1-1-0"}}) {
    const ProtectedFolderSecurity s = ProtectedFolderSecurityFor(readers);
    EXPECT_EQ(s.owner, L"S-1-5-32-544");
    EXPECT_TRUE(s.daclProtected);
    const std::vector<AccessEntry> expected = {
        {L"S-1-5-32-544", true, 0x001F01FF, kBoth},
        {L"S-1-5-18", true, 0x001F01FF, kBoth},
        {reader, true, 0x001200A9, kBoth},
    };
    EXPECT_EQ(s.entries, expected) << WideToUtf8(reader);
    // What the folder is made with passes its own check.
    EXPECT_FALSE(GrantsChangeToOthers(s.entries));
  }
}

TEST(ProtectedFolderSecurity, ChangingRightsOfOtherAccountsAreFoundWhereverTheyApply) {
  constexpr std::uint32_t kWriteData = 0x2, kAppendData = 0x4, kDeleteChild = 0x40, kDelete = 0x10000,
                          kWriteDac = 0x40000, kWriteOwner = 0x80000, kGenericAll = 0x10000000,
                          kGenericWrite = 0x40000000, kWriteAttributes = 0x100;
  const String users = L"S-1-5-32-545", authenticated = L"S-1-5-11", someone = L"S-1-5-21-1-2-3-1001";
  struct Case {
    const char* what;
    std::vector<AccessEntry> entries;
    bool others;
  };
  const std::vector<Case> cases = {
      {"administrators and system only", {{L"S-1-5-32-544", true, kFullControl, kBoth}, {L"S-1-5-18", true, kGenericAll, 0}}, false},
      {"users read and execute", {{users, true, kReadAndExecute, kBoth}}, false},
      {"users add files (the default of ProgramData's subfolders)", {{users, true, kWriteData, kContainerInherit | kInherited}}, true},
      {"users add subfolders", {{users, true, kAppendData, 0}}, true},
      {"everyone write, only for what is made inside", {{L"S-1-1-0", true, kGenericWrite, kObjectInherit | kInheritOnly}}, true},
      {"authenticated users change the access list", {{authenticated, true, kWriteDac, kInherited}}, true},
      {"a user takes ownership", {{someone, true, kWriteOwner, 0}}, true},
      {"a user deletes", {{someone, true, kDelete, 0}}, true},
      {"a user deletes children", {{someone, true, kDeleteChild, 0}}, true},
      {"a user writes attributes", {{someone, true, kWriteAttributes, 0}}, true},
      {"a user full control", {{someone, true, kFullControl, kBoth}}, true},
      {"creator owner full, inherit only", {{L"S-1-3-0", true, kGenericAll, kBoth | kInheritOnly}}, false},
      {"a deny entry is no grant", {{users, false, kFullControl, kBoth}}, false},
      {"a deny entry does not excuse an allow", {{users, false, kWriteData, 0}, {users, true, kWriteData, 0}}, true},
      {"an entry of an unknown account", {{L"", true, kWriteData, 0}}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(GrantsChangeToOthers(c.entries), c.others) << c.what;
}

TEST(ProtectedFolderSecurity, TrustDecisionTable) {
  using E = FolderFacts::Entry;
  struct Case {
    FolderFacts facts;
    FolderTrust expected;
  };
  const std::vector<Case> cases = {
      {{E::Missing, false, false, false}, FolderTrust::Missing},
      {{E::Unreadable, false, false, false}, FolderTrust::Unknown},
      // A link is a link whatever its owner and rights.
      {{E::Link, true, true, false}, FolderTrust::Link},
      {{E::File, true, true, false}, FolderTrust::NotAFolder},
      {{E::Folder, false, false, false}, FolderTrust::Unknown},
      {{E::Folder, true, false, false}, FolderTrust::ForeignOwner},
      {{E::Folder, true, false, true}, FolderTrust::ForeignOwner},
      {{E::Folder, true, true, true}, FolderTrust::WritableByOthers},
      {{E::Folder, true, true, false}, FolderTrust::Trusted},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(JudgeFolder(cases[i].facts), cases[i].expected) << "case " << i;
}

// ---------------------------------------------------------------- real folders

namespace {

#ifdef _WIN32

String CurrentUserSid() {
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) return String();
  const NullableHandle token(raw);
  DWORD size = 0;
  ::GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
  std::vector<DWORD> buffer(size / sizeof(DWORD) + 1);
  if (!::GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) return String();
  LocalMemory<wchar_t> text;
  if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, text.Put())) return String();
  return text.Get();
}

// Makes a folder with the security descriptor of an SDDL text.
bool MakeFolderWithSecurity(const String& path, const String& sddl) {
  LocalMemory<void> descriptor;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, descriptor.Put(),
                                                              nullptr))
    return false;
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.Get(), FALSE};
  return ::CreateDirectoryW(path.c_str(), &attributes) != FALSE;
}

// What the system holds for an entry: owner, protection and access list.
struct ReadBack {
  bool ok = false;
  String owner;
  bool daclProtected = false;
  std::vector<AccessEntry> entries;
};

ReadBack ReadSecurity(const String& path) {
  ReadBack r;
  PSID owner = nullptr;
  PACL dacl = nullptr;
  LocalMemory<void> descriptor;
  if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &owner, nullptr, &dacl, nullptr, descriptor.Put()) != ERROR_SUCCESS)
    return r;
  LocalMemory<wchar_t> ownerText;
  if (owner && ::ConvertSidToStringSidW(owner, ownerText.Put())) r.owner = ownerText.Get();
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (::GetSecurityDescriptorControl(descriptor.Get(), &control, &revision)) r.daclProtected = control & SE_DACL_PROTECTED;
  for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
    void* raw = nullptr;
    if (!::GetAce(dacl, i, &raw)) continue;
    auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(raw);
    AccessEntry e;
    e.allow = ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE;
    e.flags = ace->Header.AceFlags;
    e.mask = ace->Mask;
    LocalMemory<wchar_t> sid;
    if (::ConvertSidToStringSidW(&ace->SidStart, sid.Put())) e.sid = sid.Get();
    r.entries.push_back(e);
  }
  r.ok = true;
  return r;
}

// Under Wine every entry belongs to the user, who gets an entry of full
// control: whether anybody besides that owner may change the entry.
bool OthersBesidesTheOwnerMayChange(const String& path) {
  const ReadBack r = ReadSecurity(path);
  std::vector<AccessEntry> others;
  for (const AccessEntry& e : r.entries)
    if (e.sid != r.owner) others.push_back(e);
  return !r.ok || GrantsChangeToOthers(others);
}

#endif

}  // namespace

TEST(ProtectedFolders, MadeProtectedAndTrustedNeverMadeTwice) {
  TempDir t;
  const String folder = t.Sub(L"Lumivar");
  String reason;
  ASSERT_TRUE(CreateProtectedFolder(folder, ProtectedReaders::Users, reason)) << WideToUtf8(reason);
#ifdef _WIN32
  if (RunningUnderWine()) {
    // Wine 8 keeps no security descriptors: it shows every entry as owned by
    // the user, with an access list made from the Unix mode. What it can
    // show: a folder, no changing rights for anybody but that owner.
    const FolderFacts facts = InspectFolder(folder);
    EXPECT_EQ(facts.entry, FolderFacts::Entry::Folder);
    EXPECT_TRUE(facts.securityKnown);
    EXPECT_FALSE(facts.ownerTrusted);
    EXPECT_FALSE(OthersBesidesTheOwnerMayChange(folder));
  } else
#endif
  {
    EXPECT_EQ(CheckFolderTrust(folder), FolderTrust::Trusted);
    EXPECT_EQ(CheckFolderTrust(folder + NativeSeparator()), FolderTrust::Trusted);
  }

  // An existing folder is refused with the system's reason and left as it is.
  WriteTextFile(folder + NativeSeparator() + L"kept.txt", "kept");
  EXPECT_FALSE(CreateProtectedFolder(folder, ProtectedReaders::Users, reason));
#ifdef _WIN32
  EXPECT_EQ(reason, FileSystemNative::SystemErrorText(ERROR_ALREADY_EXISTS));
#else
  EXPECT_EQ(reason, FileSystemNative::SystemErrorText(EEXIST));
#endif
  EXPECT_EQ(ReadTextFile(folder + NativeSeparator() + L"kept.txt"), "kept");

  // The parent must exist.
  reason.clear();
  EXPECT_FALSE(CreateProtectedFolder(t.Sub(L"no\\such"), ProtectedReaders::Users, reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_FALSE(PathExists(t.Sub(L"no")));
}

TEST(ProtectedFolders, MissingFileAndLinkAreNotTrusted) {
  TempDir t;
  const String real = t.Sub(L"real");
  String reason;
  ASSERT_TRUE(CreateProtectedFolder(real, ProtectedReaders::Users, reason)) << WideToUtf8(reason);
  WriteTextFile(t.Sub(L"file"), "x");
  const String link = t.Sub(L"link");
  ASSERT_TRUE(MakeFolderLink(link, real));

  EXPECT_EQ(CheckFolderTrust(t.Sub(L"missing")), FolderTrust::Missing);
  EXPECT_EQ(CheckFolderTrust(t.Sub(L"missing\\below")), FolderTrust::Missing);
  EXPECT_EQ(CheckFolderTrust(t.Sub(L"file")), FolderTrust::NotAFolder);
  // A link to a trusted folder is a link, however it is written.
  EXPECT_EQ(CheckFolderTrust(link), FolderTrust::Link);
  EXPECT_EQ(CheckFolderTrust(link + NativeSeparator()), FolderTrust::Link);
  // Made "again" through the link: refused, and nothing appears at the target.
  EXPECT_FALSE(CreateProtectedFolder(link, ProtectedReaders::Users, reason));
  EXPECT_TRUE(TreeListing(real).empty());
  RemoveLinkForCleanup(link);
}

#ifdef _WIN32

TEST(ProtectedFolders, TheSystemHoldsTheDescribedSecurityAndFilesInsideInheritIt) {
  TempDir t;
  for (const ProtectedReaders readers : {ProtectedReaders::Users, ProtectedReaders::Everyone}) {
    const bool everyone = readers == ProtectedReaders::Everyone;
    const String folder = t.Sub(everyone ? L"everyone" : L"users");
    String reason;
    ASSERT_TRUE(CreateProtectedFolder(folder, readers, reason)) << WideToUtf8(reason);
    const String file = folder + L"\\Lumivar.log";
    WriteTextFile(file, "line");
    const ProtectedFolderSecurity wanted = ProtectedFolderSecurityFor(readers);
    const ReadBack got = ReadSecurity(folder);
    const ReadBack inner = ReadSecurity(file);
    ASSERT_TRUE(got.ok);
    ASSERT_TRUE(inner.ok);
    if (RunningUnderWine()) {
      // Wine turns the access list into the Unix mode and shows that mode
      // back: the owner's and SYSTEM's full control, and read and execute for
      // everybody exactly when Everyone was given it (Users has no Unix
      // counterpart). Nobody else may change the folder or the file in it.
      const AccessEntry everyoneReads{WellKnownSid::kEveryone, true, kReadAndExecute, kBoth};
      EXPECT_EQ(std::count(got.entries.begin(), got.entries.end(), everyoneReads), everyone ? 1 : 0);
      EXPECT_FALSE(OthersBesidesTheOwnerMayChange(folder));
      EXPECT_FALSE(OthersBesidesTheOwnerMayChange(file));
      continue;
    }
    EXPECT_EQ(got.owner, wanted.owner);
    EXPECT_TRUE(got.daclProtected);
    EXPECT_EQ(got.entries, wanted.entries);
    // The file made inside inherits every entry for itself.
    std::vector<AccessEntry> inherited;
    for (AccessEntry e : wanted.entries) {
      e.flags = kInherited;
      inherited.push_back(e);
    }
    EXPECT_EQ(inner.entries, inherited);
  }
}

TEST(ProtectedFolders, AForeignOwnerOrOthersWriteRightsAreNotTrusted) {
  TempDir t;
  const String user = CurrentUserSid();
  ASSERT_FALSE(user.empty());
  const String full = L"(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";
  // Whether Wine's Unix mode keeps what the row is about (the umask takes the
  // write bits of others away when Wine makes the folder).
  enum class Wine { Shows, Loses };
  const std::vector<std::tuple<const wchar_t*, String, FolderTrust, Wine>> cases = {
      {L"protected", L"O:BAD:P" + full + L"(A;OICI;0x1200a9;;;BU)", FolderTrust::Trusted, Wine::Shows},
      {L"system-owned", L"O:SYD:P" + full, FolderTrust::Trusted, Wine::Shows},
      {L"user-owned", L"O:" + user + L"D:P" + full, FolderTrust::ForeignOwner, Wine::Shows},
      {L"users-add-files", L"O:BAD:P" + full + L"(A;CI;0x2;;;BU)", FolderTrust::WritableByOthers, Wine::Loses},
      {L"everyone-full", L"O:BAD:P" + full + L"(A;OICI;FA;;;WD)", FolderTrust::WritableByOthers, Wine::Loses},
      {L"everyone-write-inside", L"O:BAD:P" + full + L"(A;OIIO;GW;;;WD)", FolderTrust::WritableByOthers, Wine::Loses},
      {L"user-change-rights", L"O:BAD:P" + full + L"(A;;WD;;;" + user + L")", FolderTrust::WritableByOthers,
       Wine::Loses},
      {L"no-access-list", L"O:BAD:NO_ACCESS_CONTROL", FolderTrust::WritableByOthers, Wine::Loses},
  };
  for (const auto& [name, sddl, expected, wine] : cases) {
    const String folder = t.Sub(name);
    ASSERT_TRUE(MakeFolderWithSecurity(folder, sddl)) << WideToUtf8(name) << " " << ::GetLastError();
    if (!RunningUnderWine()) {
      EXPECT_EQ(CheckFolderTrust(folder), expected) << WideToUtf8(name);
    } else if (wine == Wine::Shows) {
      // Every entry reads as the user's there; the rights of others survive
      // as far as the Unix mode holds them.
      EXPECT_FALSE(InspectFolder(folder).ownerTrusted) << WideToUtf8(name);
      EXPECT_EQ(OthersBesidesTheOwnerMayChange(folder), expected == FolderTrust::WritableByOthers) << WideToUtf8(name);
    }
  }
}

#else

TEST(ProtectedFolders, MadeWithMode0755AndOthersWriteBitsOrAForeignOwnerAreNotTrusted) {
  TempDir t;
  const String folder = t.Sub(L"Lumivar");
  String reason;
  const mode_t old = ::umask(0);
  const bool made = CreateProtectedFolder(folder, ProtectedReaders::Users, reason);
  ::umask(old);
  ASSERT_TRUE(made) << WideToUtf8(reason);
  const std::string native = FileSystemNative::ToNative(folder);
  struct stat st{};
  ASSERT_EQ(::lstat(native.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);

  for (const auto& [mode, expected] : {std::pair{0755u, FolderTrust::Trusted}, std::pair{0700u, FolderTrust::Trusted},
                                       std::pair{0775u, FolderTrust::WritableByOthers},
                                       std::pair{0757u, FolderTrust::WritableByOthers}}) {
    ASSERT_EQ(::chmod(native.c_str(), mode), 0);
    EXPECT_EQ(CheckFolderTrust(folder), expected) << std::oct << mode;
  }
  ASSERT_EQ(::chmod(native.c_str(), 0755), 0);
  // Only root can give a folder away; elsewhere the decision table shows it.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(native.c_str(), 4242, 4242), 0);
    EXPECT_EQ(CheckFolderTrust(folder), FolderTrust::ForeignOwner);
  }
}

#endif
