// The programs' version, written once: both version blocks (Lumivar.rc,
// LumivarCli.rc) take their numbers and texts from here, and scripts/release
// names the release after it. The manifests' assemblyIdentity carries the same
// four numbers (scripts/release refuses to package when they differ).
#pragma once

#define LUMIVAR_VERSION_MAJOR 1
#define LUMIVAR_VERSION_MINOR 0
#define LUMIVAR_VERSION_PATCH 0
#define LUMIVAR_VERSION_BUILD 0

// FILEVERSION / PRODUCTVERSION take the numbers separated by commas; the
// StringFileInfo values take them as "a.b.c.d" (the resource compiler joins
// adjacent string literals).
#define LUMIVAR_VERSION_TEXT_(a, b, c, d) #a "." #b "." #c "." #d
#define LUMIVAR_VERSION_TEXT_OF(a, b, c, d) LUMIVAR_VERSION_TEXT_(a, b, c, d)
#define LUMIVAR_FILE_VERSION LUMIVAR_VERSION_MAJOR, LUMIVAR_VERSION_MINOR, LUMIVAR_VERSION_PATCH, LUMIVAR_VERSION_BUILD
#define LUMIVAR_FILE_VERSION_TEXT                                                                  \
  LUMIVAR_VERSION_TEXT_OF(LUMIVAR_VERSION_MAJOR, LUMIVAR_VERSION_MINOR, LUMIVAR_VERSION_PATCH, \
                          LUMIVAR_VERSION_BUILD)
