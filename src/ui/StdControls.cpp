// Push button, check box, group box, memo and progress bar.
#include <windows.h>
#include <commctrl.h>
#include <imm.h>

#include <algorithm>

#include "UiInternal.h"

namespace {

ButtonState StateOf(const DRAWITEMSTRUCT& dis, bool hot) {
  // Turns the owner-draw state bits into a ButtonState. Hot tracking is suppressed while the
  // button is disabled.
  ButtonState st;
  st.pressed = (dis.itemState & ODS_SELECTED) != 0;
  st.disabled = (dis.itemState & ODS_DISABLED) != 0;
  st.focused = (dis.itemState & ODS_FOCUS) != 0;
  st.hot = hot && !st.disabled;
  return st;
}

void TrackLeave(HWND hwnd) {
  // Asks for a single WM_MOUSELEAVE. The request lapses once that message arrives, so it is
  // renewed on the next entry, when hot_ turns true again.
  TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, hwnd, 0};
  TrackMouseEvent(&tme);
}

HGDIOBJ ControlFont(HFONT font) { return font ? font : GetStockObject(DEFAULT_GUI_FONT); }

// Whether the dialog manager asks about the Enter key (WM_GETDLGCODE's lParam
// is the message it is about to handle, or null).
bool AsksAboutEnter(LPARAM lp) {
  // lp is either null or points to the MSG the dialog manager is about to process.
  const auto* m = reinterpret_cast<const MSG*>(lp);
  return m && (m->message == WM_KEYDOWN || m->message == WM_CHAR) && m->wParam == VK_RETURN;
}

}  // namespace

// ---------------------------------------------------------------- TButton

TControl::CreateParams TButton::GetCreateParams() {
  CreateParams cp;
  cp.className = L"BUTTON";
  // BS_OWNERDRAW makes the system send WM_DRAWITEM to the parent, which reaches
  // HandleParentNotify. There the button is drawn with the toolkit's own look.
  cp.style = WS_TABSTOP | BS_OWNERDRAW;
  cp.subclass = true;
  return cp;
}

void TButton::Click() {
  // Before a window exists only Enabled() counts. After that, the window must also be enabled, so
  // a button disabled straight through the window does not fire.
  if (Enabled() && (!hwnd_ || IsWindowEnabled(hwnd_)) && OnClick) OnClick(this);
}

bool TButton::HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  switch (msg) {
    case WM_MOUSEMOVE:
      // Only the first move after the mouse enters sets hot_, asks for a leave notice and
      // repaints. Later moves do nothing until WM_MOUSELEAVE clears hot_.
      if (!hot_) {
        hot_ = true;
        TrackLeave(hwnd_);
        InvalidateRect(hwnd_, nullptr, FALSE);
      }
      break;
    case WM_MOUSELEAVE:
      hot_ = false;
      InvalidateRect(hwnd_, nullptr, FALSE);
      break;
    case WM_GETDLGCODE:
      // Enter on the focused button presses it: the dialog manager hands
      // the key to the button instead of looking for a default button.
      if (!AsksAboutEnter(lp)) break;
      // Adding DLGC_WANTMESSAGE makes Enter arrive here as WM_KEYDOWN instead of activating the
      // dialog's default button.
      result = DefaultHandler(msg, wp, lp) | DLGC_WANTMESSAGE;
      return true;
    case WM_KEYDOWN:
      if (wp != VK_RETURN) break;
      // Bit 30 of lParam is the key's previous state and is set on auto-repeat, so holding Enter
      // clicks only once.
      if ((lp & 0x40000000) == 0) Click();  // not for the key's auto-repeat
      result = 0;
      return true;
    case WM_CHAR:
      // The WM_CHAR that follows an Enter press is swallowed so the default handling cannot act on
      // it a second time.
      if (wp != VK_RETURN) break;
      result = 0;  // the key already acted when it went down
      return true;
    default:
      break;
  }
  return TControl::HandleMessage(msg, wp, lp, result);
}

