#include "IdeRegistry.h"

#include <vector>

#include "RegistryEx.h"

namespace {

constexpr RootKeyCode kCurrentUser = 1;
const wchar_t* const kLocalesKey = L"\\Software\\Embarcadero\\Locales";

}  // namespace

void SetIdeLocale(bool chinese) {
  std::vector<String> names;
  RegistryEx::ReadValueNames(kCurrentUser, kLocalesKey, names);
  const String code = chinese ? L"CHS" : L"EN";
  for (const auto& name : names) RegistryEx::WriteString(kCurrentUser, kLocalesKey, name, code);
}

void ResetIdeLayout() {
  RegistryEx::DeleteKeyOrValue(kCurrentUser, L"\\Software\\Embarcadero\\BDS\\15.0\\Toolbars", L"");
  RegistryEx::DeleteKeyOrValue(kCurrentUser, L"\\Software\\Embarcadero\\BDS\\15.0\\ToolForm", L"Collapsed Categories");
  RegistryEx::DeleteKeyOrValue(kCurrentUser, L"\\Software\\Embarcadero\\BDS\\15.0\\ToolForm\\Mapping", L"");
}
