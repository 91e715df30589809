// Click tracking for the toolkit's own clickable window classes.
#pragma once

#include <windows.h>

// A left-button click on a window: the button goes down on it (the window
// captures the mouse) and comes up inside its client area. Shared by the
// toolkit's own clickable classes.
class TClickTracker {
 public:
  enum class Outcome {
    NotMouse,  // not a message of the click: handle it elsewhere
    Handled,   // a step of the click (result 0), no click yet
    Clicked,   // the click is complete (result 0): raise it
  };
  // Follows msg; WM_CAPTURECHANGED ends a click without being consumed
  // (NotMouse), so the window's default handling still sees it.
  Outcome Track(HWND hwnd, UINT msg, LPARAM lp);
  // Track as a window procedure wants it: true when msg was a step of a
  // click (result is then 0), with onClick run when the click completes.
  template <class OnClick>
  bool Handle(HWND hwnd, UINT msg, LPARAM lp, LRESULT& result, OnClick&& onClick) {
    const Outcome outcome = Track(hwnd, msg, lp);
    if (outcome == Outcome::NotMouse) return false;
    result = 0;
    if (outcome == Outcome::Clicked) onClick();
    return true;
  }

 private:
  bool pressed_ = false;
};
