// The contact link's real route: a URL handler that any unelevated program can
// register for the user (HKCU\Software\Classes) must never be run by the
// elevated window itself. OpenInDesktopShell hands the link to the desktop's
// shell window; where there is none (Wine has no Explorer shell view), it
// reports that and nothing runs. The control case shows that the test sees a
// run: the shell's own ShellExecuteW, called from this process, does run the
// handler.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "DesktopShell.h"
#include "TempDir.h"

namespace {

// A URL scheme of the current user whose handler creates a marker file.
// Wine 8 does not merge the user's classes into HKEY_CLASSES_ROOT, so there
// the scheme is registered in HKEY_CLASSES_ROOT as well.
class PerUserHandler {
 public:
  explicit PerUserHandler(const String& marker) {
    scheme_ = L"lumivar-test-" + std::to_wstring(GetCurrentProcessId());
    Register(HKEY_CURRENT_USER, L"Software\\Classes\\" + scheme_, marker);
    HKEY seen = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, scheme_.c_str(), 0, KEY_READ, &seen) == ERROR_SUCCESS) {
      RegCloseKey(seen);
    } else {
      Register(HKEY_CLASSES_ROOT, scheme_, marker);
      inClassesRoot_ = true;
    }
  }
  ~PerUserHandler() {
    RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Classes\\" + scheme_).c_str());
    if (inClassesRoot_) RegDeleteTreeW(HKEY_CLASSES_ROOT, scheme_.c_str());
  }
  PerUserHandler(const PerUserHandler&) = delete;
  PerUserHandler& operator=(const PerUserHandler&) = delete;
  String Link() const { return scheme_ + L"://contact"; }

 private:
  static void Register(HKEY root, const String& key, const String& marker) {
    SetValue(root, key, nullptr, L"URL:Lumivar test");
    SetValue(root, key, L"URL Protocol", L"");
    SetValue(root, key + L"\\shell\\open\\command", nullptr, L"cmd.exe /c echo ran> \"" + marker + L"\"");
  }
  static void SetValue(HKEY root, const String& key, const wchar_t* name, const String& value) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr), ERROR_SUCCESS);
    RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(k);
  }
  String scheme_;
  bool inClassesRoot_ = false;
};

bool AppearsWithin(const String& file, int ms) {
  for (int waited = 0; waited <= ms; waited += 100) {
    if (std::filesystem::exists(std::filesystem::path(file))) return true;
    Sleep(100);
  }
  return false;
}

TEST(DesktopShell, PerUserHandlerIsNotRunByThisProcess) {
  TempDir dir;
  const String marker = dir.Sub(L"handler-ran.txt");
  PerUserHandler handler(marker);

  // Control: the direct call, as the window made it before, runs the handler.
  ShellExecuteW(nullptr, L"open", handler.Link().c_str(), nullptr, nullptr, SW_HIDE);
  ASSERT_TRUE(AppearsWithin(marker, 10000)) << "the per-user handler did not run from ShellExecuteW: the test cannot see a run";
  // Once the handler has finished writing, the marker goes.
  Sleep(2000);
  std::filesystem::remove(std::filesystem::path(marker));
  ASSERT_FALSE(AppearsWithin(marker, 1000));

  const bool handedOver = OpenInDesktopShell(handler.Link());
  if (handedOver) {
    // Windows with Explorer as the shell: Explorer, running as the user, runs it.
    EXPECT_TRUE(AppearsWithin(marker, 10000));
  } else {
    EXPECT_FALSE(AppearsWithin(marker, 3000)) << "no desktop shell took the link, yet its handler ran";
  }
}

}  // namespace
