// Shared pieces of the window tests: the application set up once as the
// program does, the expected texts written out independently of the code
// under test, and reading texts and places back from live windows.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "Strings.h"

namespace gui {

// Set up once per process: application initialised, style applied when the
// executable carries it.
void InitApplication();

// Handles pending window messages for about ms milliseconds.
void Pump(int ms);

String WindowText(HWND w);
// A window's rectangle relative to the client area of parent.
RECT RectIn(HWND w, HWND parent);

// Texts of the start-up checks and the message table, as the user sees them.
extern const String kAdminText;
extern const String kUacText;
extern const String kIdeRunningText;
extern const String kNotInstalledText;             // message 7
String WrongVersionText(const String& found);      // message 8
extern const String kCaption;
extern const String kIdleText;                     // message 3
extern const String kIdeVersion;                   // "21.0.17707.5020"

}  // namespace gui
