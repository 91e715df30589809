// Owners and scopes for GDI: objects (fonts, pens, brushes, bitmaps), memory
// device contexts, window device contexts, painting, and selecting an object
// into a device context. The owners use the one template of UniqueResource.h;
// the scopes pair a call with its undo for the length of a block.
//
// Declare an object before the scope that selects it, so that it is selected
// out again before it is deleted:
//
//   const GdiObject<HPEN> pen(CreatePen(...));
//   const SelectScope selected(dc, pen.Get());
#pragma once

#include <windows.h>

#include "UniqueResource.h"

// A GDI object of type T (HFONT, HPEN, HBRUSH, HBITMAP), deleted with DeleteObject.
template <class T>
struct GdiObjectTraits {
  using Handle = T;
  static Handle Empty() noexcept { return nullptr; }
  static bool Close(Handle h) noexcept { return ::DeleteObject(h) != FALSE; }
};
template <class T>
using GdiObject = UniqueResource<GdiObjectTraits<T>>;

// A device context of CreateCompatibleDC, deleted with DeleteDC.
struct MemoryDcTraits {
  using Handle = HDC;
  static Handle Empty() noexcept { return nullptr; }
  static bool Close(Handle dc) noexcept { return ::DeleteDC(dc) != FALSE; }
};
using MemoryDc = UniqueResource<MemoryDcTraits>;

// A window's device context of GetDC (client area) or GetWindowDC (the whole
// window, frame included), given back with ReleaseDC, which needs the window
// as well: a small scope of its own rather than a traits class. A null window
// means the screen.
class WindowDc {
 public:
  enum class Area { Client, Window };
  explicit WindowDc(HWND hwnd, Area area = Area::Client) noexcept
      : hwnd_(hwnd), dc_(area == Area::Client ? ::GetDC(hwnd) : ::GetWindowDC(hwnd)) {}
  ~WindowDc() {
    if (dc_) ::ReleaseDC(hwnd_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;

  HDC Get() const noexcept { return dc_; }
  explicit operator bool() const noexcept { return dc_ != nullptr; }

 private:
  HWND hwnd_;
  HDC dc_;
};

// BeginPaint ... EndPaint for one WM_PAINT, also when the drawing raises.
class PaintScope {
 public:
  explicit PaintScope(HWND hwnd) noexcept : hwnd_(hwnd), dc_(::BeginPaint(hwnd, &paint_)) {}
  ~PaintScope() { ::EndPaint(hwnd_, &paint_); }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;

  HDC Dc() const noexcept { return dc_; }

 private:
  HWND hwnd_;
  PAINTSTRUCT paint_{};
  HDC dc_;
};

// Selects an object into a device context and selects the previous one back
// when the scope ends.
class SelectScope {
 public:
  SelectScope(HDC dc, HGDIOBJ object) noexcept : dc_(dc), previous_(::SelectObject(dc, object)) {}
  ~SelectScope() {
    if (previous_ != nullptr && previous_ != HGDI_ERROR) ::SelectObject(dc_, previous_);
  }
  SelectScope(const SelectScope&) = delete;
  SelectScope& operator=(const SelectScope&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// SaveDC ... RestoreDC: every setting made inside the scope (colours, clip,
// selected objects) is undone when it ends.
class SavedDcState {
 public:
  explicit SavedDcState(HDC dc) noexcept : dc_(dc), saved_(::SaveDC(dc)) {}
  ~SavedDcState() {
    if (saved_ != 0) ::RestoreDC(dc_, saved_);
  }
  SavedDcState(const SavedDcState&) = delete;
  SavedDcState& operator=(const SavedDcState&) = delete;

 private:
  HDC dc_;
  int saved_;
};
