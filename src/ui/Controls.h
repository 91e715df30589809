// Thin control objects over Win32 windows, named after the VCL classes whose
// role they take: TButton, TCheckBox, TGroupBox, TMemo, TStatusBar,
// TProgressBar and the (windowless) TImageList.
//
// Places and sizes: the values a control is given through its stored
// description are design values for 96 DPI, scaled with the form's DPI when
// the windows are made. SetBounds() works in the current pixels, relative to the parent's client area.
//
// Ownership: a component frees the components it owns when it is destroyed; a
// component destroyed first leaves its owner. A control without an owner (the
// progress bar) is freed by whoever made it.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "ClickTracker.h"
#include "Exceptions.h"
#include "GdiScopes.h"
#include "Strings.h"

class TObject {
 public:
  virtual ~TObject() = default;
};

class TControl;
class TForm;
class TStatusBar;
struct TStatusPanel;
struct TPropertyDesc;
struct TLoadContext;  // the form builder's state while it applies properties

using TNotifyEvent = std::function<void(TObject* Sender)>;
// Raised for each owner-drawn status panel; StatusBar->Canvas() is the drawing
// surface, Rect the panel in the bar's client coordinates.
using TDrawPanelEvent = std::function<void(TStatusBar* StatusBar, TStatusPanel* Panel, const RECT& Rect)>;

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner = nullptr);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  const String& Name() const { return name_; }
  void SetName(const String& name) { name_ = name; }
  const std::vector<TComponent*>& Components() const { return owned_; }

  // Applies one property of the stored description; throws Exception for an
  // unknown property or a value of the wrong kind.
  virtual void ApplyProperty(const TPropertyDesc& prop, TLoadContext& ctx);

 private:
  String name_;
  TComponent* owner_ = nullptr;
  std::vector<TComponent*> owned_;
};

// "No colour of its own": the style or system colour applies.
constexpr COLORREF clDefault = 0xFF000000;

enum class TAlign { alNone, alTop, alBottom };
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

struct TFont {
  String Name = L"Tahoma";
  int Height = -11;          // negative: character height in pixels at 96 DPI
  COLORREF Color = clDefault;  // clDefault: the style's text colour
  bool Bold = false, Italic = false, Underline = false;
  bool System = false;       // true: the system's status-bar font (status bar)
};

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner = nullptr);
  ~TControl() override;

  HWND Handle() const { return hwnd_; }

  TControl* Parent() const { return parent_; }
  // Makes this a child of parent; the window is made at once when the parent
  // has one (else when the parent's window is made).
  void SetParent(TControl* parent);
  const std::vector<TControl*>& Controls() const { return children_; }

  void SetBounds(int left, int top, int width, int height);  // current pixels
  RECT ClientRect() const;

  String Caption() const;
  void SetCaption(const String& text);
  String Text() const { return Caption(); }

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool Visible() const { return visible_; }
  // Gives the control the keyboard focus when its window can take it.
  void SetFocus();
  int TabOrder() const { return tabOrder_; }
  TAlign Align() const { return align_; }
  TFont& Font() { return font_; }

  TNotifyEvent OnClick;

  // The DPI the control is laid out for (the form's).
  int CurrentDpi() const;
  int Scale(int designValue) const;

  void ApplyProperty(const TPropertyDesc& prop, TLoadContext& ctx) override;

  // --- toolkit internals, public for the window procedures and the builder ---
  void CreateHandle();        // makes this window and its children's
  void DestroyHandle();
  virtual void UpdateDpi();   // re-lays out and re-fonts after a DPI change
  // Window procedure of this control; returns true when it handled msg.
  virtual bool HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
  // A message that the parent received about this control (WM_COMMAND,
  // WM_NOTIFY, WM_DRAWITEM, WM_CTLCOLOR*); returns true when handled.
  virtual bool HandleParentNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
  LRESULT DefaultHandler(UINT msg, WPARAM wp, LPARAM lp);
  static TControl* FromHandle(HWND hwnd);
  HFONT FontHandle() const { return hfont_.Get(); }

 protected:
  struct CreateParams {
    const wchar_t* className = nullptr;
    DWORD style = WS_CHILD;
    DWORD exStyle = 0;
    bool subclass = false;  // a system class we subclass, else our own class
  };
  virtual CreateParams GetCreateParams() = 0;
  virtual void AfterCreate() {}
  virtual HFONT MakeFont(int dpi) const;
  // For the toolkit's own classes that paint all of themselves: no
  // background erasing, and WM_PAINT paints through Paint. True when msg was
  // one of the two.
  bool HandleOwnPaint(UINT msg, LRESULT& result);
  virtual void Paint(HDC /*dc*/) {}
  RECT DesignBoundsScaled() const;
  void ApplyFont();

  HWND hwnd_ = nullptr;
  TControl* parent_ = nullptr;
  std::vector<TControl*> children_;
  RECT design_{0, 0, 0, 0};  // left, top, right, bottom at 96 DPI
  String caption_;
  bool enabled_ = true;
  bool visible_ = true;
  int tabOrder_ = -1;
  TAlign align_ = TAlign::alNone;
  TFont font_;
  GdiObject<HFONT> hfont_;
  bool subclassed_ = false;
  bool hot_ = false;
  // The control id the next child window gets: ids need to differ only
  // among the children of one window.
  int nextChildId_ = 1000;
};

