// Shared pieces of the window tests: the application set up once as the
// program does, the expected texts written out independently of the code
// under test, and reading texts and places back from live windows.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <vector>

#include "MainForm.h"
#include "ScriptedSystem.h"
#include "Strings.h"

namespace gui {

// Set up once per process: application initialised, style applied when the
// executable carries it.
void InitApplication();

// A test of the main window with a scripted system in place of the real one:
// the window the test builds is given sys, and the forms the test built go
// when it ends. A test that builds the window keeps it in form.
class ScriptedWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { InitApplication(); }
  void TearDown() override {
    Application->OnException = nullptr;
    Application->DestroyForms();
    form = nullptr;
  }

  // From here on, the application-wide exception report records the text of
  // each error it is handed in reported (ReportedText) instead of showing it.
  void RecordReportedErrors() {
    Application->OnException = [this](std::exception_ptr e) { reported.push_back(ReportedText(e)); };
  }

  ScriptedSystem sys;
  TMainForm* form = nullptr;
  std::vector<String> reported;  // see RecordReportedErrors
};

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

// Presses and releases a key through the system's input queue, as the user's
// keyboard does (it reaches the focused window of the foreground window).
void PressKey(WORD virtualKey);

// Pixels of a rectangle of the screen, as the user sees them.
struct ScreenCapture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;  // top-down rows, 0x00RRGGBB
  COLORREF At(int x, int y) const;  // as GetPixel gives it
};
ScreenCapture CaptureScreen(const RECT& screenRect);
ScreenCapture CaptureWindow(HWND w);  // the window's frame and client area
// Writes the capture as a 24-bit BMP named fileName into the test artifacts
// folder; false when it cannot be written.
bool SaveArtifact(const ScreenCapture& capture, const String& fileName);

}  // namespace gui
