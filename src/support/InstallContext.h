// The install context: written once by the start-up checks, read afterwards.
#pragma once

#include "Strings.h"

// Directory of the tool's executable, ending in a backslash.
extern String ToolDir;
// The IDE's RootDir registry value exactly as read (a sound one ends in a backslash).
extern String IdeRootDir;
// True on 64-bit Windows; read only when the IDE processes are ended.
extern bool Win64Flag;
