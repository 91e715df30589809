// Helpers of the toolkit's tests: a form class with the main window's fields
// and handlers, geometry read back from the windows, and a responder that
// answers the message dialog from a timer.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "Forms.h"
#include "MainFormFields.h"

// The main window's description with the program's own field list and
// handlers that count what reaches them.
struct TTestMainForm : TForm, TMainFormFields {
  int chsClicks = 0, enClicks = 0, barClicks = 0, creates = 0;
  bool visibleAtCreate = true, fieldsBoundAtCreate = false;
  struct Draw {
    int index;
    RECT rect;
    bool canvas;
  };
  std::vector<Draw> draws;
  std::function<void()> onChs;  // extra work for btn_chsClick

  TTestMainForm() {
    RegisterFields(*this);
    RegisterHandler(L"btn_chsClick", [this](TObject*) {
      ++chsClicks;
      if (onChs) onChs();
    });
    RegisterHandler(L"btn_enClick", [this](TObject*) { ++enClicks; });
    RegisterHandler(L"StatusBar1Click", [this](TObject*) { ++barClicks; });
    RegisterHandler(L"StatusBar1DrawPanel", [this](TStatusBar* bar, TStatusPanel* panel, const RECT& r) {
      draws.push_back({panel->Index, r, bar->Canvas() != nullptr});
      if (panel->Index == 1) {
        const RECT picture{r.left - 5, r.top - 4, r.left - 5 + ImageList1->Width(), r.top - 4 + ImageList1->Height()};
        ImageList1->Draw(bar->Canvas(), picture, 0);
      }
    });
    RegisterHandler(L"FormCreate", [this](TObject*) {
      ++creates;
      visibleAtCreate = IsWindowVisible(Handle()) != FALSE;
      fieldsBoundAtCreate = Memo1 && Memo1->Handle() && StatusBar1 && StatusBar1->Handle() && ImageList1;
    });
  }
};

// The window's rectangle in its parent's client coordinates.
inline RECT RectInParent(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// What the responder saw of one message dialog.
struct DialogSeen {
  String caption, text;
  std::vector<String> buttonTexts;
  std::vector<int> buttonIds;
  RECT rect{};
  bool ownerDisabled = false;
};

// Answers every message dialog of this thread from a timer: records it and
// presses its OK button. Runs while a dialog's own modal loop runs.
class DialogResponder {
 public:
  DialogResponder();
  ~DialogResponder();
  // Handles messages for about ms milliseconds (dialogs shown meanwhile are answered).
  static void Pump(int ms);
  std::vector<DialogSeen> seen;
  HWND watchDisabled = nullptr;  // a window whose enabled state is recorded

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
  UINT_PTR timer_ = 0;
};
