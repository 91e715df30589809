// The status bar: panels, painting, the panel-rectangle query and clicks.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "UiInternal.h"

// Starts on the system status-bar font, with a design rectangle 19 high and aligned alBottom.
TStatusBar::TStatusBar(TComponent* owner) : TControl(owner) {
  font_.System = true;
  design_ = {0, 0, 0, 19};
  align_ = TAlign::alBottom;
}

TControl::CreateParams TStatusBar::GetCreateParams() {
  CreateParams cp;
  cp.className = ToolkitClass(L"TStatusBar");
  cp.style = WS_CLIPCHILDREN;
  return cp;
}

HFONT TStatusBar::MakeFont(int dpi) const {
  // While font_.System is set, the font comes from SystemFontForDpi for the given dpi rather than
  // from the control's own font properties, and the caller gets a new HFONT from
  // CreateFontIndirectW.
  if (!font_.System) return TControl::MakeFont(dpi);
  LOGFONTW lf = SystemFontForDpi(true, dpi);
  return CreateFontIndirectW(&lf);
}

TStatusPanel& TStatusBar::AddPanel() {
  // Each panel is held by unique_ptr, so the returned reference stays valid while more panels are
  // added, until panels_ is cleared. Index records the panel's position in panels_.
  panels_.push_back(std::make_unique<TStatusPanel>());
  panels_.back()->Index = PanelCount() - 1;
  if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
  return *panels_.back();
}

void TStatusBar::SetPanelText(int index, const String& text) {
  Panel(index).Text = text;
  if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
}

void TStatusBar::SetSimplePanel(bool simple) {
  simplePanel_ = simple;
  if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
}

int TStatusBar::PanelRight(int index) const {
  RECT client = ClientRect();
  // The last panel always reaches the client's right edge. Other panels add up the design widths
  // of panels 0..index and scale that sum for the dpi. For example, with widths 50, 80 and 40,
  // panel 1 ends at Scale(130) and panel 2 at client.right. The index must be in range for the
  // loop to read panels_.
  if (index == PanelCount() - 1) return client.right;
  int sum = 0;
  for (int i = 0; i <= index; ++i) sum += panels_[static_cast<size_t>(i)]->Width;
  return Scale(sum);
}

RECT TStatusBar::PanelRect(int index) const {
  RECT client = ClientRect();
  // In simple mode every index, even an invalid one, gets the whole client rectangle.
  if (simplePanel_) return client;
  if (index < 0 || index >= PanelCount()) return RECT{0, 0, 0, 0};
  const int left = index == 0 ? 0 : PanelRight(index - 1);
  // Each panel starts where the previous one ends. The max keeps right from falling left of left
  // when the client is narrower than the earlier panels' widths, so that panel gets zero width
  // rather than negative width.
  return RECT{left, client.top, std::max(left, static_cast<int>(PanelRight(index))), client.bottom};
}

namespace {

// One panel of the Panels collection, from its item's properties.
void ApplyPanelProperty(TStatusPanel& panel, const TPropertyDesc& p) {
  // Word tables that PropWord uses to turn the stream's identifiers into enum values.
  static constexpr TWord<TStatusPanelBevel> kBevels[] = {{L"pbNone", TStatusPanelBevel::pbNone},
                                                         {L"pbLowered", TStatusPanelBevel::pbLowered},
                                                         {L"pbRaised", TStatusPanelBevel::pbRaised}};
  static constexpr TWord<TStatusPanelStyle> kStyles[] = {{L"psText", TStatusPanelStyle::psText},
                                                         {L"psOwnerDraw", TStatusPanelStyle::psOwnerDraw}};
  if (p.Name == L"Width") panel.Width = static_cast<int>(PropInt(p));
  else if (p.Name == L"Alignment") panel.Alignment = PropAlignment(p);
  else if (p.Name == L"Text") panel.Text = PropString(p);
  else if (p.Name == L"Bevel") panel.Bevel = PropWord(p, kBevels);
  else if (p.Name == L"Style") panel.Style = PropWord(p, kStyles);
  else UnknownProperty(p);
}

UINT TextAlignment(TAlignment a) {
  // Any alignment other than centre or right-justify draws left.
  return a == TAlignment::taCenter ? DT_CENTER : a == TAlignment::taRightJustify ? DT_RIGHT : DT_LEFT;
}

}  // namespace

void TStatusBar::ApplyProperty(const TPropertyDesc& p, TLoadContext& ctx) {
  const String& n = p.Name;
  if (n == L"Panels") {
    if (p.Value.kind != TPropertyValue::Kind::Collection) BadValue(p);
    // Loading Panels replaces the list rather than appending to it, and AddPanel numbers Index
    // from 0 again.
    panels_.clear();
    for (const auto& item : p.Value.Collection) {
      TStatusPanel& panel = AddPanel();
      for (const auto& ip : item.Properties) ApplyPanelProperty(panel, ip);
    }
  } else if (n == L"SimplePanel") {
    simplePanel_ = PropBool(p);
  } else if (n == L"SizeGrip") {
    // The toolkit's status bar never shows a size grip.
    if (PropBool(p)) BadValue(p);
  } else if (n == L"UseSystemFont") {
    font_.System = PropBool(p);
  } else if (n == L"OnDrawPanel") {
    OnDrawPanel = DrawPanelHandler(ctx, p);
  } else {
    // Any Font.* property turns the system font off. A later UseSystemFont in the stream can turn
    // it back on, so the order of properties matters.
    if (n.rfind(L"Font.", 0) == 0) font_.System = false;
    TControl::ApplyProperty(p, ctx);
  }
}

// ---------------------------------------------------------------- painting

