// Registry facility operations that need nothing of the store behind it.
#include "Registry.h"

bool TRegistry::OpenKeyReadOnly(const String& key) {
  const std::uint32_t saved = Access();
  for (std::uint32_t rights : {kKeyRead, kStandardRightsRead | kKeyQueryValue | kKeyEnumerateSubKeys, kKeyQueryValue}) {
    SetAccess(rights);
    if (OpenKey(key, false)) return true;
  }
  SetAccess(saved);
  return false;
}
