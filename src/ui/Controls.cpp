// Components and the control core: window creation, the shared window
// procedure, reflection of parent notifications, DPI and font handling.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <map>
#include <unordered_map>

#include "UiInternal.h"

// ---------------------------------------------------------------- helpers

long long PropInt(const TPropertyDesc& p) {
  // Returns the number only when the description holds an integer. BadValue always throws, so a
  // quoted or identifier value never gets this far.
  if (p.Value.kind != TPropertyValue::Kind::Integer) BadValue(p);
  return p.Value.Integer;
}

// Accepts only the identifiers true and false, with a-z folded, so "TRUE" and "False" pass. A
// quoted "true" or an integer 1 reaches BadValue and throws.
bool PropBool(const TPropertyDesc& p) {
  if (p.Value.kind == TPropertyValue::Kind::Identifier) {
    String v = AsciiLowerCase(p.Value.Text);
    if (v == L"true") return true;
    if (v == L"false") return false;
  }
  BadValue(p);
}

// Only a quoted string is accepted; a bare identifier such as Hello is rejected, so captions and
// font names must be quoted in a description.
String PropString(const TPropertyDesc& p) {
  if (p.Value.kind != TPropertyValue::Kind::QuotedString) BadValue(p);
  return p.Value.Text;
}

String PropIdent(const TPropertyDesc& p) {
  if (p.Value.kind != TPropertyValue::Kind::Identifier) BadValue(p);
  return p.Value.Text;
}

// The message carries the property name and its line in the description, so a bad form resource
// points at its source line.
void UnknownProperty(const TPropertyDesc& p) {
  throw Exception(L"Unknown property '" + p.Name + L"' (line " + DecimalText(p.Line) + L")");
}

void BadValue(const TPropertyDesc& p) {
  throw Exception(L"Invalid value for property '" + p.Name + L"' (line " + DecimalText(p.Line) + L")");
}

// Looks the identifier up among the form's handlers. std::get_if yields null when the handler
// variant holds another signature, for example a draw-panel handler named for OnClick, and that
// mismatch throws with both names.
TNotifyEvent NotifyHandler(TLoadContext& ctx, const TPropertyDesc& p) {
  const THandler& h = ctx.form->Handler(PropIdent(p));
  if (auto* n = std::get_if<TNotifyEvent>(&h)) return *n;
  throw Exception(L"Handler '" + p.Value.Text + L"' does not fit event '" + p.Name + L"'");
}

TDrawPanelEvent DrawPanelHandler(TLoadContext& ctx, const TPropertyDesc& p) {
  const THandler& h = ctx.form->Handler(PropIdent(p));
  if (auto* n = std::get_if<TDrawPanelEvent>(&h)) return *n;
  throw Exception(L"Handler '" + p.Value.Text + L"' does not fit event '" + p.Name + L"'");
}

TAlignment PropAlignment(const TPropertyDesc& p) {
  static constexpr TWord<TAlignment> kWords[] = {{L"taLeftJustify", TAlignment::taLeftJustify},
                                                 {L"taRightJustify", TAlignment::taRightJustify},
                                                 {L"taCenter", TAlignment::taCenter}};
  return PropWord(p, kWords);
}

// An integer passes through unchanged as a literal colour. A word maps through the table, where
// system colours are stored as the high bit plus the system colour index and are only turned into
// real colours by ResolveColor.
COLORREF PropColor(const TPropertyDesc& p) {
  if (p.Value.kind == TPropertyValue::Kind::Integer) return static_cast<COLORREF>(p.Value.Integer);
  static constexpr TWord<COLORREF> kWords[] = {
      {L"clDefault", clDefault},
      {L"clBtnFace", 0x80000000u | COLOR_BTNFACE},
      {L"clWindow", 0x80000000u | COLOR_WINDOW},
      {L"clWindowText", 0x80000000u | COLOR_WINDOWTEXT},
      {L"clBtnText", 0x80000000u | COLOR_BTNTEXT},
      {L"clBlack", RGB(0, 0, 0)},
      {L"clWhite", RGB(255, 255, 255)},
  };
  return PropWord(p, kWords);
}