bool TButton::HandleParentNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  // Mouse clicks and the space key reach the parent as BN_CLICKED. BN_DOUBLECLICKED counts as one
  // more click, so a quick double click fires OnClick twice.
  if (msg == WM_COMMAND && (HIWORD(wp) == BN_CLICKED || HIWORD(wp) == BN_DOUBLECLICKED)) {
    Click();
    result = 0;
    return true;
  }
  if (msg == WM_DRAWITEM) {
    const auto& dis = *reinterpret_cast<DRAWITEMSTRUCT*>(lp);
    // The button is drawn from its own caption, font and dpi, with hot_ supplying hover. Returning
    // TRUE tells the system the item was drawn.
    DrawPushButton(dis.hDC, dis.rcItem, Caption(), FontHandle(), StateOf(dis, hot_), CurrentDpi());
    result = TRUE;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- TCheckBox

TControl::CreateParams TCheckBox::GetCreateParams() {
  CreateParams cp;
  // A toolkit window class that the control paints entirely by itself. WS_TABSTOP puts it in the
  // tab order.
  cp.className = ToolkitClass(L"TCheckBox");
  cp.style = WS_TABSTOP;
  return cp;
}

void TCheckBox::SetChecked(bool checked) {
  // Repaints only when the value changes and never fires OnClick, so changes from code or
  // BM_SETCHECK stay silent.
  if (checked_ == checked) return;
  checked_ = checked;
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

void TCheckBox::Toggle() {
  // The user path: flips the state, then fires OnClick with the new state already set.
  SetChecked(!checked_);
  if (OnClick) OnClick(this);
}

void TCheckBox::ApplyProperty(const TPropertyDesc& p, TLoadContext& ctx) {
  static constexpr TWord<bool> kStates[] = {{L"cbChecked", true}, {L"cbUnchecked", false}};
  // Checked and State both write checked_ without a repaint. If both appear in the stream, the
  // later one wins.
  if (p.Name == L"Checked") checked_ = PropBool(p);
  else if (p.Name == L"State") checked_ = PropWord(p, kStates);
  else TControl::ApplyProperty(p, ctx);
}

bool TCheckBox::HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  // Button messages come first, so the dialog manager and BM_ queries are answered before the
  // painting and click handling.
  if (HandleButtonMessage(msg, wp, result)) return true;
  if (HandleOwnPaint(msg, result)) return true;
  // Focus is taken on mouse press, before click tracking, so one click both focuses and toggles.
  // The focus change also triggers a repaint for the focus rectangle.
  if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) ::SetFocus(hwnd_);
  if (click_.Handle(hwnd_, msg, lp, result, [this] { Toggle(); })) return true;
  switch (msg) {
    case WM_CHAR:
      // Space toggles on WM_CHAR, which DLGC_WANTCHARS lets through the dialog manager.
      if (wp != L' ') break;
      Toggle();
      result = 0;
      return true;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
      // Repaints for the focus rectangle and the disabled look. Returning false leaves the message
      // unconsumed.
      InvalidateRect(hwnd_, nullptr, FALSE);
      return false;
    case WM_SETTEXT:
      // The default handler stores the text first, then the control repaints, because Paint draws
      // the caption itself.
      result = DefaultHandler(msg, wp, lp);
      InvalidateRect(hwnd_, nullptr, FALSE);
      return true;
    default:
      break;
  }
  return TControl::HandleMessage(msg, wp, lp, result);
}

// The messages by which the system's check box is asked and set.
bool TCheckBox::HandleButtonMessage(UINT msg, WPARAM wp, LRESULT& result) {
  switch (msg) {
    case WM_GETDLGCODE:
      // DLGC_BUTTON marks the control as a button for the dialog manager, and DLGC_WANTCHARS lets
      // WM_CHAR through for the space key.
      result = DLGC_BUTTON | DLGC_WANTCHARS;
      return true;
    case BM_GETCHECK:
      result = checked_ ? BST_CHECKED : BST_UNCHECKED;
      return true;
    case BM_SETCHECK:
      // Any value other than BST_CHECKED, including BST_INDETERMINATE, unchecks the box.
      SetChecked(wp == BST_CHECKED);
      result = 0;
      return true;
    case BM_CLICK:
      // A BM_CLICK sent to a disabled window does nothing but still returns 0.
      if (IsWindowEnabled(hwnd_)) Toggle();
      result = 0;
      return true;
    default:
      return false;
  }
}

