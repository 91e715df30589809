#include "IdeRegistry.h"

#include <vector>

#include "MessageTable.h"
#include "RegistryEx.h"

namespace {

constexpr RootKeyCode kCurrentUser = 1;
const wchar_t* const kLocalesKey = L"\\Software\\Embarcadero\\Locales";

// A key below the IDE's own settings key, as an absolute path in the hive.
String IdeSubKey(const wchar_t* piece) { return L"\\" + LoadMessageText(TextId::IdeKey) + piece; }

}  // namespace

void SetIdeLocale(bool chinese) {
  std::vector<String> names;
  RegistryEx::ReadValueNames(kCurrentUser, kLocalesKey, names);
  const String code = chinese ? L"CHS" : L"EN";
  for (const auto& name : names) RegistryEx::WriteString(kCurrentUser, kLocalesKey, name, code);
}

void ResetIdeLayout() {
  RegistryEx::DeleteKeyOrValue(kCurrentUser, IdeSubKey(L"Toolbars"), L"");
  RegistryEx::DeleteKeyOrValue(kCurrentUser, IdeSubKey(L"ToolForm"), L"Collapsed Categories");
  RegistryEx::DeleteKeyOrValue(kCurrentUser, IdeSubKey(L"ToolForm\\Mapping"), L"");
}
