// Forms: building from a stored description, the frame, DPI changes.
#include <functional>
#include <map>
#include <set>

#include "UiInternal.h"

namespace {

using Factory = std::function<TComponent*(TComponent* owner)>;

// The class names a description may use for child objects, each mapped to a maker that creates the
// component with the given owner. The map is built once, on the first call. Build throws for any
// child class not listed here.
const std::map<String, Factory>& Factories() {
  static const std::map<String, Factory> f = {
      {L"TButton", [](TComponent* o) { return new TButton(o); }},
      {L"TCheckBox", [](TComponent* o) { return new TCheckBox(o); }},
      {L"TGroupBox", [](TComponent* o) { return new TGroupBox(o); }},
      {L"TMemo", [](TComponent* o) { return new TMemo(o); }},
      {L"TStatusBar", [](TComponent* o) { return new TStatusBar(o); }},
      {L"TProgressBar", [](TComponent* o) { return new TProgressBar(o); }},
      {L"TImageList", [](TComponent* o) { return new TImageList(o); }},
  };
  return f;
}

// Only a group box or a form may hold child objects. Build throws when any other component has
// children in the description.
bool IsContainer(const TComponent* c) {
  return dynamic_cast<const TGroupBox*>(c) != nullptr || dynamic_cast<const TForm*>(c) != nullptr;
}

}  // namespace

// A form has no parent control and stays hidden until Show.
TForm::TForm() : TControl(nullptr) {
  font_.Name = L"Tahoma";
  visible_ = false;
}

// Clears the application's main-form pointer when the main form is destroyed, so MainForm()
// returns null rather than a freed form.
TForm::~TForm() {
  if (Application->mainForm_ == this) Application->mainForm_ = nullptr;
}

// Both kinds of handler share one map, so a name holds only the last handler registered under it,
// whichever kind it is.
void TForm::RegisterHandler(const String& name, TNotifyEvent handler) { handlers_[name] = std::move(handler); }
void TForm::RegisterHandler(const String& name, TDrawPanelEvent handler) { handlers_[name] = std::move(handler); }

const THandler& TForm::Handler(const String& name) const {
  auto it = handlers_.find(name);
  if (it == handlers_.end()) throw Exception(L"Unknown handler '" + name + L"' in class " + className_);
  return it->second;
}

// Searches depth-first through the owned components, checking each component before the ones it
// owns. The first one with the name wins. Null when none matches.
TComponent* TForm::FindComponent(const String& name) const {
  std::function<TComponent*(const TComponent*)> find = [&](const TComponent* c) -> TComponent* {
    for (TComponent* o : c->Components()) {
      if (o->Name() == name) return o;
      if (TComponent* d = find(o)) return d;
    }
    return nullptr;
  };
  return find(this);
}

// The steps run in order: the form's own properties, then every child, then the fields, then the
// window. A field mismatch therefore throws before any window exists. A second call throws once
// the handle has been made.
void TForm::Build(const TObjectDesc& desc) {
  if (hwnd_) throw Exception(L"Form " + Name() + L" is already built");
  className_ = desc.ClassName;
  SetName(desc.Name);
  TLoadContext ctx{this, GetModuleHandleW(nullptr)};
  for (const auto& p : desc.Properties) ApplyProperty(p, ctx);

  // Seeded with the form's own name, so a child that reuses it is rejected as a duplicate.
  std::set<String> names{desc.Name};
  std::function<void(TControl*, const TObjectDesc&)> addChildren = [&](TControl* parent, const TObjectDesc& d) {
    for (const auto& cd : d.Children) {
      auto f = Factories().find(cd.ClassName);
      if (f == Factories().end())
        throw Exception(L"Unknown class '" + cd.ClassName + L"' of " + cd.Name + L" (line " + DecimalText(cd.Line) + L")");
      if (!names.insert(cd.Name).second) throw Exception(L"Component name '" + cd.Name + L"' used twice");
      // The form owns every component, however deeply it is nested. The container only becomes the
      // parent control.
      TComponent* c = f->second(this);
      c->SetName(cd.Name);
      auto* control = dynamic_cast<TControl*>(c);
      if (control) control->SetParent(parent);
      for (const auto& p : cd.Properties) c->ApplyProperty(p, ctx);
      // The children check comes after the component is made and its properties applied. A
      // non-container with children throws while the component stays owned by the form.
      if (!cd.Children.empty()) {
        if (!control || !IsContainer(control))
          throw Exception(L"" + cd.Name + L" (" + cd.ClassName + L") cannot hold other components");
        addChildren(control, cd);
      }
    }
  };
  addChildren(this, desc);

  // A registered field with no component of that name is left untouched. Only a component of the
  // wrong class throws.
  for (const auto& [name, bind] : fields_) {
    TComponent* c = FindComponent(name);
    if (c && !bind(c)) throw Exception(L"Field '" + name + L"' does not fit the class of its component");
  }
  CreateHandle();
}