void TCheckBox::Paint(HDC dc) {
  const int dpi = CurrentDpi();
  const bool disabled = !IsWindowEnabled(hwnd_);
  RECT rc;
  GetClientRect(hwnd_, &rc);
  FillSolid(dc, rc, CurrentStyle().Window);
  // The box is 13 pixels at 96 dpi and scales with the dpi. At 144 dpi, MulDiv(13, 144, 96) rounds
  // 19.5 up to 20.
  const int box = MulDiv(13, dpi, 96);
  // The box is centred vertically. With a client 17 high at 96 dpi it spans rows 2 to 15.
  const RECT br{0, (rc.bottom - box) / 2, box, (rc.bottom - box) / 2 + box};
  PaintBox(dc, br, disabled);
  // The caption starts 4 design pixels right of the box and takes the rest of the client.
  const RECT tr{box + MulDiv(4, dpi, 96), 0, rc.right, rc.bottom};
  PaintCaption(dc, tr, rc, disabled);
}

// The box: the accent face with a tick when checked, in the style; the
// system's flat check box otherwise.
void TCheckBox::PaintBox(HDC dc, RECT br, bool disabled) {
  if (!StyleApplied()) {
    // Without an applied style, the system draws a flat check box that reflects the checked and
    // inactive states.
    DrawFrameControl(dc, &br, DFC_BUTTON,
                     DFCS_BUTTONCHECK | DFCS_FLAT | (checked_ ? DFCS_CHECKED : 0) | (disabled ? DFCS_INACTIVE : 0));
    return;
  }
  const TStyle& s = CurrentStyle();
  // When checked, the box is filled with the accent colour, or with the disabled-text colour while
  // disabled. When unchecked it gets the edit face.
  FillSolid(dc, br, checked_ ? (disabled ? s.DisabledText : s.Accent) : s.EditFace);
  FrameSolid(dc, br, disabled ? s.DisabledText : (checked_ ? s.AccentPressed : s.Border));
  if (!checked_) return;
  const int dpi = CurrentDpi();
  // The tick pen is 2 pixels wide at 96 dpi and never narrower than 1. selected is destroyed
  // before pen, so the old pen is back in the DC before this one is deleted.
  const GdiObject<HPEN> pen(CreatePen(PS_SOLID, std::max(1, MulDiv(2, dpi, 96)), s.AccentText));
  const SelectScope selected(dc, pen.Get());
  // The three points are given in the 13-pixel box's coordinates and scaled. They draw a short
  // stroke down and a long stroke up.
  const POINT tick[3] = {{br.left + MulDiv(3, dpi, 96), br.top + MulDiv(6, dpi, 96)},
                         {br.left + MulDiv(5, dpi, 96), br.top + MulDiv(9, dpi, 96)},
                         {br.left + MulDiv(10, dpi, 96), br.top + MulDiv(3, dpi, 96)}};
  Polyline(dc, tick, 3);
}

// The caption in tr, with the focus rectangle around it while focused.
void TCheckBox::PaintCaption(HDC dc, RECT tr, const RECT& client, bool disabled) {
  const TStyle& s = CurrentStyle();
  const SelectScope font(dc, ControlFont(FontHandle()));
  const String text = Caption();
  SetBkMode(dc, TRANSPARENT);
  // While disabled, the font colour is ignored in favour of the style's disabled text.
  SetTextColor(dc, disabled ? s.DisabledText : ResolveColor(font_.Color, s.WindowText));
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // The focus rectangle is drawn only while this window has keyboard focus.
  if (GetFocus() != hwnd_) return;
  RECT fr = tr;
  // DT_CALCRECT measures without drawing. It shrinks fr to the caption's width and height.
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &fr, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
  const int th = fr.bottom - fr.top;
  // The measured height is centred in the client. The rectangle then gets one pixel of space above
  // and below, one pixel on the left, and two on the right, clipped to the client.
  fr.top = (client.bottom - th) / 2 - 1;
  fr.bottom = fr.top + th + 2;
  fr.right = std::min(fr.right + 2, client.right);
  fr.left -= 1;
  // Fixed text and background colours give DrawFocusRect's dotted pattern the same look, whatever
  // colour the caption used.
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  DrawFocusRect(dc, &fr);
}