class TButton : public TControl {
 public:
  explicit TButton(TComponent* owner = nullptr) : TControl(owner) {}
  void Click();  // raises OnClick when enabled
  bool HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
  bool HandleParentNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

 protected:
  CreateParams GetCreateParams() override;
};

// A check box of the toolkit's own window class "TCheckBox"; it answers
// BM_GETCHECK, BM_SETCHECK and BM_CLICK like the system's.
class TCheckBox : public TControl {
 public:
  explicit TCheckBox(TComponent* owner = nullptr) : TControl(owner) {}
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  void ApplyProperty(const TPropertyDesc& prop, TLoadContext& ctx) override;
  bool HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

 protected:
  CreateParams GetCreateParams() override;

 private:
  void Toggle();  // flips the check and raises OnClick
  bool HandleButtonMessage(UINT msg, WPARAM wp, LRESULT& result);
  void Paint(HDC dc) override;
  void PaintBox(HDC dc, RECT box, bool disabled);
  void PaintCaption(HDC dc, RECT text, const RECT& client, bool disabled);
  bool checked_ = false;
  TClickTracker click_;
};

// A group box of the toolkit's own window class "TGroupBox": a container whose
// client area is the whole box, with a frame and its caption at the top.
class TGroupBox : public TControl {
 public:
  explicit TGroupBox(TComponent* owner = nullptr) : TControl(owner) {}
  bool HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

 protected:
  CreateParams GetCreateParams() override;

 private:
  void Paint(HDC dc) override;
};

// Lines of a memo.
class TMemo;
class TResourceStream;
class TMemoLines {
 public:
  explicit TMemoLines(TMemo& memo) : memo_(memo) {}
  void Clear();
  int Count() const { return static_cast<int>(lines_.size()); }
  const String& operator[](int i) const { return lines_.at(static_cast<size_t>(i)); }
  const std::vector<String>& Strings() const { return lines_; }
  // Replaces the lines with the text of a byte stream (see DecodeTextLines);
  // text without a byte-order mark is in the given code page.
  void LoadFromStream(const TResourceStream& stream, UINT ansiCodePage = CP_ACP);
  void LoadFromBytes(const void* data, size_t size, UINT ansiCodePage = CP_ACP);
  void Assign(std::vector<String> lines);
  String Text() const;  // every line followed by CR LF

 private:
  TMemo& memo_;
  std::vector<String> lines_;
};

// Decodes a byte stream into lines: a byte-order mark (UTF-8 EF BB BF,
// UTF-16LE FF FE, UTF-16BE FE FF) chooses the decoding, otherwise the bytes are
// in the given ANSI code page (by default the system's). Lines end at CR LF,
// LF or CR; a final line break adds no empty line.
std::vector<String> DecodeTextLines(const void* data, size_t size, UINT ansiCodePage = CP_ACP);

enum class TBevelKind { bkNone, bkFlat };

class TMemo : public TControl {
 public:
  explicit TMemo(TComponent* owner = nullptr);
  TMemoLines& Lines() { return lines_; }
  bool ReadOnly() const { return readOnly_; }
  // The input method to switch to while the memo has the focus, matched
  // against the description of the installed keyboard layouts.
  const String& ImeName() const { return imeName_; }

  void ApplyProperty(const TPropertyDesc& prop, TLoadContext& ctx) override;
  bool HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
  bool HandleParentNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
  void SyncText();  // pushes the lines into the window

 protected:
  CreateParams GetCreateParams() override;
  void AfterCreate() override;

 private:
  TMemoLines lines_;
  bool readOnly_ = false;
  bool wordWrap_ = true;
  bool scrollBars_ = false;
  TBevelKind bevelKind_ = TBevelKind::bkNone;
  int bevelInner_ = 1, bevelOuter_ = 1;  // 1: the edge takes a pixel
  int BevelWidth() const;
  void SwitchInputMethod(bool focused);
  String imeName_;
  HKL previousLayout_ = nullptr;
};

