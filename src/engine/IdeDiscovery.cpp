#include "IdeDiscovery.h"

#include "IdeLayout.h"
#include "MessageTable.h"
#include "Probes.h"

IdeFindings FindIde() {
  IdeFindings found;
  found.key = LoadMessageText(TextId::IdeKey);
  found.expectedVersion = LoadMessageText(TextId::IdeVersion);
  const bool hasProduct = !ReadIdeSetting(found.key, L"ProductVersion").empty();
  found.rootDir = IdeRootFromRegistry(ReadIdeRootDir());
  found.registered = hasProduct && !found.rootDir.empty();
  if (!found.rootDir.empty()) found.bdsVersion = GetFileVersionText(found.rootDir + L"bin\\bds.exe");
  found.versionMatches = found.registered && found.bdsVersion == found.expectedVersion;
  return found;
}