// ---------------------------------------------------------------- TGroupBox

TControl::CreateParams TGroupBox::GetCreateParams() {
  CreateParams cp;
  cp.className = ToolkitClass(L"TGroupBox");
  cp.style = WS_CLIPCHILDREN;
  // WS_EX_CONTROLPARENT lets dialog navigation tab into the controls placed inside the group box.
  cp.exStyle = WS_EX_CONTROLPARENT;
  return cp;
}

bool TGroupBox::HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  if (HandleOwnPaint(msg, result)) return true;
  if (msg == WM_SETTEXT || msg == WM_ENABLE) {
    // The default handler stores the text or enable state first. A full repaint with erase
    // follows, because the caption's width and colour can change.
    result = DefaultHandler(msg, wp, lp);
    InvalidateRect(hwnd_, nullptr, TRUE);
    return true;
  }
  return TControl::HandleMessage(msg, wp, lp, result);
}

void TGroupBox::Paint(HDC dc) {
  const TStyle& s = CurrentStyle();
  const int dpi = CurrentDpi();
  RECT rc;
  GetClientRect(hwnd_, &rc);
  FillSolid(dc, rc, s.Window);
  const SelectScope font(dc, ControlFont(FontHandle()));
  const String text = Caption();
  SIZE ext{0, 0};
  // The height of "0" in the selected font sets the caption line. The frame starts half of that
  // down, so its top line passes through the caption.
  GetTextExtentPoint32W(dc, L"0", 1, &ext);
  const int th = ext.cy;
  RECT frame{rc.left, rc.top + th / 2, rc.right, rc.bottom};
  if (StyleApplied()) FrameSolid(dc, frame, s.Border);
  else DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  if (text.empty()) return;
  // The caption is inset 8 design pixels from each side and measured with DT_CALCRECT before it is
  // drawn.
  RECT tr{MulDiv(8, dpi, 96), 0, rc.right - MulDiv(8, dpi, 96), th};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &tr, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
  // Clears the frame line behind the caption, with 2 pixels of padding on each side, clipped at
  // the client's right edge.
  const RECT gap{tr.left - 2, tr.top, std::min(tr.right + 2, rc.right), tr.bottom};
  FillSolid(dc, gap, s.Window);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, IsWindowEnabled(hwnd_) ? ResolveColor(font_.Color, s.WindowText) : s.DisabledText);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &tr, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
}

// ---------------------------------------------------------------- TMemo

TMemo::TMemo(TComponent* owner) : TControl(owner), lines_(*this) {}

TControl::CreateParams TMemo::GetCreateParams() {
  CreateParams cp;
  cp.className = L"EDIT";
  // readOnly_, wordWrap_ and scrollBars_ are read only here, so they take effect when the window
  // is created.
  cp.style = WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | (readOnly_ ? ES_READONLY : 0);
  // Without word wrap, horizontal auto-scroll keeps lines unbroken. With it, the multiline edit
  // wraps at the client width.
  if (!wordWrap_) cp.style |= ES_AUTOHSCROLL;
  // A horizontal bar is added only when lines do not wrap.
  if (scrollBars_) cp.style |= WS_VSCROLL | (wordWrap_ ? 0 : WS_HSCROLL);
  cp.subclass = true;
  return cp;
}