enum class TStatusPanelBevel { pbNone, pbLowered, pbRaised };
enum class TStatusPanelStyle { psText, psOwnerDraw };

struct TStatusPanel {
  int Index = 0;
  int Width = 50;  // at 96 DPI
  TAlignment Alignment = TAlignment::taLeftJustify;
  TStatusPanelBevel Bevel = TStatusPanelBevel::pbLowered;
  TStatusPanelStyle Style = TStatusPanelStyle::psText;
  String Text;
};

// A status bar without size grip, of the toolkit's own window class
// "TStatusBar". The last panel always reaches the bar's right edge; panels
// touch (panel i ends where panel i+1 starts) and span the bar's height. The
// toolkit paints the bar and the text panels and raises OnDrawPanel once per
// owner-drawn panel. The window answers SB_GETRECT, SB_GETPARTS,
// SB_GETTEXTW, SB_GETTEXTLENGTHW, SB_SETTEXTW, SB_SIMPLE and SB_ISSIMPLE.
class TStatusBar : public TControl {
 public:
  explicit TStatusBar(TComponent* owner = nullptr);
  int PanelCount() const { return static_cast<int>(panels_.size()); }
  TStatusPanel& Panel(int index) { return *panels_.at(static_cast<size_t>(index)); }
  TStatusPanel& AddPanel();
  void SetPanelText(int index, const String& text);
  bool SimplePanel() const { return simplePanel_; }
  void SetSimplePanel(bool simple);
  // The panel's rectangle in the bar's client coordinates (SB_GETRECT).
  RECT PanelRect(int index) const;
  // The drawing surface while OnDrawPanel runs, else nullptr.
  HDC Canvas() const { return canvas_; }

  TDrawPanelEvent OnDrawPanel;

  void ApplyProperty(const TPropertyDesc& prop, TLoadContext& ctx) override;
  bool HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

 protected:
  CreateParams GetCreateParams() override;
  HFONT MakeFont(int dpi) const override;

 private:
  int PanelRight(int index) const;  // right edge of a panel, current pixels
  void Paint(HDC dc) override;
  void PaintText(HDC dc, const TStatusPanel& panel, const RECT& rect);
  void PaintOwnerDrawn(HDC dc, TStatusPanel& panel, const RECT& rect);
  bool HandleQuery(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
  TClickTracker click_;
  std::vector<std::unique_ptr<TStatusPanel>> panels_;
  bool simplePanel_ = false;
  HDC canvas_ = nullptr;
};

class TProgressBar : public TControl {
 public:
  explicit TProgressBar(TComponent* owner = nullptr) : TControl(owner) {}
  int Step() const { return step_; }
  int Position() const { return position_; }
  void SetMin(int v);
  void SetMax(int v);
  void SetStep(int v);
  void SetPosition(int v);

 protected:
  CreateParams GetCreateParams() override;
  void AfterCreate() override;

 private:
  int min_ = 0, max_ = 100, step_ = 10, position_ = 0;
};

// Images of one size with alpha, held by the toolkit and drawn with AlphaBlend.
// Loads 32-bit BITMAP resources (top-down or bottom-up rows, straight alpha
// unless told otherwise) whose width is a multiple of the image width; a
// bitmap whose alpha bytes are all 0 counts as opaque.
class TImageList : public TComponent {
 public:
  explicit TImageList(TComponent* owner = nullptr);
  ~TImageList() override;
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Count() const { return count_; }
  void SetSize(int width, int height);
  // Adds the images of a bitmap resource; throws Exception when it is missing
  // or not 32 bits per pixel.
  void AddBitmapResource(HMODULE module, const String& name, bool premultiplied = false);
  void AddPixels(const std::vector<DWORD>& bgraTopDown, int width, int height, bool premultiplied);
  // Draws image index with its alpha, scaled to fill target (for a DPI other
  // than the images' own), greyed when not enabled.
  void Draw(HDC dc, const RECT& target, int index, bool enabled = true) const;
  // Premultiplied BGRA pixel of an image (for tests and hit checks).
  DWORD Pixel(int index, int x, int y) const;

  void ApplyProperty(const TPropertyDesc& prop, TLoadContext& ctx) override;

 private:
  int width_ = 16, height_ = 16, count_ = 0;
  std::vector<DWORD> pixels_;  // count_ images side by side, top-down, premultiplied
};

// A raw-data resource of a module, read in place.
class TResourceStream {
 public:
  // Throws Exception "Resource <name> not found" when missing.
  TResourceStream(HMODULE module, const String& name, const wchar_t* type);
  const unsigned char* Memory() const { return data_; }
  size_t Size() const { return size_; }

 private:
  const unsigned char* data_ = nullptr;
  size_t size_ = 0;
};