// Colour values with the high bit set name a system colour (as VCL's clXxx).
COLORREF ResolveColor(COLORREF c, COLORREF fallback) {
  // clDefault is tested before the high-bit test, so it always yields the caller's fallback and
  // never reaches GetSysColor.
  if (c == clDefault) return fallback;
  // The low byte is the system colour index. For example, clBtnFace, stored as 0x80000000 |
  // COLOR_BTNFACE, resolves to GetSysColor(COLOR_BTNFACE).
  if (c & 0x80000000u) return GetSysColor(static_cast<int>(c & 0xFF));
  return c;
}

HBRUSH CachedBrush(COLORREF color) {
  // A handful of style colours, each made once and kept for the process.
  static std::map<COLORREF, GdiObject<HBRUSH>> brushes;
  // Brushes are keyed by exact colour and never released before the process ends, so callers must
  // not delete the returned handle.
  auto it = brushes.find(color);
  if (it == brushes.end()) it = brushes.emplace(color, GdiObject<HBRUSH>(CreateSolidBrush(color))).first;
  return it->second.Get();
}

void FillSolid(HDC dc, const RECT& rc, COLORREF color) {
  // ExtTextOutW with ETO_OPAQUE and no text fills rc with the background colour. The old
  // background colour is put back afterwards, so the caller's DC state is unchanged.
  COLORREF old = SetBkColor(dc, color);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
  SetBkColor(dc, old);
}

void FrameSolid(HDC dc, const RECT& rc, COLORREF color, int width) {
  // Draws width nested one-pixel rings, each inset one pixel further. Rc {0,0,10,4} with width 3
  // draws two rings; at i=2 the ring {2,2,8,2} has no height and the loop stops.
  for (int i = 0; i < width; ++i) {
    RECT r{rc.left + i, rc.top + i, rc.right - i, rc.bottom - i};
    if (r.right <= r.left || r.bottom <= r.top) break;
    FillSolid(dc, {r.left, r.top, r.right, r.top + 1}, color);
    FillSolid(dc, {r.left, r.bottom - 1, r.right, r.bottom}, color);
    FillSolid(dc, {r.left, r.top, r.left + 1, r.bottom}, color);
    FillSolid(dc, {r.right - 1, r.top, r.right, r.bottom}, color);
  }
}

namespace {

// The keyboard focus mark inside a button. On the accent face a ring in the
// accent text colour, two pixels wide at 96 DPI, stands out as plainly as the
// caption; the system look keeps the system's dotted rectangle.
void DrawButtonFocus(HDC dc, const RECT& rc, int dpi) {
  const TStyle& s = CurrentStyle();
  // The inset is a 96-DPI value scaled to the DPI: the style's FocusInset, or 3 for the system
  // look. For example, 3 at 192 DPI becomes 6.
  const int inset = MulDiv(StyleApplied() ? s.FocusInset : 3, dpi, 96);
  RECT fr{rc.left + inset, rc.top + inset, rc.right - inset, rc.bottom - inset};
  if (StyleApplied()) {
    // max keeps the ring at least one pixel wide even at a DPI low enough for MulDiv to round 2
    // down to 0.
    FrameSolid(dc, fr, s.AccentText, std::max(1, MulDiv(2, dpi, 96)));
    return;
  }
  // The dotted rectangle is drawn with the DC's text and background colours. Fixing them to black
  // and white keeps the mark from depending on colours left in the DC by earlier drawing.
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  DrawFocusRect(dc, &fr);
}

}  // namespace

