/*
 * Answers message dialogs that appear while a test waits. The constructor publishes the responder
 * through a file-level pointer and starts a 40 ms thread timer. Tick runs while a modal dialog's
 * loop dispatches messages. It finds a visible TMessageForm of this thread and records its
 * caption, rectangle, first static text, buttons, and the watched window's enabled state. It then
 * clicks the last button found, or closes the dialog when it has none. Only one responder can be
 * active, since the pointer holds one.
 */
#include "UiTestSupport.h"

namespace {
DialogResponder* g_responder = nullptr;

String TextOf(HWND h) {
  wchar_t buf[1024] = {};
  GetWindowTextW(h, buf, 1024);
  return buf;
}

BOOL CALLBACK FindDialog(HWND h, LPARAM lp) {
  wchar_t cls[64] = {};
  GetClassNameW(h, cls, 64);
  if (String(cls) == L"TMessageForm" && IsWindowVisible(h)) {
    *reinterpret_cast<HWND*>(lp) = h;
    // FALSE stops the enumeration at the first visible dialog.
    return FALSE;
  }
  return TRUE;
}
}  // namespace

DialogResponder::DialogResponder() {
  g_responder = this;
  timer_ = SetTimer(nullptr, 0, 40, Tick);
}

DialogResponder::~DialogResponder() {
  KillTimer(nullptr, timer_);
  g_responder = nullptr;
}

void DialogResponder::Pump(int ms) {
  const DWORD end = GetTickCount() + static_cast<DWORD>(ms);
  // The signed difference stays correct when the tick count wraps.
  while (static_cast<int>(end - GetTickCount()) > 0) {
    Application->ProcessMessages();
    Sleep(5);
  }
}

void CALLBACK DialogResponder::Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (!g_responder) return;
  HWND dlg = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dlg));
  if (!dlg) return;
  DialogSeen s;
  s.caption = TextOf(dlg);
  GetWindowRect(dlg, &s.rect);
  s.ownerDisabled = g_responder->watchDisabled && !IsWindowEnabled(g_responder->watchDisabled);
  HWND ok = nullptr;
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    wchar_t cls[64] = {};
    GetClassNameW(c, cls, 64);
    String k = cls;
    // Class names are lowered so any casing of Static or Button matches.
    for (auto& ch : k) ch = static_cast<wchar_t>(towlower(ch));
    if (k == L"static" && s.text.empty()) s.text = TextOf(c);
    if (k == L"button") {
      s.buttonTexts.push_back(TextOf(c));
      s.buttonIds.push_back(GetDlgCtrlID(c));
      // ok ends as the last button in child order, and that one is pressed.
      ok = c;
    }
  }
  g_responder->seen.push_back(s);
  if (ok) SendMessageW(ok, BM_CLICK, 0, 0);
  else PostMessageW(dlg, WM_CLOSE, 0, 0);
}
