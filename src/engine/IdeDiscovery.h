// What can be learnt about the IDE without asking the user anything: whether
// it is registered for the current user, its root folder and the build of its
// bds.exe. The window's start-up checks and the console companion both learn
// it here, each through its own probes: the window through its system seam,
// the companion through the real ones.
#pragma once

#include "Strings.h"

struct IdeFindings {
  String key;              // the IDE's key in the current user's hive
  bool registered = false; // ProductVersion and RootDir are both present
  String rootDir;          // RootDir with its trailing delimiter ("" when missing)
  String bdsVersion;       // the file version of bin\bds.exe ("" when none)
  String expectedVersion;  // the build the pack is made for
  bool versionMatches = false;
};

// The probes discovery reads. The window's system seam is one (its tests
// script it); RealIdeProbes() gives the real ones.
class IIdeProbes {
 public:
  virtual ~IIdeProbes() = default;
  // A text value under a key of the current user's hive (ReadIdeSetting).
  virtual String ReadIdeSetting(const String& key, const String& valueName) = 0;
  // The IDE's RootDir value as stored (ReadIdeRootDir below).
  virtual String ReadIdeRootDir() = 0;
  // A file's version (GetFileVersionText).
  virtual String GetFileVersionText(const String& fileName) = 0;
};
IIdeProbes& RealIdeProbes();

// The value "RootDir" under the IDE's key, exactly as stored; "" when missing
// (nothing is created). A value of a non-text type raises the registry's
// ERegistryException.
String ReadIdeRootDir();

// Asks the probes in the order of the start-up checks, each only when the one
// before found what it looked for: ProductVersion, then RootDir, then the
// version of bin\bds.exe below that root. A probe's error passes through.
IdeFindings FindIde(IIdeProbes& probes = RealIdeProbes());
