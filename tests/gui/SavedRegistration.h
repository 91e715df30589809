// The IDE's registration values of the current user (the test prefix's
// registry under Wine), saved when made and put back when dropped, for tests
// that start the real Lumivar.exe against registrations of their own.
#pragma once

#include <windows.h>

#include <optional>
#include <utility>
#include <vector>

#include "Strings.h"

namespace gui {

const wchar_t kIdeKey[] = L"Software\\Embarcadero\\BDS\\15.0";

// Saves the IDE's registration values and puts them back afterwards.
class SavedRegistration {
 public:
  SavedRegistration() {
    for (const wchar_t* name : {L"ProductVersion", L"RootDir"}) saved_.push_back({name, Read(name)});
  }
  ~SavedRegistration() {
    for (const auto& [name, value] : saved_) Write(name, value);
  }
  static std::optional<String> Read(const wchar_t* name) {
    wchar_t buffer[1024] = {};
    DWORD size = sizeof(buffer) - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CURRENT_USER, kIdeKey, name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
      return std::nullopt;
    return String(buffer);
  }
  // Sets the value, or removes it when value is empty (without creating the key).
  static void Write(const wchar_t* name, const std::optional<String>& value) {
    HKEY key = nullptr;
    const LONG opened =
        value ? RegCreateKeyExW(HKEY_CURRENT_USER, kIdeKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)
              : RegOpenKeyExW(HKEY_CURRENT_USER, kIdeKey, 0, KEY_ALL_ACCESS, &key);
    if (opened != ERROR_SUCCESS) return;
    if (value)
      RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value->c_str()),
                     static_cast<DWORD>((value->size() + 1) * sizeof(wchar_t)));
    else
      RegDeleteValueW(key, name);
    RegCloseKey(key);
  }

 private:
  std::vector<std::pair<const wchar_t*, std::optional<String>>> saved_;
};

}  // namespace gui
