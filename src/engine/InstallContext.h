// What the start-up checks found: the tool's folder, the IDE's root folder and
// whether Windows is 64-bit. The checks return it; the operations and the
// language question take it as an argument.
#pragma once

#include "Strings.h"

struct InstallContext {
  // Directory of the tool's executable, ending in a backslash. The language
  // pack lies below it.
  String ToolDir;
  // The IDE's RootDir registry value exactly as read (a sound one ends in a
  // backslash); every path of the IDE is this plus a relative piece.
  String IdeRootDir;
  // True on 64-bit Windows; decides whether the 64-bit compiler is ended too.
  bool Win64Flag = false;
};
