// The visual style: named colours and metrics that the toolkit's drawing code
// uses. A style is a small UTF-8 text carried as a resource of kind VCLSTYLE:
//
//   # comment
//   Name = Metropolis UI Green
//   Window = #F3F5F4
//   Accent = #2E9E52
//   ButtonBorderWidth = 1
//
// Colours are #RRGGBB; metrics are non-negative integers (pixels at 96 DPI);
// FontName is text. Unknown keys are an error, so a typo does not go unnoticed.
// Without an applied style the toolkit draws with the system colours.
#pragma once

#include <windows.h>

#include <string_view>
#include <vector>

#include "Exceptions.h"
#include "Strings.h"

class EStyleError : public Exception {
 public:
  using Exception::Exception;
};

struct TStyle {
  String Name;
  String FontName;            // font of the message dialog; empty: the system message font
  COLORREF Window;            // form and group-box background
  COLORREF WindowText;        // text on Window
  COLORREF Accent;            // buttons, check marks, progress fill, focus marks
  COLORREF AccentHot;         // button under the mouse
  COLORREF AccentPressed;     // button held down
  COLORREF AccentText;        // text on the accent colour
  COLORREF DisabledFace;      // disabled button / check box face
  COLORREF DisabledText;
  COLORREF Border;            // group-box frame, memo frame, check-box frame
  COLORREF EditFace;          // memo background
  COLORREF EditText;
  COLORREF StatusFace;        // status bar background
  COLORREF StatusText;
  COLORREF ProgressTrack;     // progress bar background
  int ButtonBorderWidth;      // 0: no frame around buttons
  int FocusInset;             // distance of the focus mark from a button's edge

  // The system-colour look used when no style is applied.
  static TStyle Default();
  // Parses a style text on top of the default look. Throws EStyleError
  // ("Style line N: ...") on a malformed line, an unknown key or a missing Name.
  static TStyle Parse(std::string_view utf8Text);
};

// The style in use: the applied one, or TStyle::Default(); the application
// object keeps it (Forms.h).
const TStyle& CurrentStyle();
// True once a style has been applied (the toolkit draws nothing green before).
bool StyleApplied();

// The names of the VCLSTYLE resources of a module (as stored, upper case).
std::vector<String> StyleResourceNames(HMODULE module);
