// The start-up checks that run while the main window is being created: rights,
// user account control advice, running IDE and compiler processes, the IDE's
// registration and build. They return what they found (InstallContext.h).
#pragma once

#include <optional>

#include "InstallContext.h"
#include "Strings.h"

// Names of the command-line compilers ended together with the IDE.
extern const String CompilerExe32;  // "DCC32.exe"
extern const String CompilerExe64;  // "DCC64.exe"

// True when a process "bds.exe" or "delphi32.exe" of the IDE installed in
// ideRoot runs (its program file lies inside ideRoot); with an empty ideRoot,
// any process of those names.
bool IsIdeRunning(const String& ideRoot);
// Ends the compilers (the 64-bit one only on 64-bit Windows) and the IDE
// processes, without waiting for them: those whose program file lies inside
// ideRoot, or, with an empty ideRoot, every process of those names.
void KillIdeProcesses(bool win64, const String& ideRoot);

// Runs the checks in order, from the administrator test to the IDE build, and
// returns what they found. On a fatal finding it shows its message, ends the
// process with exit code 0 and returns nothing.
std::optional<InstallContext> RunPreflightChecks();

// The window caption: the edition, the tool name, " - ", the release and the
// free-edition note in full-width parentheses.
String MainWindowCaption();
