// What can be learnt about the IDE without asking the user anything: whether
// it is registered for the current user, its root folder and the build of its
// bds.exe. The window's start-up checks and the console companion read the
// same probes; the companion uses this to report and to refuse.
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

IdeFindings FindIde();
