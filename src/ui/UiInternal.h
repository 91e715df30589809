// Internals shared by the toolkit's sources; not for users of the toolkit.
#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

#include "Controls.h"
#include "FormDescription.h"
#include "Forms.h"
#include "GdiScopes.h"
#include "ScopeExit.h"
#include "Style.h"
#include "SystemFunctions.h"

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

// One word of a property's value and what it stands for (taCenter ->
// TAlignment::taCenter); a table of them maps the words a property takes.
template <class T>
struct TWord {
  const wchar_t* word;
  T value;
};

// The value that the identifier of p stands for in table; BadValue for a
// word the table does not hold or a value that is no identifier.
template <class T, std::size_t N>
T PropWord(const TPropertyDesc& p, const TWord<T> (&table)[N]) {
  const String v = PropIdent(p);
  for (const TWord<T>& w : table)
    if (v == w.word) return w.value;
  BadValue(p);
}

// The values that the members of the set p ([fsBold, fsItalic]) stand for,
// in their order; BadValue for an unknown member or a value that is no set.
template <class T, std::size_t N>
std::vector<T> PropWordSet(const TPropertyDesc& p, const TWord<T> (&table)[N]) {
  if (p.Value.kind != TPropertyValue::Kind::Set) BadValue(p);
  std::vector<T> values;
  for (const String& member : p.Value.Items) {
    const TWord<T>* found = nullptr;
    for (const TWord<T>& w : table) {
      if (member == w.word) {
        found = &w;
        break;
      }
    }
    if (!found) BadValue(p);
    values.push_back(found->value);
  }
  return values;
}

// DPI helpers that work on every supported Windows version: the functions
// that came with Windows 8.1 and 10 are looked up at run time.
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

// Subclassing through the common controls, which are bound at run time
// (SystemFunctions.h). They are part of every supported Windows; should they
// not load, a window is not subclassed and falls back to the default procedure.
inline bool SubclassWindow(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR data) {
  const auto set = SystemFunctions::SetWindowSubclass();
  return set != nullptr && set(hwnd, proc, id, data) != FALSE;
}
inline void RemoveSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id) {
  if (const auto remove = SystemFunctions::RemoveWindowSubclass()) remove(hwnd, proc, id);
}
inline LRESULT DefaultSubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  const auto next = SystemFunctions::DefSubclassProc();
  return next != nullptr ? next(hwnd, msg, wp, lp) : DefWindowProcW(hwnd, msg, wp, lp);
}
