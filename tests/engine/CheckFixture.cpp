#include "CheckFixture.h"

#include <chrono>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

#include "EngineFixture.h"
#include "FileInspection.h"

HeldFile::HeldFile(const String& path) {
#ifdef _WIN32
  holder_ = std::make_unique<ChildProcess>(Utf8ToWide(LUMIVAR_SLEEPER), L"--hold \"" + path + L"\"");
  // The helper needs a moment to start (seconds on a busy machine under
  // Wine); the file counts as held once an open with full sharing is refused
  // for sharing. A helper that ended could not open the file.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    held_ = FileInspection::CheckReadable(path).failure == FileInspection::OpenFailure::InUse;
    if (held_ || holder_->WaitForExit(0)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
#else
  (void)path;
#endif
}

ScopedLinks::~ScopedLinks() {
  for (auto it = links_.rbegin(); it != links_.rend(); ++it) RemoveLinkForCleanup(*it);
}

bool ScopedLinks::Folder(const String& link, const String& target) {
  if (!MakeFolderLink(link, target)) return false;
  links_.push_back(link);
  return true;
}

bool ScopedLinks::File(const String& link, const String& target) {
  if (!MakeFileLink(link, target)) return false;
  links_.push_back(link);
  return true;
}

std::optional<String> ViaOtherDrive(const String& path) {
#ifdef _WIN32
  using UnixNameFunction = char*(__cdecl*)(const wchar_t*);
  const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  const auto unixName = kernel ? reinterpret_cast<UnixNameFunction>(reinterpret_cast<void*>(
                                     ::GetProcAddress(kernel, "wine_get_unix_file_name")))
                               : nullptr;
  if (unixName == nullptr || path.size() < 2 || path[1] != L':' || (path[0] != L'C' && path[0] != L'c'))
    return std::nullopt;
  char* u = unixName(path.c_str());
  if (u == nullptr) return std::nullopt;
  String unix = Utf8ToWide(u);
  ::HeapFree(::GetProcessHeap(), 0, u);
  // Wine names C: through the prefix's drive link "dosdevices/c:", which a
  // Windows path cannot spell; the prefix's own "drive_c" is the same folder.
  const String driveLink = L"/dosdevices/c:/";
  const auto at = unix.find(driveLink);
  if (at != String::npos) unix.replace(at, driveLink.size(), L"/drive_c/");
  String z = L"Z:" + unix;
  for (auto& c : z)
    if (c == L'/') c = L'\\';
  // The trailing separator as written.
  if (!path.empty() && path.back() == L'\\' && z.back() != L'\\') z += L'\\';
  return z;
#else
  (void)path;
  return std::nullopt;
#endif
}