// A sizeable form gets the thick frame and any enabled boxes, and a single-border form gets the
// boxes without the frame. A dialog gets the modal frame and no boxes, whatever BorderIcons says.
TControl::CreateParams TForm::GetCreateParams() {
  CreateParams cp;
  cp.className = ToolkitClass(className_, CS_DBLCLKS);
  cp.style = WS_CLIPCHILDREN | WS_CAPTION;
  if (systemMenu_) cp.style |= WS_SYSMENU;
  if (borderStyle_ == TFormBorderStyle::bsSizeable) {
    cp.style |= WS_THICKFRAME;
    if (minimizeBox_) cp.style |= WS_MINIMIZEBOX;
    if (maximizeBox_) cp.style |= WS_MAXIMIZEBOX;
  } else if (borderStyle_ == TFormBorderStyle::bsSingle) {
    if (minimizeBox_) cp.style |= WS_MINIMIZEBOX;
    if (maximizeBox_) cp.style |= WS_MAXIMIZEBOX;
  } else {
    cp.exStyle |= WS_EX_DLGMODALFRAME;
  }
  cp.exStyle |= WS_EX_CONTROLPARENT;
  // Only the main form, or a form built while there is no main form yet, gets its own task-bar
  // button.
  if (Application->MainFormOnTaskbar() && (!Application->MainForm() || Application->MainForm() == this))
    cp.exStyle |= WS_EX_APPWINDOW;
  // The DPI of the primary monitor, where the window first appears.
  dpi_ = DpiForPrimaryMonitor();
  return cp;
}

