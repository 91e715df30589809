// Internals shared by the toolkit's sources; not for users of the toolkit.
#pragma once

#include <windows.h>

#include "Controls.h"
#include "FormDescription.h"
#include "Forms.h"
#include "Style.h"

// The form builder's state while it applies properties.
struct TLoadContext {
  TForm* form = nullptr;
  HMODULE module = nullptr;
};

// Property value readers: throw Exception naming the property when the value
// is of another kind.
long long PropInt(const TPropertyDesc& p);
bool PropBool(const TPropertyDesc& p);
String PropString(const TPropertyDesc& p);
String PropIdent(const TPropertyDesc& p);
[[noreturn]] void UnknownProperty(const TPropertyDesc& p);
[[noreturn]] void BadValue(const TPropertyDesc& p);
TNotifyEvent NotifyHandler(TLoadContext& ctx, const TPropertyDesc& p);
TDrawPanelEvent DrawPanelHandler(TLoadContext& ctx, const TPropertyDesc& p);
TAlignment PropAlignment(const TPropertyDesc& p);
COLORREF PropColor(const TPropertyDesc& p);

// Style state (Style.cpp).
void SetCurrentStyle(const TStyle* style);

// DPI helpers that work on every Windows version (newer functions are looked
// up at run time).
int DpiForWindow(HWND hwnd);
int DpiForPrimaryMonitor();
bool AdjustWindowRectForDpi(RECT* rc, DWORD style, DWORD exStyle, int dpi);
LOGFONTW SystemFontForDpi(bool statusFont, int dpi);

// Registers (once) a toolkit window class with the shared window procedure.
const wchar_t* ToolkitClass(const String& name, UINT classStyle = CS_DBLCLKS);

// Drawing.
void FillSolid(HDC dc, const RECT& rc, COLORREF color);
void FrameSolid(HDC dc, const RECT& rc, COLORREF color, int width = 1);
struct ButtonState {
  bool hot = false, pressed = false, disabled = false, focused = false;
};
void DrawPushButton(HDC dc, RECT rc, const String& text, HFONT font, ButtonState state, int dpi);
COLORREF ResolveColor(COLORREF c, COLORREF fallback);
HBRUSH CachedBrush(COLORREF color);