void DrawPushButton(HDC dc, RECT rc, const String& text, HFONT font, ButtonState st, int dpi) {
  const TStyle& s = CurrentStyle();
  COLORREF textColor;
  if (StyleApplied()) {
    // Precedence is disabled, then pressed, then hot, then the plain accent, so a disabled button
    // never shows a hover or pressed face.
    COLORREF face = st.disabled ? s.DisabledFace : st.pressed ? s.AccentPressed : st.hot ? s.AccentHot : s.Accent;
    FillSolid(dc, rc, face);
    // A border is drawn only when the style sets a positive width, scaled from 96 DPI. A disabled
    // button uses the plain Border colour.
    if (s.ButtonBorderWidth > 0)
      FrameSolid(dc, rc, st.disabled ? s.Border : s.AccentPressed, MulDiv(s.ButtonBorderWidth, dpi, 96));
    textColor = st.disabled ? s.DisabledText : s.AccentText;
  } else {
    UINT flags = DFCS_BUTTONPUSH | (st.pressed ? DFCS_PUSHED : 0) | (st.disabled ? DFCS_INACTIVE : 0);
    DrawFrameControl(dc, &rc, DFC_BUTTON, flags);
    textColor = GetSysColor(st.disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
  }
  RECT tr = rc;
  // A pressed caption shifts one pixel right and down, which matches the look of a pushed frame.
  if (st.pressed) OffsetRect(&tr, 1, 1);
  {
    // SelectScope puts the previous font back when the block ends. A null font falls back to the
    // stock GUI font.
    const SelectScope selected(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, textColor);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  // The focus mark is drawn last so it lies over the face and caption. A disabled button gets
  // none.
  if (st.focused && !st.disabled) DrawButtonFocus(dc, rc, dpi);
}

// ---------------------------------------------------------------- clicks

TClickTracker::Outcome TClickTracker::Track(HWND hwnd, UINT msg, LPARAM lp) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    // A double-click counts as a press too, since a class with double-click styles receives this
    // message instead of a second button-down.
    case WM_LBUTTONDBLCLK:
      SetCapture(hwnd);
      pressed_ = true;
      return Outcome::Handled;
    case WM_LBUTTONUP: {
      // A release without a press that started on this window is consumed but never counted as a
      // click.
      if (!pressed_) return Outcome::Handled;
      pressed_ = false;
      ReleaseCapture();
      // The short casts keep the sign. While the mouse is captured, a release left of the window
      // arrives as 0xFFFB, becomes -5, and fails PtInRect.
      const POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      RECT rc;
      GetClientRect(hwnd, &rc);
      return PtInRect(&rc, pt) ? Outcome::Clicked : Outcome::Handled;
    }
    // Losing the capture cancels the press, so a later release is no click. This case is also
    // reached from the ReleaseCapture above, after pressed_ is already false.
    case WM_CAPTURECHANGED:
      pressed_ = false;
      return Outcome::NotMouse;
    default:
      return Outcome::NotMouse;
  }
}

// ---------------------------------------------------------------- DPI

int DpiForWindow(HWND hwnd) {
  // GetDpiForWindow returns 0 for a handle it cannot use. In that case, or with a null handle, the
  // screen DC's LOGPIXELSY is used, and 96 when even that is not positive.
  const auto fn = SystemFunctions::GetDpiForWindow();  // Windows 10
  if (fn && hwnd) {
    UINT d = fn(hwnd);
    if (d) return static_cast<int>(d);
  }
  const WindowDc screen(nullptr);
  const int d = GetDeviceCaps(screen.Get(), LOGPIXELSY);
  return d > 0 ? d : 96;
}

int DpiForPrimaryMonitor() {
  // shcore.dll came with Windows 8.1.
  if (const auto fn = SystemFunctions::GetDpiForMonitor()) {
    UINT x = 0, y = 0;
    // MonitorFromPoint with MONITOR_DEFAULTTOPRIMARY finds the primary monitor. Only the vertical
    // DPI is used, and a zero answer falls back to DpiForWindow(nullptr).
    if (SUCCEEDED(fn(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), SystemApi::kEffectiveDpi, &x, &y)) && y)
      return static_cast<int>(y);
  }
  return DpiForWindow(nullptr);
}