// The client size is kept at 96 DPI and scaled here. For example, ClientWidth 352 at 144 DPI
// becomes MulDiv(352, 144, 96) = 528 pixels. If the client then measures 526, dw is 2 and the
// window is widened by 2.
void TForm::UpdateDpi() {
  if (!hwnd_) return;
  RECT r{0, 0, MulDiv(clientWidth_, dpi_, 96), MulDiv(clientHeight_, dpi_, 96)};
  AdjustWindowRectForDpi(&r, static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_STYLE)),
                         static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_EXSTYLE)), dpi_);
  SetWindowPos(hwnd_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Frame metrics may differ from the estimate: correct to the exact client size.
  RECT c;
  GetClientRect(hwnd_, &c);
  const int dw = MulDiv(clientWidth_, dpi_, 96) - c.right, dh = MulDiv(clientHeight_, dpi_, 96) - c.bottom;
  if (dw || dh) {
    RECT w;
    GetWindowRect(hwnd_, &w);
    SetWindowPos(hwnd_, nullptr, 0, 0, w.right - w.left + dw, w.bottom - w.top + dh, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  TControl::UpdateDpi();
}

void TForm::Show() {
  if (!hwnd_) return;
  // Centres only on the first show, using the primary screen's size. For example, a 600-pixel-wide
  // window on a 1920 screen goes to x = 660.
  if (!shownOnce_ && position_ == TPosition::poScreenCenter) {
    RECT w;
    GetWindowRect(hwnd_, &w);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    SetWindowPos(hwnd_, nullptr, (sw - (w.right - w.left)) / 2, (sh - (w.bottom - w.top)) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  shownOnce_ = true;
  visible_ = true;
  ShowWindow(hwnd_, SW_SHOW);
  UpdateWindow(hwnd_);
}

// Names not handled here fall through to TControl.
void TForm::ApplyProperty(const TPropertyDesc& p, TLoadContext& ctx) {
  const String& n = p.Name;
  if (n == L"ClientWidth") {
    clientWidth_ = static_cast<int>(PropInt(p));
  } else if (n == L"ClientHeight") {
    clientHeight_ = static_cast<int>(PropInt(p));
  } else if (n == L"Position") {
    static constexpr TWord<TPosition> kPositions[] = {{L"poScreenCenter", TPosition::poScreenCenter},
                                                      {L"poDesigned", TPosition::poDesigned}};
    position_ = PropWord(p, kPositions);
  } else if (n == L"BorderStyle") {
    static constexpr TWord<TFormBorderStyle> kStyles[] = {{L"bsSingle", TFormBorderStyle::bsSingle},
                                                          {L"bsSizeable", TFormBorderStyle::bsSizeable},
                                                          {L"bsDialog", TFormBorderStyle::bsDialog}};
    borderStyle_ = PropWord(p, kStyles);
  } else if (n == L"BorderIcons") {
    static constexpr TWord<bool TForm::*> kIcons[] = {
        {L"biSystemMenu", &TForm::systemMenu_}, {L"biMinimize", &TForm::minimizeBox_}, {L"biMaximize", &TForm::maximizeBox_}};
    const auto icons = PropWordSet(p, kIcons);
    // The listed set replaces the defaults: all three boxes are cleared first, so an empty set []
    // turns off every icon.
    systemMenu_ = minimizeBox_ = maximizeBox_ = false;
    for (bool TForm::*icon : icons) this->*icon = true;
  } else if (n == L"Color") {
    color_ = PropColor(p);
  } else if (n == L"PixelsPerInch") {
    if (PropInt(p) != 96) BadValue(p);  // descriptions are made for 96 DPI
  } else if (n == L"OnCreate") {
    OnCreate = NotifyHandler(ctx, p);
  } else {
    TControl::ApplyProperty(p, ctx);
  }
}

bool TForm::HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT rc;
      GetClientRect(hwnd_, &rc);
      const TStyle& s = CurrentStyle();
      // Fills with the style's window colour when a style is applied, or when Color is left at
      // default or set to the COLOR_BTNFACE-based value. Otherwise the property colour is resolved
      // against that window colour.
      COLORREF c = StyleApplied() || color_ == clDefault || color_ == (0x80000000u | COLOR_BTNFACE) ? s.Window : ResolveColor(color_, s.Window);
      FillSolid(reinterpret_cast<HDC>(wp), rc, c);
      result = 1;
      return true;
    }
    case WM_DPICHANGED: {
      // Takes the new DPI from the high word. Only the position of the suggested rectangle is
      // used; UpdateDpi recomputes the size from the 96-DPI client size.
      dpi_ = HIWORD(wp);
      const RECT* suggested = reinterpret_cast<const RECT*>(lp);
      SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      UpdateDpi();
      result = 0;
      return true;
    }
    case WM_ACTIVATE:
      // When the form is deactivated, it remembers which child held focus. On activation it gives
      // focus back to that child if it is still a live child of the form, and otherwise to the
      // first tab stop.
      if (LOWORD(wp) == WA_INACTIVE) {
        HWND f = GetFocus();
        if (f && IsChild(hwnd_, f)) lastFocus_ = f;
      } else {
        HWND target = (lastFocus_ && IsWindow(lastFocus_) && IsChild(hwnd_, lastFocus_)) ? lastFocus_ : GetNextDlgTabItem(hwnd_, nullptr, FALSE);
        if (target) ::SetFocus(target);
      }
      result = 0;
      return true;
    case WM_DESTROY:
      // Closing the main form ends the message loop. Returning false still lets the base handling
      // run.
      if (Application->MainForm() == this) PostQuitMessage(0);
      return false;
    default:
      break;
  }
  return TControl::HandleMessage(msg, wp, lp, result);
}
