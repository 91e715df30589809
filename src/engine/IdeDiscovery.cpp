#include "IdeDiscovery.h"

#include "IdeLayout.h"
#include "Probes.h"

IdeProbes RealIdeProbes() { return {ReadIdeSetting, ReadIdeRootDir, GetFileVersionText}; }

String ReadIdeRootDir() { return ReadIdeSetting(IdeLayout::IdeKey(), IdeLayout::kRootDirValue); }

IdeFindings FindIde(const IdeProbes& probes) {
  IdeFindings found;
  found.key = IdeLayout::IdeKey();
  found.expectedVersion = IdeLayout::ExpectedBuild();
  if (probes.readSetting(found.key, IdeLayout::kProductVersionValue).empty()) return found;
  found.rootDir = IdeRootFromRegistry(probes.readRootDir());
  found.registered = !found.rootDir.empty();
  if (!found.registered) return found;
  found.bdsVersion = probes.fileVersion(found.rootDir + IdeLayout::kIdeProgram);
  found.versionMatches = found.bdsVersion == found.expectedVersion;
  return found;
}