bool AdjustWindowRectForDpi(RECT* rc, DWORD style, DWORD exStyle, int dpi) {
  if (const auto fn = SystemFunctions::AdjustWindowRectExForDpi())  // Windows 10
    return fn(rc, style, FALSE, exStyle, static_cast<UINT>(dpi)) != FALSE;
  // Without the per-DPI call, the frame is measured with the metrics of the system DPI instead of
  // the dpi asked for.
  return AdjustWindowRectEx(rc, style, FALSE, exStyle) != FALSE;
}

LOGFONTW SystemFontForDpi(bool statusFont, int dpi) {
  const auto fn = SystemFunctions::SystemParametersInfoForDpi();  // Windows 10
  NONCLIENTMETRICSW ncm{};
  ncm.cbSize = sizeof(ncm);
  bool scaled = false;
  // The per-DPI query returns metrics already scaled for dpi. Otherwise the metrics come at the
  // system DPI, and if even that fails a -12 Tahoma font stands in for both fonts.
  if (fn && fn(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0, static_cast<UINT>(dpi))) {
    scaled = true;
  } else if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0)) {
    ncm.lfStatusFont = ncm.lfMessageFont = LOGFONTW{};
    ncm.lfStatusFont.lfHeight = ncm.lfMessageFont.lfHeight = -12;
    lstrcpyW(ncm.lfStatusFont.lfFaceName, L"Tahoma");
    lstrcpyW(ncm.lfMessageFont.lfFaceName, L"Tahoma");
  }
  LOGFONTW lf = statusFont ? ncm.lfStatusFont : ncm.lfMessageFont;
  // Unscaled heights are rescaled from the screen's DPI to dpi. For example, -12 at 96 becomes -18
  // at 144; MulDiv keeps the negative sign, which means character height.
  if (!scaled) lf.lfHeight = MulDiv(lf.lfHeight, dpi, DpiForWindow(nullptr));
  return lf;
}

// ---------------------------------------------------------------- window procedures

namespace {

// The control of each toolkit window, kept by the process itself rather than
// as a window property: the toolkit looks the control up for every message,
// and under Wine every property look-up is a round trip to the wineserver
// (about 190 of them before the main window's first paint).
std::unordered_map<HWND, TControl*>& ControlsByHandle() {
  static std::unordered_map<HWND, TControl*> controls;
  return controls;
}

// An exception from the control is reported, and the message then goes to default handling as if
// it had not been handled. The map entry is dropped only after WM_NCDESTROY has been handled, so
// the control still sees that message.
LRESULT Dispatch(TControl* c, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, bool subclassed) {
  LRESULT result = 0;
  bool handled = false;
  try {
    handled = c->HandleMessage(msg, wp, lp, result);
  } catch (...) {
    Application->HandleException(std::current_exception());
    handled = false;
  }
  if (!handled) result = subclassed ? DefaultSubclassProc(hwnd, msg, wp, lp) : DefWindowProcW(hwnd, msg, wp, lp);
  // The window's last message: the handle no longer names the control.
  if (msg == WM_NCDESTROY) ControlsByHandle().erase(hwnd);
  return result;
}

LRESULT CALLBACK ToolkitWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Messages that come before WM_NCCREATE find no control and go straight to DefWindowProcW.
  // Windows made with a null create parameter, the subclassed ones, are entered into the map by
  // CreateHandle instead.
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    if (cs->lpCreateParams) ControlsByHandle()[hwnd] = static_cast<TControl*>(cs->lpCreateParams);
  }
  TControl* c = TControl::FromHandle(hwnd);
  if (!c) return DefWindowProcW(hwnd, msg, wp, lp);
  return Dispatch(c, hwnd, msg, wp, lp, false);
}

