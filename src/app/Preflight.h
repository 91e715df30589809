// The start-up checks that run while the main window is being created: rights,
// user account control advice, running IDE and compiler processes, the IDE's
// registration and build. They return what they found (InstallContext.h).
#pragma once

#include <optional>

#include "AppSystem.h"
#include "InstallContext.h"
#include "Strings.h"

// Runs the checks in order, from the administrator test to the IDE build,
// asking the system through sys, and returns what they found. On a fatal
// finding it shows its message, ends the process with exit code 0 through sys
// and returns nothing.
std::optional<InstallContext> RunPreflightChecks(IAppSystem& sys);

// The window caption: the edition, the tool name, " - ", the release and the
// free-edition note in full-width parentheses.
String MainWindowCaption();
