/*
 * Gathers the IDE's registration, root folder and bds.exe build through the given probes. It stops
 * at the first piece that is missing, so the later fields keep their defaults.
 */
#include "IdeDiscovery.h"

#include "IdeLayout.h"
#include "Probes.h"

String ReadIdeRootDir() { return ReadIdeSetting(IdeLayout::IdeKey(), IdeLayout::kRootDirValue); }

IdeFindings FindIde(IIdeProbes& probes) {
  IdeFindings found;
  found.key = IdeLayout::IdeKey();
  found.expectedVersion = IdeLayout::ExpectedBuild();
  if (probes.ReadIdeSetting(found.key, IdeLayout::kProductVersionValue).empty()) return found;
  // The root is normalized to end in a delimiter, which the concatenation with the program path
  // below depends on.
  found.rootDir = IdeRootFromRegistry(probes.ReadIdeRootDir());
  found.registered = !found.rootDir.empty();
  if (!found.registered) return found;
  found.bdsVersion = probes.GetFileVersionText(found.rootDir + IdeLayout::kIdeProgram);
  found.versionMatches = found.bdsVersion == found.expectedVersion;
  return found;
}