// Serves system window classes subclassed by CreateHandle. An unknown handle goes to the next
// subclass procedure in the chain.
LRESULT CALLBACK ToolkitSubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
  TControl* c = TControl::FromHandle(hwnd);
  if (!c) return DefaultSubclassProc(hwnd, msg, wp, lp);
  return Dispatch(c, hwnd, msg, wp, lp, true);
}

}  // namespace

const wchar_t* ToolkitClass(const String& name, UINT classStyle) {
  // Window classes are registered once per process (the system keeps them
  // until it ends), so the names registered are kept for the process too.
  static std::map<String, String> registered;
  // The map's own string keeps the returned pointer valid for the process. A later call with the
  // same name but another classStyle gets the first registration unchanged.
  auto it = registered.find(name);
  if (it != registered.end()) return it->second.c_str();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = classStyle;
  wc.lpfnWndProc = ToolkitWndProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hIcon = LoadIconW(GetModuleHandleW(nullptr), L"MAINICON");
  wc.lpszClassName = name.c_str();
  // A class already registered by other code under this name is accepted rather than treated as an
  // error.
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw Exception(L"Cannot register window class " + name);
  return registered.emplace(name, name).first->second.c_str();
}

// ---------------------------------------------------------------- TComponent

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  // The owner records each owned component so its destructor can delete them.
  if (owner_) owner_->owned_.push_back(this);
}