void TMemo::AfterCreate() {
  // Pushes the lines into the new window, since Assign before creation only stored them.
  SyncText();
  // Frame size depends on the bevel; make the system recompute it.
  SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void TMemo::SyncText() {
  // Before the window exists this does nothing, and AfterCreate sends the text later.
  if (hwnd_) SetWindowTextW(hwnd_, lines_.Text().c_str());
}

void TMemo::ApplyProperty(const TPropertyDesc& p, TLoadContext& ctx) {
  // A bevel edge takes a pixel unless it is bvNone.
  static constexpr TWord<int> kBevels[] = {{L"bvNone", 0}, {L"bvSpace", 1}, {L"bvLowered", 1}, {L"bvRaised", 1}};
  // ssVertical and ssBoth both just turn scroll bars on. Which bars appear is decided by
  // wordWrap_, so ssBoth with WordWrap gives a vertical bar only.
  static constexpr TWord<bool> kScrollBars[] = {{L"ssNone", false}, {L"ssVertical", true}, {L"ssBoth", true}};
  static constexpr TWord<TBevelKind> kBevelKinds[] = {{L"bkNone", TBevelKind::bkNone}, {L"bkFlat", TBevelKind::bkFlat}};
  const String& n = p.Name;
  if (n == L"Lines.Strings") {
    if (p.Value.kind != TPropertyValue::Kind::StringList) BadValue(p);
    // The loaded strings replace the whole content of Lines.
    lines_.Assign(p.Value.Items);
  } else if (n == L"ReadOnly") {
    readOnly_ = PropBool(p);
  } else if (n == L"WordWrap") {
    wordWrap_ = PropBool(p);
  } else if (n == L"ScrollBars") {
    scrollBars_ = PropWord(p, kScrollBars);
  } else if (n == L"BevelKind") {
    bevelKind_ = PropWord(p, kBevelKinds);
  } else if (n == L"BevelInner") {
    bevelInner_ = PropWord(p, kBevels);
  } else if (n == L"BevelOuter") {
    bevelOuter_ = PropWord(p, kBevels);
  } else if (n == L"ImeName") {
    imeName_ = PropString(p);
  } else {
    TControl::ApplyProperty(p, ctx);
  }
}

int TMemo::BevelWidth() const {
  // bkNone gives no bevel. Otherwise the width is the inner plus outer bevel (each 0 or 1), scaled
  // and at least 1. For example, bvLowered with bvRaised at 144 dpi gives MulDiv(2, 144, 96) = 3.
  if (bevelKind_ == TBevelKind::bkNone) return 0;
  return std::max(1, MulDiv(bevelInner_ + bevelOuter_, CurrentDpi(), 96));
}

void TMemo::SwitchInputMethod(bool focused) {
  // On focus, activates the installed layout whose IME description equals imeName_ exactly, and
  // remembers the layout it replaced. On focus loss, that layout is restored once. If the match is
  // already current, nothing is remembered and nothing is restored.
  if (focused) {
    if (imeName_.empty()) return;
    // The first call, with a null buffer, returns the count. The second call fills the vector and
    // its result replaces n.
    int n = GetKeyboardLayoutList(0, nullptr);
    if (n <= 0) return;
    std::vector<HKL> layouts(static_cast<size_t>(n));
    n = GetKeyboardLayoutList(n, layouts.data());
    HKL current = GetKeyboardLayout(0);
    for (int i = 0; i < n; ++i) {
      wchar_t desc[256] = {};
      // Layouts without an IME give a length of 0 and are skipped.
      UINT len = ImmGetDescriptionW(layouts[static_cast<size_t>(i)], desc, 255);
      if (len == 0 || String(desc, len) != imeName_) continue;
      if (layouts[static_cast<size_t>(i)] != current) {
        previousLayout_ = current;
        ActivateKeyboardLayout(layouts[static_cast<size_t>(i)], 0);
      }
      return;
    }
  } else if (previousLayout_) {
    ActivateKeyboardLayout(previousLayout_, 0);
    previousLayout_ = nullptr;
  }
}

bool TMemo::HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  switch (msg) {
    case WM_GETDLGCODE:
      // Tab and Enter move on in the window, as a memo that wants no tabs.
      result = DefaultHandler(msg, wp, lp) & ~(DLGC_WANTALLKEYS | DLGC_WANTTAB);
      return true;
    case WM_SETFOCUS:
      // Returns false so the focus message still goes on to the rest of the handling.
      SwitchInputMethod(true);
      return false;
    case WM_KILLFOCUS:
      SwitchInputMethod(false);
      return false;
    case WM_NCCALCSIZE: {
      // The default handler computes the client area first. It is then shrunk by the bevel on
      // every side, and the clamps keep it from inverting when the window is smaller than twice
      // the bevel.
      result = DefaultHandler(msg, wp, lp);
      int b = BevelWidth();
      if (b > 0) {
        RECT* r = reinterpret_cast<RECT*>(lp);  // first rectangle in both forms
        r->left += b;
        r->top += b;
        r->right -= b;
        r->bottom -= b;
        if (r->right < r->left) r->right = r->left;
        if (r->bottom < r->top) r->bottom = r->top;
      }
      return true;
    }
    case WM_NCPAINT: {
      // The default handler draws the system border first. A face-coloured band b pixels wide is
      // then painted over the outer edge, with a one-pixel outline at the very edge.
      result = DefaultHandler(msg, wp, lp);
      int b = BevelWidth();
      if (b > 0) {
        const WindowDc dc(hwnd_, WindowDc::Area::Window);
        RECT wr;
        GetWindowRect(hwnd_, &wr);
        // The window rectangle is moved to the origin because the window DC's coordinates start at
        // the window's top-left corner.
        OffsetRect(&wr, -wr.left, -wr.top);
        const TStyle& s = CurrentStyle();
        FrameSolid(dc.Get(), wr, s.EditFace, b);
        FrameSolid(dc.Get(), wr, StyleApplied() ? s.Border : GetSysColor(COLOR_BTNSHADOW), 1);
      }
      return true;
    }
    default:
      break;
  }
  return TControl::HandleMessage(msg, wp, lp, result);
}

