/*
 * Implements the engine test helpers declared in the header: file helpers that take Windows-form
 * paths and convert them with ToNative, a sorted tree listing, link creation and removal, wrappers
 * that capture an operation's exception, a recording host, the IDE and pack layout builders, and a
 * capture of the whole state. On Windows, links are tried in turn: a junction, then a symbolic
 * link, then a Unix ln started through Wine. Each attempt is judged by looking at the entry
 * afterwards, not by the call's result. CaptureState combines TreeListing, ReadTextFile and
 * IsReadOnly over both layout roots with a registry snapshot, so two captures compare with == and
 * print through PrintTo.
 */
#include "EngineFixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <gtest/gtest.h>

#include "FileSystemNative.h"
#include "OperationErrors.h"
#include "RegistrySnapshot.h"

#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>
#else
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;
using FileSystemNative::ToNative;

void WriteTextFile(const String& path, const std::string& text) {
  const fs::path p = ToNative(path);
  std::error_code ec;
  // Errors from create_directories land in ec and are not checked here. If the parent is still
  // absent, the stream below simply does not open.
  fs::create_directories(p.parent_path(), ec);
  // trunc replaces any earlier contents, and binary mode writes the text byte for byte with no
  // line-ending translation.
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string ReadTextFile(const String& path) {
  std::ifstream in(fs::path(ToNative(path)), std::ios::binary);
  // The marker keeps an unreadable file visible as a line in captured state, so comparisons show
  // it instead of stopping.
  if (!in) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool PathExists(const String& path) {
  // EntryKind describes the entry itself, so a link that leads nowhere still counts as present.
  return FileSystemNative::EntryKind(ToNative(path)) != FileSystemNative::Kind::Missing;
}

void MakeDirs(const String& path) {
  std::error_code ec;
  fs::create_directories(fs::path(ToNative(path)), ec);
}

// On Windows only the read-only attribute bit changes and the other attributes are kept. On POSIX,
// setting read-only clears the write bits of owner, group and others, while clearing it restores
// only the owner's bit: 0644 becomes 0444 and then 0644 again, but 0664 also ends at 0644.
void SetReadOnly(const String& path, bool readOnly) {
#ifdef _WIN32
  const DWORD a = ::GetFileAttributesW(path.c_str());
  const DWORD readOnlyBit = FILE_ATTRIBUTE_READONLY;
  ::SetFileAttributesW(path.c_str(), readOnly ? (a | readOnlyBit) : (a & ~readOnlyBit));
#else
  struct stat st{};
  const auto p = ToNative(path);
  if (::stat(p.c_str(), &st) == 0)
    ::chmod(p.c_str(),
            readOnly ? (st.st_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (st.st_mode | S_IWUSR));
#endif
}

bool IsReadOnly(const String& path) {
#ifdef _WIN32
  const DWORD a = ::GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY);
#else
  struct stat st{};
  // Only the owner's write bit is tested, which is the one bit SetReadOnly(path, false) gives
  // back.
  return ::stat(ToNative(path).c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
#endif
}

namespace {

// Recursive helper. A folder's name gets a trailing backslash, both in the output and as the
// prefix for its children. Links are marked with "@" and never entered, so a link loop cannot
// recurse forever. Entries arrive in ListEntries' order; TreeListing sorts them afterwards.
void Walk(const FileSystemNative::NativePath& dir, const String& prefix, std::vector<String>& out) {
  std::vector<FileSystemNative::Entry> entries;
  FileSystemNative::ListEntries(dir, entries);
  for (const auto& e : entries) {
    const String name = prefix + FileSystemNative::FromNative(e.name);
    if (e.kind == FileSystemNative::Kind::Directory) {
      out.push_back(name + L"\\");
      Walk(FileSystemNative::Join(dir, e.name), name + L"\\", out);
    } else if (e.kind == FileSystemNative::Kind::Link) {
      out.push_back(name + L"@");
    } else {
      out.push_back(name);
    }
  }
}

}  // namespace

std::vector<String> TreeListing(const String& root) {
  std::vector<String> out;
  Walk(ToNative(root), L"", out);
  // Sorting by wide code units makes the result independent of listing order; a folder precedes
  // its contents, e.g. "img\\" before "img\\logo.png".
  std::sort(out.begin(), out.end());
  return out;
}

#ifdef _WIN32
namespace {

// Laid out like the mount-point form of a reparse data buffer. An 8-byte header (tag, data length,
// reserved) is followed by four 16-bit byte offsets and lengths into PathBuffer. PathBuffer holds
// the substitute name, then the print name, each ending in a null.
struct MountPointBuffer {
  DWORD ReparseTag;
  WORD ReparseDataLength;
  WORD Reserved;
  WORD SubstituteNameOffset;
  WORD SubstituteNameLength;
  WORD PrintNameOffset;
  WORD PrintNameLength;
  WCHAR PathBuffer[1];
};

// Creates an empty folder and opens it with backup semantics, which a folder handle needs, plus
// open-reparse-point. It then sets the mount point on that handle.
bool MakeJunction(const std::wstring& link, const std::wstring& target) {
  if (!::CreateDirectoryW(link.c_str(), nullptr)) return false;
  HANDLE h = ::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  bool ok = false;
  if (h != INVALID_HANDLE_VALUE) {
    const std::wstring substitute = L"\\??\\" + target;
    // Sized for the header plus both names and two terminators. Zero filling supplies the
    // terminators and a SubstituteNameOffset of 0. For target "C:\x" the substitute has 8
    // characters and the print name 4, so the names take (8+4+2)*2 = 28 bytes.
    std::vector<char> buffer(sizeof(MountPointBuffer) + (substitute.size() + target.size() + 2) * sizeof(WCHAR), 0);
    auto* r = reinterpret_cast<MountPointBuffer*>(buffer.data());
    r->ReparseTag = IO_REPARSE_TAG_MOUNT_POINT;
    r->SubstituteNameLength = static_cast<WORD>(substitute.size() * sizeof(WCHAR));
    // The print name starts after the substitute and its null: (8+1)*2 = 18 bytes for the example.
    r->PrintNameOffset = static_cast<WORD>((substitute.size() + 1) * sizeof(WCHAR));
    r->PrintNameLength = static_cast<WORD>(target.size() * sizeof(WCHAR));
    std::copy(substitute.begin(), substitute.end(), r->PathBuffer);
    std::copy(target.begin(), target.end(), r->PathBuffer + substitute.size() + 1);
    // The 8 counts the four offset and length fields, so the example gives 8 + 28 = 36.
    r->ReparseDataLength = static_cast<WORD>(8 + (substitute.size() + target.size() + 2) * sizeof(WCHAR));
    DWORD got = 0;
    // The input size adds back the 8-byte header, giving 44 bytes for the example.
    ok = ::DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, r, r->ReparseDataLength + 8, nullptr, 0, &got, nullptr) != 0;
    ::CloseHandle(h);
  }
  // Removing the empty folder on failure leaves the name free for the fallbacks in MakeFolderLink.
  if (!ok) ::RemoveDirectoryW(link.c_str());
  return ok;
}

bool IsReparsePoint(const std::wstring& path) {
  const DWORD a = ::GetFileAttributesW(path.c_str());
  // True for any reparse point, junction or symbolic link alike; false when the entry is missing.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Under Wine a Unix symbolic link shows as a directory reparse point, and
// Wine starts Unix programs through CreateProcessW; so the link is made with
// /bin/ln on the Unix names of both paths.
using UnixNameFunction = char*(__cdecl*)(const wchar_t*);

UnixNameFunction WineUnixName() {
  const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  // The export is looked up in kernel32; where it is absent, this gives null and every Wine
  // fallback returns false at once.
  return kernel ? reinterpret_cast<UnixNameFunction>(
                      reinterpret_cast<void*>(::GetProcAddress(kernel, "wine_get_unix_file_name")))
                : nullptr;
}

// Runs a Unix command under Wine on the Unix names of the given paths, then
// waits until done() holds (the Unix process is not waitable from here).
bool RunUnixCommand(const std::wstring& program, const std::vector<std::wstring>& paths,
                    bool (*done)(const std::wstring&), const std::wstring& watched) {
  // Each path is turned into its Unix name and quoted. The buffer that comes back is released with
  // HeapFree on the process heap.
  const auto unixName = WineUnixName();
  if (unixName == nullptr) return false;
  std::wstring command = program;
  for (const auto& p : paths) {
    char* u = unixName(p.c_str());
    if (u == nullptr) return false;
    command += L" \"" + Utf8ToWide(u) + L"\"";
    ::HeapFree(::GetProcessHeap(), 0, u);
  }
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into the command line, so it gets the string's own mutable buffer.
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  // Polls up to 150 times, 20 ms apart (about three seconds), then answers with one final check.
  for (int i = 0; i < 150 && !done(watched); ++i) ::Sleep(20);
  return done(watched);
}

bool MakeUnixLinkUnderWine(const std::wstring& link, const std::wstring& target) {
  // Arguments follow ln -s: target first, link second. Success means the link now shows as a
  // reparse point.
  return RunUnixCommand(L"Z:\\bin\\ln -s", {target, link}, IsReparsePoint, link);
}

// Wine shows a Unix link to a file as that file (and one to nothing as
// nothing), never as a reparse point; the folder listing still names it.
bool IsListed(const std::wstring& path) {
  WIN32_FIND_DATAW data{};
  // FindFirstFileW reads the folder entry itself, so it finds a link whatever it leads to, even
  // nothing.
  const HANDLE found = ::FindFirstFileW(path.c_str(), &data);
  if (found == INVALID_HANDLE_VALUE) return false;
  ::FindClose(found);
  return true;
}

}  // namespace
#endif

bool MakeFolderLink(const String& link, const String& target) {
#ifdef _WIN32
  // A junction counts only if the entry really is a reparse point afterwards.
  if (MakeJunction(link, target) && IsReparsePoint(link)) return true;
  // Wine 8 answers CreateSymbolicLinkW with success but makes nothing, so the
  // result is checked by looking at the entry.
  ::CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY);
  if (IsReparsePoint(link)) return true;
  return MakeUnixLinkUnderWine(link, target);
#else
  std::error_code ec;
  // create_directory_symlink takes the target first. Errors come back through ec, so the result is
  // false rather than an exception.
  fs::create_directory_symlink(fs::path(ToNative(target)), fs::path(ToNative(link)), ec);
  return !ec;
#endif
}

bool MakeFileLink(const String& link, const String& target) {
#ifdef _WIN32
  ::CreateSymbolicLinkW(link.c_str(), target.c_str(), 0);
  if (IsReparsePoint(link)) return true;
  // Because Wine shows this kind of link as its target, completion is checked with IsListed
  // instead of IsReparsePoint.
  return RunUnixCommand(L"Z:\\bin\\ln -s", {target, link}, IsListed, link);
#else
  std::error_code ec;
  fs::create_symlink(fs::path(ToNative(target)), fs::path(ToNative(link)), ec);
  return !ec;
#endif
}

bool RunningUnderWine() {
#ifdef _WIN32
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  // Looks for an ntdll export that only Wine provides; the POSIX build is never under Wine.
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

void RemoveLinkForCleanup(const String& link) {
#ifdef _WIN32
  // An entry that is not listed needs no removal, and no rm process is started for it.
  if (!IsListed(link)) return;
  // Wine's DeleteFileW on a Unix link to a file deletes the file it leads to
  // and keeps the link (measured with Wine 8), so under Wine only rm is used.
  if (!RunningUnderWine() && (::RemoveDirectoryW(link.c_str()) || ::DeleteFileW(link.c_str()))) return;
  // The captureless lambda converts to the function pointer RunUnixCommand expects; the wait ends
  // once the entry is no longer listed.
  RunUnixCommand(L"Z:\\bin\\rm -f", {link}, [](const std::wstring& p) { return !IsListed(p); }, link);
#else
  std::error_code ec;
  // remove on a link deletes the link, not what it leads to; errors are ignored.
  fs::remove(fs::path(ToNative(link)), ec);
#endif
}

// Only EOperationFailed is caught; any other exception reaches the test. When nothing throws, a
// non-fatal failure is recorded and a default OperationFailure (empty message, undone false) is
// returned.
OperationFailure FailureOf(const std::function<void()>& operation) {
  OperationFailure failure;
  try {
    operation();
    ADD_FAILURE() << "the operation did not fail";
  } catch (const EOperationFailed& e) {
    failure.message = e.Message();
    failure.undone = e.Undone();
  }
  return failure;
}

// Same pattern for EOperationRefused; when the operation completes, an empty String is returned
// after the recorded failure.
String RefusalOf(const std::function<void()>& operation) {
  try {
    operation();
    ADD_FAILURE() << "the operation did not refuse";
  } catch (const EOperationRefused& e) {
    return e.Message();
  }
  return String();
}

// Events are kept as text in call order, e.g. SetProgressPosition(40) appends "pos 40".
void RecordingHost::SetProgressPosition(int position) { events.push_back("pos " + std::to_string(position)); }

void RecordingHost::ProcessMessages() { events.push_back("process"); }

std::vector<std::string> RecordingHost::Positions() const {
  std::vector<std::string> out;
  // rfind from position 0 only matches at the start, so this is a prefix test for "pos".
  for (const auto& e : events)
    if (e.rfind("pos", 0) == 0) out.push_back(e);
  return out;
}

EngineLayout::EngineLayout() {
  // Both roots end in a backslash, so callers append relative names such as L"bin\\x" directly.
  tool = temp.Path() + L"\\tool\\";
  ide = temp.Path() + L"\\ide\\";
  MakeDirs(tool);
  MakeDirs(ide);
}

void EngineLayout::MakeIde() {
  // The IDE and the pack share bdshome.css and yapp.css with different text; site.css exists only
  // here and extra.css only in the pack.
  WriteTextFile(ide + L"bin\\bds.exe", "bds");
  WriteTextFile(ide + L"bin\\other.dll", "dll");
  WriteTextFile(ide + L"ObjRepos\\en\\Repository.xml", "repo-en");
  WriteTextFile(ide + L"ObjRepos\\en\\Delphi\\Form.pas", "form-en");
  WriteTextFile(ide + L"Welcomepage\\css\\bdshome.css", "bdshome-en");
  WriteTextFile(ide + L"Welcomepage\\css\\yapp.css", "yapp-en");
  WriteTextFile(ide + L"Welcomepage\\css\\site.css", "site-en");
}

void EngineLayout::MakePack(const std::vector<String>& binFiles) { MakePackAt(tool, binFiles); }

void MakePackAt(const String& tool, const std::vector<String>& binFiles) {
  // Each bin file holds "pack:" plus its name, e.g. "a.chs" holds "pack:a.chs", so a copied file
  // shows where it came from.
  for (const auto& name : binFiles) WriteTextFile(tool + L"bin\\" + name, "pack:" + WideToUtf8(name));
  WriteTextFile(tool + L"Welcomepage\\chs\\index.html", "index-chs");
  WriteTextFile(tool + L"Welcomepage\\chs\\img\\logo.png", "logo-chs");
  WriteTextFile(tool + L"Welcomepage\\xml\\chs\\news.xml", "news-chs");
  WriteTextFile(tool + L"Welcomepage\\xsl\\chs\\news.xsl", "xsl-chs");
  WriteTextFile(tool + L"Welcomepage\\css\\bdshome.css", "bdshome-chs");
  WriteTextFile(tool + L"Welcomepage\\css\\yapp.css", "yapp-chs");
  WriteTextFile(tool + L"Welcomepage\\css\\extra.css", "extra-chs");
}

WorldState CaptureState(const EngineLayout& l) {
  WorldState state;
  // The ide root is listed first, then tool; each line carries its side's prefix so equal relative
  // paths stay apart.
  for (const auto& [side, root] : {std::pair<std::string, String>{"ide:", l.ide}, {"tool:", l.tool}}) {
    for (const auto& entry : TreeListing(root)) {
      std::string line = side + WideToUtf8(entry);
      // Folders (ending in a backslash) and links (ending in "@") get no contents. Files get "="
      // and their bytes, plus " (read-only)" when flagged, e.g.
      // "tool:Welcomepage\css\yapp.css=yapp-chs".
      if (!entry.empty() && entry.back() != L'\\' && entry.back() != L'@') {
        line += "=" + ReadTextFile(root + entry);
        if (IsReadOnly(root + entry)) line += " (read-only)";
      }
      state.files.push_back(line);
    }
  }
  // Registry fields are appended after all file lines are collected.
  AppendSnapshotFields(TakeRegistrySnapshot(L"\\Software\\Embarcadero", true), state.registry);
  return state;
}

// Google Test finds this overload by name when it prints a WorldState in a failed comparison: file
// lines one per line, registry fields together on one line.
void PrintTo(const WorldState& state, std::ostream* os) {
  *os << "\n";
  for (const auto& line : state.files) *os << "  " << line << "\n";
  *os << " ";
  for (const auto& field : state.registry) *os << " " << WideToUtf8(field);
  *os << "\n";
}