void TStatusBar::Paint(HDC dc) {
  // The face fills the whole client first. In simple mode nothing else is drawn, so no panel text
  // or bevel shows.
  FillSolid(dc, ClientRect(), CurrentStyle().StatusFace);
  if (simplePanel_) return;
  // Falls back to the stock GUI font when the control has no font handle. SelectScope puts the
  // previous font back when Paint returns.
  const SelectScope font(dc, FontHandle() ? FontHandle() : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  for (int i = 0; i < PanelCount(); ++i) {
    TStatusPanel& p = *panels_[static_cast<size_t>(i)];
    RECT r = PanelRect(i);
    // Lowered panels get a sunken outer edge and raised panels a raised inner edge. The edge is
    // drawn inside r, before the content.
    if (p.Bevel != TStatusPanelBevel::pbNone)
      DrawEdge(dc, &r, p.Bevel == TStatusPanelBevel::pbLowered ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    if (p.Style == TStatusPanelStyle::psOwnerDraw) PaintOwnerDrawn(dc, p, r);
    else PaintText(dc, p, r);
  }
}

void TStatusBar::PaintText(HDC dc, const TStatusPanel& p, const RECT& r) {
  // The text is inset 2 pixels on each side so it stays off the bevel. DT_END_ELLIPSIS shortens
  // text that is too wide for the panel.
  RECT tr{r.left + 2, r.top, r.right - 2, r.bottom};
  // With the system font, clDefault is passed instead of the font's colour, so the style's
  // StatusText is given to ResolveColor as the fallback.
  SetTextColor(dc, ResolveColor(font_.System ? clDefault : font_.Color, CurrentStyle().StatusText));
  DrawTextW(dc, p.Text.c_str(), static_cast<int>(p.Text.size()), &tr,
            TextAlignment(p.Alignment) | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// The drawing event gets the bar's surface for its length; whatever it sets
// there is undone afterwards, also when it raises.
void TStatusBar::PaintOwnerDrawn(HDC dc, TStatusPanel& p, const RECT& r) {
  // With no handler, an owner-drawn panel shows only the face and its bevel.
  if (!OnDrawPanel) return;
  const SavedDcState saved(dc);
  // canvas_ points at the paint DC only while the handler runs. The ScopeExit clears it on a
  // normal return and on an exception.
  canvas_ = dc;
  const ScopeExit noCanvas([this] { canvas_ = nullptr; });
  OnDrawPanel(this, &p, r);
}

// ---------------------------------------------------------------- messages

bool TStatusBar::HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  // The order is painting first, then click tracking (which fires OnClick), then the status-bar
  // queries, and finally the base control.
  if (HandleOwnPaint(msg, result)) return true;
  if (click_.Handle(hwnd_, msg, lp, result, [this] {
        if (OnClick) OnClick(this);
      }))
    return true;
  if (HandleQuery(msg, wp, lp, result)) return true;
  return TControl::HandleMessage(msg, wp, lp, result);
}

// The status-bar messages of the system's control that the bar answers.
bool TStatusBar::HandleQuery(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  switch (msg) {
    case SB_GETRECT: {
      const int i = static_cast<int>(wp);
      // Fails in simple mode, for an out-of-range index, or for a null lp. On success the panel
      // rectangle is written into the caller's RECT.
      const bool valid = !simplePanel_ && i >= 0 && i < PanelCount() && lp;
      if (valid) *reinterpret_cast<RECT*>(lp) = PanelRect(i);
      result = valid ? TRUE : FALSE;
      return true;
    }
    case SB_GETPARTS: {
      auto* out = reinterpret_cast<int*>(lp);
      // Returns the part count and fills at most wp right edges. The last part, or the single
      // simple part, is -1, meaning it runs to the right edge. For example, widths 50, 80 and 40
      // with wp=3 give Scale(50), Scale(130) and -1.
      const int n = simplePanel_ ? 1 : PanelCount();
      for (int i = 0; out && i < n && i < static_cast<int>(wp); ++i)
        out[i] = (simplePanel_ || i == n - 1) ? -1 : PanelRight(i);
      result = n;
      return true;
    }
    case SB_GETTEXTLENGTHW:
    case SB_GETTEXTW: {
      // Both messages return the length in characters, and an out-of-range index gives 0.
      // SB_GETTEXTW also writes the text plus a terminating null at lp, so the buffer must hold at
      // least length+1 characters.
      const int i = LOWORD(wp);
      if (i < 0 || i >= PanelCount()) {
        result = 0;
        return true;
      }
      const String& t = panels_[static_cast<size_t>(i)]->Text;
      if (msg == SB_GETTEXTW && lp) {
        std::copy(t.begin(), t.end(), reinterpret_cast<wchar_t*>(lp));
        reinterpret_cast<wchar_t*>(lp)[t.size()] = L'\0';
      }
      result = static_cast<LRESULT>(t.size());
      return true;
    }
    case SB_SETTEXTW: {
      // Only the low byte of wp is taken as the index, so the drawing-type bits of the system
      // control's message are ignored. A null lp clears the text.
      const int i = LOBYTE(LOWORD(wp));
      const bool valid = i >= 0 && i < PanelCount();
      if (valid) SetPanelText(i, lp ? String(reinterpret_cast<const wchar_t*>(lp)) : String());
      result = valid ? TRUE : FALSE;
      return true;
    }
    case SB_SIMPLE:
      // Switches the mode and repaints. In the system control, SB_SIMPLE returns nothing useful,
      // so 0 is returned.
      SetSimplePanel(wp != 0);
      result = 0;
      return true;
    case SB_ISSIMPLE:
      result = simplePanel_ ? TRUE : FALSE;
      return true;
    default:
      return false;
  }
}
