// The status bar: panels, painting, the panel-rectangle query and clicks.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "UiInternal.h"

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
  if (!font_.System) return TControl::MakeFont(dpi);
  LOGFONTW lf = SystemFontForDpi(true, dpi);
  return CreateFontIndirectW(&lf);
}

TStatusPanel& TStatusBar::AddPanel() {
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
  if (index == PanelCount() - 1) return client.right;
  int sum = 0;
  for (int i = 0; i <= index; ++i) sum += panels_[static_cast<size_t>(i)]->Width;
  return Scale(sum);
}

RECT TStatusBar::PanelRect(int index) const {
  RECT client = ClientRect();
  if (simplePanel_) return client;
  if (index < 0 || index >= PanelCount()) return RECT{0, 0, 0, 0};
  const int left = index == 0 ? 0 : PanelRight(index - 1);
  return RECT{left, client.top, std::max(left, static_cast<int>(PanelRight(index))), client.bottom};
}

void TStatusBar::ApplyProperty(const TPropertyDesc& p, TLoadContext& ctx) {
  const String& n = p.Name;
  if (n == L"Panels") {
    if (p.Value.kind != TPropertyValue::Kind::Collection) BadValue(p);
    panels_.clear();
    for (const auto& item : p.Value.Collection) {
      TStatusPanel& panel = AddPanel();
      for (const auto& ip : item.Properties) {
        if (ip.Name == L"Width") {
          panel.Width = static_cast<int>(PropInt(ip));
        } else if (ip.Name == L"Alignment") {
          panel.Alignment = PropAlignment(ip);
        } else if (ip.Name == L"Text") {
          panel.Text = PropString(ip);
        } else if (ip.Name == L"Bevel") {
          String v = PropIdent(ip);
          if (v == L"pbNone") panel.Bevel = TStatusPanelBevel::pbNone;
          else if (v == L"pbLowered") panel.Bevel = TStatusPanelBevel::pbLowered;
          else if (v == L"pbRaised") panel.Bevel = TStatusPanelBevel::pbRaised;
          else BadValue(ip);
        } else if (ip.Name == L"Style") {
          String v = PropIdent(ip);
          if (v == L"psText") panel.Style = TStatusPanelStyle::psText;
          else if (v == L"psOwnerDraw") panel.Style = TStatusPanelStyle::psOwnerDraw;
          else BadValue(ip);
        } else {
          UnknownProperty(ip);
        }
      }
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
    if (n.rfind(L"Font.", 0) == 0) font_.System = false;
    TControl::ApplyProperty(p, ctx);
  }
}

void TStatusBar::Paint(HDC dc) {
  const TStyle& s = CurrentStyle();
  RECT rc = ClientRect();
  FillSolid(dc, rc, s.StatusFace);
  if (simplePanel_) return;
  HGDIOBJ oldFont = SelectObject(dc, hfont_ ? hfont_ : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  for (int i = 0; i < PanelCount(); ++i) {
    TStatusPanel& p = *panels_[static_cast<size_t>(i)];
    RECT r = PanelRect(i);
    if (p.Bevel != TStatusPanelBevel::pbNone)
      DrawEdge(dc, &r, p.Bevel == TStatusPanelBevel::pbLowered ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    if (p.Style == TStatusPanelStyle::psOwnerDraw) {
      if (OnDrawPanel) {
        canvas_ = dc;
        try {
          const int saved = SaveDC(dc);
          OnDrawPanel(this, &p, r);
          RestoreDC(dc, saved);
        } catch (...) {
          canvas_ = nullptr;
          throw;
        }
        canvas_ = nullptr;
      }
      continue;
    }
    RECT tr{r.left + 2, r.top, r.right - 2, r.bottom};
    UINT align = p.Alignment == TAlignment::taCenter ? DT_CENTER : p.Alignment == TAlignment::taRightJustify ? DT_RIGHT : DT_LEFT;
    SetTextColor(dc, ResolveColor(font_.System ? clDefault : font_.Color, s.StatusText));
    DrawTextW(dc, p.Text.c_str(), static_cast<int>(p.Text.size()), &tr,
              align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  SelectObject(dc, oldFont);
}

bool TStatusBar::HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  switch (msg) {
    case WM_ERASEBKGND:
      result = 1;
      return true;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd_, &ps);
      try {
        Paint(dc);
      } catch (...) {
        EndPaint(hwnd_, &ps);
        throw;
      }
      EndPaint(hwnd_, &ps);
      result = 0;
      return true;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetCapture(hwnd_);
      pressed_ = true;
      result = 0;
      return true;
    case WM_LBUTTONUP:
      if (pressed_) {
        pressed_ = false;
        ReleaseCapture();
        POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        RECT rc = ClientRect();
        if (PtInRect(&rc, pt) && OnClick) OnClick(this);
      }
      result = 0;
      return true;
    case WM_CAPTURECHANGED:
      pressed_ = false;
      return false;
    case SB_GETRECT: {
      const int i = static_cast<int>(wp);
      if (simplePanel_ || i < 0 || i >= PanelCount() || !lp) {
        result = FALSE;
        return true;
      }
      *reinterpret_cast<RECT*>(lp) = PanelRect(i);
      result = TRUE;
      return true;
    }
    case SB_GETPARTS: {
      auto* out = reinterpret_cast<int*>(lp);
      const int n = simplePanel_ ? 1 : PanelCount();
      for (int i = 0; out && i < n && i < static_cast<int>(wp); ++i)
        out[i] = (simplePanel_ || i == n - 1) ? -1 : PanelRight(i);
      result = n;
      return true;
    }
    case SB_GETTEXTLENGTHW:
    case SB_GETTEXTW: {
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
      const int i = LOBYTE(LOWORD(wp));
      if (i < 0 || i >= PanelCount()) {
        result = FALSE;
        return true;
      }
      SetPanelText(i, lp ? String(reinterpret_cast<const wchar_t*>(lp)) : String());
      result = TRUE;
      return true;
    }
    case SB_SIMPLE:
      SetSimplePanel(wp != 0);
      result = 0;
      return true;
    case SB_ISSIMPLE:
      result = simplePanel_ ? TRUE : FALSE;
      return true;
    default:
      break;
  }
  return TControl::HandleMessage(msg, wp, lp, result);
}