TComponent::~TComponent() {
  while (!owned_.empty()) delete owned_.back();
  if (owner_) {
    auto& v = owner_->owned_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
}

// Tag is checked to be an integer and then discarded. Any other name that reaches this level is an
// unknown property and throws.
void TComponent::ApplyProperty(const TPropertyDesc& prop, TLoadContext&) {
  if (prop.Name == L"Tag") {
    PropInt(prop);
    return;
  }
  UnknownProperty(prop);
}

// ---------------------------------------------------------------- TControl

TControl::TControl(TComponent* owner) : TComponent(owner) {}

// Children are only unlinked here, not deleted; deleting them is left to their owner, if they have
// one.
TControl::~TControl() {
  DestroyHandle();
  for (TControl* child : children_) child->parent_ = nullptr;
  if (parent_) {
    auto& v = parent_->children_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
}

TControl* TControl::FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  const auto& controls = ControlsByHandle();
  const auto it = controls.find(hwnd);
  return it == controls.end() ? nullptr : it->second;
}

// Moving a control moves its window too: the window is re-parented when the new parent has a
// window, and destroyed when it has none. A control with no window yet gets one once the new
// parent has a window.
void TControl::SetParent(TControl* parent) {
  if (parent == parent_) return;
  if (parent_) {
    auto& v = parent_->children_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (hwnd_) {
    if (parent_ && parent_->hwnd_) ::SetParent(hwnd_, parent_->hwnd_);
    else DestroyHandle();
  } else if (parent_ && parent_->hwnd_) {
    CreateHandle();
  }
}

// Walks up from the control itself to the nearest form and uses its DPI. A control outside any
// form counts as 96.
int TControl::CurrentDpi() const {
  for (const TControl* c = this; c; c = c->parent_)
    if (auto* f = dynamic_cast<const TForm*>(c)) return f->CurrentDpiValue();
  return 96;
}

// Scales a 96-DPI design value to the current DPI. For example, 75 at 144 DPI gives 112.5, which
// MulDiv rounds to 113.
int TControl::Scale(int v) const { return MulDiv(v, CurrentDpi(), 96); }

RECT TControl::DesignBoundsScaled() const {
  const int w = Scale(design_.right - design_.left);
  const int h = Scale(design_.bottom - design_.top);
  RECT r{Scale(design_.left), Scale(design_.top), 0, 0};
  // An aligned control takes the parent's full client width and its own scaled height. alBottom
  // puts it at the bottom: with a 300-pixel-high parent and h=25, top is 275.
  if (align_ != TAlign::alNone && parent_) {
    RECT pc = parent_->ClientRect();
    r.left = 0;
    r.top = align_ == TAlign::alBottom ? pc.bottom - h : 0;
    r.right = pc.right;
    r.bottom = r.top + h;
    return r;
  }
  r.right = r.left + w;
  r.bottom = r.top + h;
  return r;
}

RECT TControl::ClientRect() const {
  RECT r{0, 0, 0, 0};
  if (hwnd_) GetClientRect(hwnd_, &r);
  else r = {0, 0, Scale(design_.right - design_.left), Scale(design_.bottom - design_.top)};
  return r;
}

void TControl::SetBounds(int left, int top, int width, int height) {
  const int dpi = CurrentDpi();
  // Pixels are stored back as 96-DPI design units. For example, left 150 at 144 DPI is stored as
  // 100. Any alignment is dropped, so these bounds hold from then on.
  design_ = {MulDiv(left, 96, dpi), MulDiv(top, 96, dpi), MulDiv(left + width, 96, dpi), MulDiv(top + height, 96, dpi)};
  align_ = TAlign::alNone;
  if (hwnd_) SetWindowPos(hwnd_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

String TControl::Caption() const {
  if (!hwnd_) return caption_;
  // The buffer takes one more character for the terminator, and the string is cut to the count
  // actually copied, which can be shorter if the text changed meanwhile.
  int n = GetWindowTextLengthW(hwnd_);
  String s(static_cast<size_t>(n) + 1, L'\0');
  n = GetWindowTextW(hwnd_, s.data(), n + 1);
  s.resize(static_cast<size_t>(n));
  return s;
}

void TControl::SetCaption(const String& text) {
  caption_ = text;
  if (hwnd_) {
    SetWindowTextW(hwnd_, text.c_str());
    InvalidateRect(hwnd_, nullptr, TRUE);
  }
}

void TControl::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (hwnd_) {
    EnableWindow(hwnd_, enabled);
    InvalidateRect(hwnd_, nullptr, TRUE);
  }
}

void TControl::SetFocus() {
  if (hwnd_ && IsWindowVisible(hwnd_) && IsWindowEnabled(hwnd_)) ::SetFocus(hwnd_);
}

HFONT TControl::MakeFont(int dpi) const {
  LOGFONTW lf{};
  // font_.Height is a 96-DPI value. Its sign carries the LOGFONT meaning, so a negative height is
  // a character height.
  lf.lfHeight = MulDiv(font_.Height, dpi, 96);
  lf.lfWeight = font_.Bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = font_.Italic;
  lf.lfUnderline = font_.Underline;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = DEFAULT_QUALITY;
  lstrcpynW(lf.lfFaceName, font_.Name.c_str(), LF_FACESIZE);
  return CreateFontIndirectW(&lf);
}

void TControl::ApplyFont() {
  if (!hwnd_) return;
  // The window lets go of the old font before it is deleted.
  GdiObject<HFONT> font(MakeFont(CurrentDpi()));
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), FALSE);
  // The move assignment deletes the old font only after the window already holds the new one.
  hfont_ = std::move(font);
}

void TControl::CreateHandle() {
  if (hwnd_) return;
  auto* form = dynamic_cast<TForm*>(this);
  // A child waits until its parent has a window. The parent's own CreateHandle creates it later in
  // the loop at the end of this method.
  if (!form && (!parent_ || !parent_->hwnd_)) return;
  CreateParams cp = GetCreateParams();
  // A form starts with no size at its design position. Its frame is sized afterwards by UpdateDpi,
  // once its own DPI is known.
  RECT r = form ? RECT{design_.left, design_.top, design_.left, design_.top} : DesignBoundsScaled();
  DWORD style = cp.style;
  if (!form) {
    style |= WS_CHILD | WS_CLIPSIBLINGS;
    if (visible_) style |= WS_VISIBLE;
  }
  if (!enabled_) style |= WS_DISABLED;
  // A form is owned by the hidden application window, unless main forms should appear on the
  // taskbar, in which case it has no owner.
  HWND parentWnd = form ? (Application->MainFormOnTaskbar() ? nullptr : Application->Handle()) : parent_->hwnd_;
  HMENU id = form ? nullptr : reinterpret_cast<HMENU>(static_cast<INT_PTR>(parent_->nextChildId_++));
  hwnd_ = CreateWindowExW(cp.exStyle, cp.className, caption_.c_str(), style, r.left, r.top, r.right - r.left,
                          r.bottom - r.top, parentWnd, id, GetModuleHandleW(nullptr), cp.subclass ? nullptr : this);
  if (!hwnd_) throw Exception(L"Cannot create window for " + Name());
  if (cp.subclass) {
    ControlsByHandle()[hwnd_] = this;
    subclassed_ = SubclassWindow(hwnd_, ToolkitSubclassProc, 1, 0);
  }
  // A child goes to the bottom of its siblings' Z-order (children are made in
  // tab order). Where the system already put it there, moving it would only
  // cost a round of window-position messages.
  if (!form && GetWindow(hwnd_, GW_HWNDNEXT))
    SetWindowPos(hwnd_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (form) {
    // Size the frame for the client area at the window's own DPI.
    form->dpi_ = DpiForWindow(hwnd_);
    form->UpdateDpi();
  }
  ApplyFont();
  AfterCreate();
  // Children in tab order: the Z-order is the dialog navigation order.
  std::vector<TControl*> ordered = children_;
  std::stable_sort(ordered.begin(), ordered.end(), [](TControl* a, TControl* b) {
    // A negative tab order sorts after every set one. stable_sort keeps the order of children_
    // among equal keys.
    int ka = a->tabOrder_ < 0 ? 1 << 30 : a->tabOrder_;
    int kb = b->tabOrder_ < 0 ? 1 << 30 : b->tabOrder_;
    return ka < kb;
  });
  for (TControl* c : ordered) c->CreateHandle();
}

void TControl::DestroyHandle() {
  if (hwnd_) DestroyWindow(hwnd_);  // WM_NCDESTROY clears hwnd_ for this and every child
  hwnd_ = nullptr;
}

void TControl::UpdateDpi() {
  // Forms are not moved here. Every child is repositioned from its design bounds and gets a font
  // for the new DPI, recursively.
  if (hwnd_ && !dynamic_cast<TForm*>(this)) {
    RECT r = DesignBoundsScaled();
    SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ApplyFont();
  for (TControl* c : children_) c->UpdateDpi();
  if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
}

bool TControl::HandleOwnPaint(UINT msg, LRESULT& result) {
  // Answering 1 skips the separate background erase; Paint must therefore cover the whole area it
  // is given.
  if (msg == WM_ERASEBKGND) {
    result = 1;
    return true;
  }
  if (msg != WM_PAINT) return false;
  const PaintScope paint(hwnd_);
  Paint(paint.Dc());
  result = 0;
  return true;
}

LRESULT TControl::DefaultHandler(UINT msg, WPARAM wp, LPARAM lp) {
  return subclassed_ ? DefaultSubclassProc(hwnd_, msg, wp, lp) : DefWindowProcW(hwnd_, msg, wp, lp);
}

// Messages that a parent receives about a child are reflected to the child's HandleParentNotify.
// Only WM_GETFONT and WM_NCDESTROY are treated as the window's own here.
bool TControl::HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  HWND child = nullptr;
  switch (msg) {
    case WM_COMMAND:
      child = reinterpret_cast<HWND>(lp);
      break;
    case WM_NOTIFY:
      child = reinterpret_cast<NMHDR*>(lp)->hwndFrom;
      break;
    case WM_DRAWITEM:
      // A zero control id means a menu item is being drawn, not a child control.
      if (wp) child = reinterpret_cast<DRAWITEMSTRUCT*>(lp)->hwndItem;
      break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
      child = reinterpret_cast<HWND>(lp);
      break;
    case WM_GETFONT:
      // Subclassed system controls keep and answer their own font.
      if (subclassed_) return false;
      result = reinterpret_cast<LRESULT>(FontHandle());  // our own classes keep no font of their own
      return true;
    case WM_NCDESTROY:
      // The default handling still runs (the caller passes the message on).
      if (subclassed_) RemoveSubclass(hwnd_, ToolkitSubclassProc, 1);
      hwnd_ = nullptr;
      subclassed_ = false;
      return false;
    default:
      return false;
  }
  // The self test keeps a control from handling its own notifications as a child's.
  if (child && child != hwnd_) {
    if (TControl* c = FromHandle(child)) return c->HandleParentNotify(msg, wp, lp, result);
  }
  return false;
}

bool TControl::HandleParentNotify(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

void TControl::ApplyProperty(const TPropertyDesc& p, TLoadContext& ctx) {
  const String& n = p.Name;
  // Left and Top move the control and keep its size, while Width and Height work from the current
  // left and top, so the four may appear in any order.
  if (n == L"Left") design_ = {static_cast<LONG>(PropInt(p)), design_.top, static_cast<LONG>(PropInt(p)) + (design_.right - design_.left), design_.bottom};
  else if (n == L"Top") design_ = {design_.left, static_cast<LONG>(PropInt(p)), design_.right, static_cast<LONG>(PropInt(p)) + (design_.bottom - design_.top)};
  else if (n == L"Width") design_.right = design_.left + static_cast<LONG>(PropInt(p));
  else if (n == L"Height") design_.bottom = design_.top + static_cast<LONG>(PropInt(p));
  else if (n == L"Caption") caption_ = PropString(p);
  else if (n == L"Enabled") enabled_ = PropBool(p);
  else if (n == L"Visible") visible_ = PropBool(p);
  else if (n == L"TabOrder") tabOrder_ = static_cast<int>(PropInt(p));
  else if (n == L"Font.Name") font_.Name = PropString(p);
  else if (n == L"Font.Height") font_.Height = static_cast<int>(PropInt(p));
  else if (n == L"Font.Color") font_.Color = PropColor(p);
  else if (n == L"Font.Charset") {
    static constexpr TWord<bool> kCharsets[] = {{L"DEFAULT_CHARSET", true}};
    // Any charset word other than DEFAULT_CHARSET fails. The value is checked but stores nothing.
    PropWord(p, kCharsets);  // the only character set a description may name
  } else if (n == L"Font.Style") {
    static constexpr TWord<bool TFont::*> kStyles[] = {
        {L"fsBold", &TFont::Bold}, {L"fsItalic", &TFont::Italic}, {L"fsUnderline", &TFont::Underline}};
    const auto styles = PropWordSet(p, kStyles);
    // The set replaces all three flags, so an empty style set clears bold, italic and underline.
    font_.Bold = font_.Italic = font_.Underline = false;
    for (bool TFont::*style : styles) font_.*style = true;
  } else if (n == L"ParentFont") {
    // Copies the parent's font as it stands when this line is read; font properties the parent
    // receives later are not copied.
    if (PropBool(p) && parent_) font_ = parent_->font_;
  } else if (n == L"Align") {
    static constexpr TWord<TAlign> kAligns[] = {
        {L"alNone", TAlign::alNone}, {L"alTop", TAlign::alTop}, {L"alBottom", TAlign::alBottom}};
    align_ = PropWord(p, kAligns);
  } else if (n == L"OnClick") {
    // The handler must have the notify-event signature; NotifyHandler throws for any other.
    OnClick = NotifyHandler(ctx, p);
  } else {
    TComponent::ApplyProperty(p, ctx);
  }
}