bool TMemo::HandleParentNotify(UINT msg, WPARAM wp, LPARAM, LRESULT& result) {
  // Read-only edits ask with WM_CTLCOLORSTATIC and editable ones with WM_CTLCOLOREDIT. Both get
  // the edit text colour, the edit face and a brush of that face.
  if (msg == WM_CTLCOLORSTATIC || msg == WM_CTLCOLOREDIT) {
    const TStyle& s = CurrentStyle();
    HDC dc = reinterpret_cast<HDC>(wp);
    SetTextColor(dc, ResolveColor(font_.Color, s.EditText));
    SetBkColor(dc, s.EditFace);
    result = reinterpret_cast<LRESULT>(CachedBrush(s.EditFace));
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- TMemoLines

void TMemoLines::Clear() { Assign({}); }

void TMemoLines::Assign(std::vector<String> lines) {
  // Takes the lines by value and moves them in, then updates the window if there is one.
  lines_ = std::move(lines);
  memo_.SyncText();
}

void TMemoLines::LoadFromBytes(const void* data, size_t size, UINT ansiCodePage) {
  Assign(DecodeTextLines(data, size, ansiCodePage));
}

void TMemoLines::LoadFromStream(const TResourceStream& stream, UINT ansiCodePage) {
  LoadFromBytes(stream.Memory(), stream.Size(), ansiCodePage);
}

String TMemoLines::Text() const {
  String t;
  // Every line ends with CRLF, including the last, so an empty list gives an empty string.
  for (const auto& l : lines_) {
    t += l;
    t += L"\r\n";
  }
  return t;
}

std::vector<String> DecodeTextLines(const void* data, size_t size, UINT ansiCodePage) {
  const auto* b = static_cast<const unsigned char*>(data);
  String text;
  // The encoding is chosen by byte-order mark: UTF-8, UTF-16 little- or big-endian, and otherwise
  // the given ANSI code page.
  if (size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    text = Utf8ToWide(std::string_view(reinterpret_cast<const char*>(b) + 3, size - 3));
  } else if (size >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
    // FF FE marks little-endian. Bytes are paired after the mark, so FF FE 41 00 gives L"A". An
    // odd trailing byte is dropped.
    const bool little = b[0] == 0xFF;
    for (size_t i = 2; i + 1 < size; i += 2)
      text += static_cast<wchar_t>(little ? (b[i] | (b[i + 1] << 8)) : ((b[i] << 8) | b[i + 1]));
  } else if (size > 0) {
    // The first call only sizes the result. Since size is above zero, a count of zero or less
    // means the bytes cannot be converted.
    int n = MultiByteToWideChar(ansiCodePage, 0, reinterpret_cast<const char*>(b), static_cast<int>(size), nullptr, 0);
    if (n <= 0) throw Exception(L"Cannot decode text in code page " + DecimalText(ansiCodePage));
    text.resize(static_cast<size_t>(n));
    MultiByteToWideChar(ansiCodePage, 0, reinterpret_cast<const char*>(b), static_cast<int>(size), text.data(), n);
  }
  std::vector<String> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != L'\r' && text[i] != L'\n') continue;
    lines.push_back(text.substr(start, i - start));
    // CRLF counts as one break, and a lone CR or LF each also ends a line. So "a\n\nb" gives "a",
    // "", "b".
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
    start = i + 1;
  }
  // A final line without a terminator is kept, but text that ends with a break adds no empty line.
  // So "a\r\n" gives just "a".
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// ---------------------------------------------------------------- TProgressBar

TControl::CreateParams TProgressBar::GetCreateParams() {
  CreateParams cp;
  cp.className = PROGRESS_CLASSW;
  cp.style = PBS_SMOOTH;
  cp.subclass = true;
  return cp;
}

void TProgressBar::AfterCreate() {
  if (StyleApplied()) {
    // Themed progress bars ignore custom colours; draw this one classic.
    if (const auto setWindowTheme = SystemFunctions::SetWindowTheme()) setWindowTheme(hwnd_, L" ", L" ");
    SendMessageW(hwnd_, PBM_SETBARCOLOR, 0, static_cast<LPARAM>(CurrentStyle().Accent));
    SendMessageW(hwnd_, PBM_SETBKCOLOR, 0, static_cast<LPARAM>(CurrentStyle().ProgressTrack));
  }
  // The range goes first, because the control clamps PBM_SETPOS to its current range.
  SendMessageW(hwnd_, PBM_SETRANGE32, static_cast<WPARAM>(min_), static_cast<LPARAM>(max_));
  SendMessageW(hwnd_, PBM_SETSTEP, static_cast<WPARAM>(step_), 0);
  SendMessageW(hwnd_, PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}

void TProgressBar::SetMin(int v) {
  min_ = v;
  // Only position_ is pulled up to the new minimum here. The window receives only the new range.
  if (position_ < min_) position_ = min_;
  if (hwnd_) SendMessageW(hwnd_, PBM_SETRANGE32, static_cast<WPARAM>(min_), static_cast<LPARAM>(max_));
}

void TProgressBar::SetMax(int v) {
  max_ = v;
  if (position_ > max_) position_ = max_;
  if (hwnd_) SendMessageW(hwnd_, PBM_SETRANGE32, static_cast<WPARAM>(min_), static_cast<LPARAM>(max_));
}

void TProgressBar::SetStep(int v) {
  step_ = v;
  if (hwnd_) SendMessageW(hwnd_, PBM_SETSTEP, static_cast<WPARAM>(step_), 0);
}

void TProgressBar::SetPosition(int v) {
  // Clamping between the smaller and larger bound keeps std::clamp's requirement lo <= hi when
  // min_ exceeds max_. For example, with min 10 and max 0, a value of 15 becomes 10.
  position_ = std::clamp(v, std::min(min_, max_), std::max(min_, max_));
  if (hwnd_) SendMessageW(hwnd_, PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}
