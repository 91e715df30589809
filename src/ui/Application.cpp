// The application object: start-up, message loop, styles, message box, the
// message dialog and the application-wide exception report.
#include <windows.h>
#include <commctrl.h>

#include <optional>
#include <vector>

#include "UiInternal.h"

namespace {

// The object behind Application (Forms.h says why it is the one global).
TApplication g_application;

String ExeTitle() {
  wchar_t path[MAX_PATH * 2] = {};
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
  String p(path, n);
  size_t slash = p.find_last_of(L"\\/");
  String name = slash == String::npos ? p : p.substr(slash + 1);
  size_t dot = name.rfind(L'.');
  return dot == String::npos ? name : name.substr(0, dot);
}

void MakeDpiAware() {
  // Per-monitor v2, else per-monitor v1 (Windows 10); per-monitor (8.1);
  // system-wide (every supported Windows).
  const auto setContext = SystemFunctions::SetProcessDpiAwarenessContext();
  if (setContext && (setContext(SystemApi::DpiAwarenessContextPerMonitorV2()) ||
                     setContext(SystemApi::DpiAwarenessContextPerMonitor())))
    return;
  const auto setAwareness = SystemFunctions::SetProcessDpiAwareness();
  if (setAwareness && SUCCEEDED(setAwareness(SystemApi::kProcessPerMonitorDpiAware))) return;
  SetProcessDPIAware();
}

// Blanks dropped, letters a-z folded: "Metropolis UI Green" matches METROPOLISUIGREEN.
String StyleKey(const String& name) {
  String s;
  for (wchar_t c : AsciiUpperCase(name))
    if (c != L' ') s += c;
  return s;
}

// ---- the message dialog

struct DialogState {
  HWND text = nullptr;
  HWND ok = nullptr;
  HFONT font = nullptr;  // owned by ShowMessage
  bool done = false;
  bool hot = false;
};

LRESULT CALLBACK OkButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
  auto* st = reinterpret_cast<DialogState*>(ref);
  if (msg == WM_MOUSEMOVE && !st->hot) {
    st->hot = true;
    TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, hwnd, 0};
    TrackMouseEvent(&tme);
    InvalidateRect(hwnd, nullptr, FALSE);
  } else if (msg == WM_MOUSELEAVE) {
    st->hot = false;
    InvalidateRect(hwnd, nullptr, FALSE);
  } else if (msg == WM_NCDESTROY) {
    RemoveSubclass(hwnd, OkButtonProc, 1);
  }
  return DefaultSubclassProc(hwnd, msg, wp, lp);
}

LRESULT CALLBACK MessageDialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  try {
    auto* st = reinterpret_cast<DialogState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    const TStyle& s = CurrentStyle();
    switch (msg) {
      case WM_NCCREATE:
        SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
        break;
      case WM_ERASEBKGND: {
        RECT rc;
        GetClientRect(hwnd, &rc);
        FillSolid(reinterpret_cast<HDC>(wp), rc, s.Window);
        return 1;
      }
      case WM_CTLCOLORSTATIC:
        SetTextColor(reinterpret_cast<HDC>(wp), s.WindowText);
        SetBkColor(reinterpret_cast<HDC>(wp), s.Window);
        return reinterpret_cast<LRESULT>(CachedBrush(s.Window));
      case WM_DRAWITEM: {
        const auto& dis = *reinterpret_cast<DRAWITEMSTRUCT*>(lp);
        ButtonState bs;
        bs.pressed = (dis.itemState & ODS_SELECTED) != 0;
        bs.focused = (dis.itemState & ODS_FOCUS) != 0;
        bs.hot = st && st->hot;
        DrawPushButton(dis.hDC, dis.rcItem, L"OK", st ? st->font : nullptr, bs, DpiForWindow(hwnd));
        return TRUE;
      }
      case WM_COMMAND:
        if (st && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) st->done = true;
        return 0;
      case WM_CLOSE:
        if (st) st->done = true;
        return 0;
      default:
        break;
    }
  } catch (...) {
    // Drawing failures must not cross the window procedure; the dialog stays usable.
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

BOOL CALLBACK CollectEnabled(HWND hwnd, LPARAM lp) {
  auto* list = reinterpret_cast<std::vector<HWND>*>(lp);
  try {
    if (IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) list->push_back(hwnd);
  } catch (...) {
    return FALSE;  // out of memory: stop collecting, never unwind through the system
  }
  return TRUE;
}

// The dialog's font: the system message font at the DPI, in the style's face
// when the style names one.
GdiObject<HFONT> DialogFont(int dpi) {
  LOGFONTW lf = SystemFontForDpi(false, dpi);
  const TStyle& s = CurrentStyle();
  if (!s.FontName.empty()) {
    lstrcpynW(lf.lfFaceName, s.FontName.c_str(), LF_FACESIZE);
    lf.lfCharSet = DEFAULT_CHARSET;
  }
  return GdiObject<HFONT>(CreateFontIndirectW(&lf));
}

// Places and sizes of the dialog, in pixels at its DPI.
struct DialogLayout {
  int margin = 0, buttonWidth = 0, buttonHeight = 0;
  SIZE text{};    // the message's area
  SIZE client{};  // the dialog's client area
  RECT frame{};   // the window, centred on the screen
};

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kDialogExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

// The text at most half the screen wide, as many lines as it needs, with the
// OK button centred below it.
DialogLayout LayOutDialog(const String& text, HFONT font, int dpi) {
  auto px = [dpi](int v) { return MulDiv(v, dpi, 96); };
  DialogLayout l;
  l.margin = px(16);
  l.buttonWidth = px(75);
  l.buttonHeight = px(25);
  RECT tr{0, 0, std::max(px(200), GetSystemMetrics(SM_CXSCREEN) / 2), 0};
  {
    const WindowDc screen(nullptr);
    const SelectScope selected(screen.Get(), font);
    DrawTextW(screen.Get(), text.empty() ? L" " : text.c_str(), text.empty() ? 1 : static_cast<int>(text.size()), &tr,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  }
  l.text = {tr.right - tr.left, tr.bottom - tr.top};
  l.client = {std::max(l.text.cx, static_cast<LONG>(l.buttonWidth)) + 2 * l.margin,
              l.margin + l.text.cy + l.margin + l.buttonHeight + l.margin};
  RECT wr{0, 0, l.client.cx, l.client.cy};
  AdjustWindowRectForDpi(&wr, kDialogStyle, kDialogExStyle, dpi);
  const int ww = wr.right - wr.left, wh = wr.bottom - wr.top;
  const int x = (GetSystemMetrics(SM_CXSCREEN) - ww) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - wh) / 2;
  l.frame = {x, y, x + ww, y + wh};
  return l;
}

const wchar_t* MessageDialogClass() {
  static const wchar_t* cls = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = MessageDialogProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"TMessageForm";
    RegisterClassExW(&wc);
    return L"TMessageForm";
  }();
  return cls;
}

// Makes the dialog (hidden) with its text and OK button; throws when the
// window cannot be made.
HWND CreateMessageDialog(const String& text, const DialogLayout& l, HWND owner, DialogState& st) {
  const RECT& f = l.frame;
  HWND dlg = CreateWindowExW(kDialogExStyle, MessageDialogClass(), Application->Title().c_str(), kDialogStyle, f.left,
                             f.top, f.right - f.left, f.bottom - f.top, owner, nullptr, GetModuleHandleW(nullptr), &st);
  if (!dlg) throw Exception(L"Cannot create the message dialog");
  // The client size must be exact whatever the frame metrics.
  RECT c;
  GetClientRect(dlg, &c);
  if (c.right != l.client.cx || c.bottom != l.client.cy)
    SetWindowPos(dlg, nullptr, f.left, f.top, f.right - f.left + l.client.cx - c.right,
                 f.bottom - f.top + l.client.cy - c.bottom, SWP_NOZORDER | SWP_NOACTIVATE);

  st.text = CreateWindowExW(0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, l.margin,
                            l.margin, l.text.cx, l.text.cy, dlg, nullptr, GetModuleHandleW(nullptr), nullptr);
  st.ok = CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW,
                          (l.client.cx - l.buttonWidth) / 2, l.margin + l.text.cy + l.margin, l.buttonWidth,
                          l.buttonHeight, dlg, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)),
                          GetModuleHandleW(nullptr), nullptr);
  SendMessageW(st.text, WM_SETFONT, reinterpret_cast<WPARAM>(st.font), FALSE);
  SendMessageW(st.ok, WM_SETFONT, reinterpret_cast<WPARAM>(st.font), FALSE);
  SubclassWindow(st.ok, OkButtonProc, 1, reinterpret_cast<DWORD_PTR>(&st));
  return dlg;
}

// Modality: while the scope lasts every other window of the thread is
// disabled. Afterwards they are enabled again, the owner is activated and the
// keyboard focus goes back to the control that had it.
class ModalScope {
 public:
  ModalScope(HWND dialog, HWND owner) : dialog_(dialog), owner_(owner), focus_(GetFocus()) {
    EnumThreadWindows(GetCurrentThreadId(), CollectEnabled, reinterpret_cast<LPARAM>(&disabled_));
    for (HWND h : disabled_)
      if (h != dialog_) EnableWindow(h, FALSE);
  }
  ~ModalScope() {
    for (HWND h : disabled_)
      if (h != dialog_ && IsWindow(h)) EnableWindow(h, TRUE);
    if (owner_ && IsWindow(owner_) && owner_ != Application->Handle()) SetActiveWindow(owner_);
    if (focus_ && IsWindow(focus_) && IsWindowEnabled(focus_) && IsWindowVisible(focus_)) SetFocus(focus_);
  }
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;

 private:
  HWND dialog_, owner_, focus_;
  std::vector<HWND> disabled_;
};

// The dialog's own message loop, until it is answered. A WM_QUIT that
// arrives meanwhile ends it too; its exit code is handed back so that it can
// be posted again for the application's loop.
std::optional<int> RunDialogLoop(HWND dlg, const DialogState& st) {
  MSG msg;
  while (!st.done) {
    const BOOL r = GetMessageW(&msg, nullptr, 0, 0);
    if (r == 0 || r == -1) return static_cast<int>(msg.wParam);
    if (IsDialogMessageW(dlg, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return std::nullopt;
}

}  // namespace

TApplication* const Application = &g_application;

const TStyle& CurrentStyle() { return Application->Style(); }
bool StyleApplied() { return Application->IsStyleApplied(); }

void TApplication::Initialize() {
  if (initialized_) return;
  initialized_ = true;
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  if (const auto initCommonControls = SystemFunctions::InitCommonControlsEx()) initCommonControls(&icc);
  MakeDpiAware();
  if (title_.empty()) title_ = ExeTitle();
  handle_ = CreateWindowExW(WS_EX_TOOLWINDOW, ToolkitClass(L"TApplication"), title_.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
}

void TApplication::ApplyStyle(const TStyle& style) {
  style_ = style;
  styleApplied_ = true;
  for (auto& f : forms_)
    if (f->Handle()) RedrawWindow(f->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void TApplication::ResetStyle() {
  style_ = TStyle::Default();
  styleApplied_ = false;
  for (auto& f : forms_)
    if (f->Handle()) RedrawWindow(f->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

bool TApplication::SetStyle(const String& name) {
  if (title_.empty()) title_ = ExeTitle();
  HMODULE exe = GetModuleHandleW(nullptr);
  const String key = StyleKey(name);
  try {
    // First by resource name, then by the name the style declares.
    for (const String& res : StyleResourceNames(exe)) {
      if (StyleKey(res) != key) continue;
      TResourceStream s(exe, res, L"VCLSTYLE");
      ApplyStyle(TStyle::Parse(std::string_view(reinterpret_cast<const char*>(s.Memory()), s.Size())));
      return true;
    }
    for (const String& res : StyleResourceNames(exe)) {
      TResourceStream s(exe, res, L"VCLSTYLE");
      TStyle style;
      try {
        style = TStyle::Parse(std::string_view(reinterpret_cast<const char*>(s.Memory()), s.Size()));
      } catch (const EStyleError&) {
        continue;  // another, unreadable style; not the one asked for
      }
      if (StyleKey(style.Name) == key) {
        ApplyStyle(style);
        return true;
      }
    }
    throw EStyleError(L"Style '" + name + L"' not found");
  } catch (...) {
    HandleException(std::current_exception());
    return false;
  }
}

void TApplication::CreateForm(TForm* form, const String& resourceName) {
  // Owned from the start, so a failed load leaves no dangling form reference.
  forms_.push_back(std::unique_ptr<TForm>(form));
  TResourceStream s(GetModuleHandleW(nullptr), resourceName, MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  TObjectDesc desc = ParseFormDescription(std::string_view(reinterpret_cast<const char*>(s.Memory()), s.Size()));
  BuildOwned(form, desc);
}

void TApplication::CreateFormFromText(TForm* form, std::string_view utf8Text) {
  forms_.push_back(std::unique_ptr<TForm>(form));
  TObjectDesc desc = ParseFormDescription(utf8Text);
  BuildOwned(form, desc);
}

void TApplication::BuildOwned(TForm* form, const TObjectDesc& desc) {
  if (!initialized_) Initialize();
  if (!mainForm_) mainForm_ = form;
  form->Build(desc);
  // The creation event: errors go to the report and the window still opens.
  try {
    if (form->OnCreate) form->OnCreate(form);
  } catch (...) {
    HandleException(std::current_exception());
  }
  if (!terminated_ && form->Visible() && form->Handle()) form->Show();
}

void TApplication::DestroyForms() {
  forms_.clear();
  mainForm_ = nullptr;
  terminated_ = false;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

namespace {
// Tab and arrow navigation inside our forms.
bool NavigationMessage(MSG& msg) {
  if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST || !msg.hwnd) return false;
  HWND root = GetAncestor(msg.hwnd, GA_ROOT);
  if (!root || !TControl::FromHandle(root)) return false;
  return IsDialogMessageW(root, &msg) != FALSE;
}

// One message of the application's loops: keys go through the navigation of
// the form they are for, everything else to its window.
void Deliver(MSG& msg) {
  if (NavigationMessage(msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}
}  // namespace

void TApplication::Run() {
  if (!mainForm_ || !mainForm_->Handle()) return;  // no window that could end the loop
  MSG msg;
  while (!terminated_) {
    BOOL r = GetMessageW(&msg, nullptr, 0, 0);
    if (r == 0 || r == -1) {
      terminated_ = true;
      break;
    }
    Deliver(msg);
  }
}

void TApplication::ProcessMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      terminated_ = true;
      break;
    }
    Deliver(msg);
  }
}

void TApplication::Terminate() {
  if (!terminated_) PostQuitMessage(0);
  terminated_ = true;
}

int TApplication::MessageBox(const String& text, const String& caption, UINT flags) {
  HWND owner = GetActiveWindow();
  if (!owner) owner = handle_;
  return ::MessageBoxW(owner, text.c_str(), caption.c_str(), flags);
}

void TApplication::HandleException(std::exception_ptr error) noexcept {
  static int depth = 0;
  if (!error) return;
  if (depth >= 4) return;  // an error raised while reporting errors: stop the cascade
  ++depth;
  try {
    if (OnException) {
      OnException(error);
    } else {
      try {
        std::rethrow_exception(error);
      } catch (const EAbort&) {
        // The silent abort shows nothing.
      } catch (const Exception& e) {
        ShowMessage(e.Message());
      } catch (const std::exception& e) {
        ShowMessage(Utf8ToWide(e.what()));
      } catch (...) {
        ShowMessage(L"Unknown error");
      }
    }
  } catch (...) {
    // The report itself failed; nothing more can be shown.
  }
  --depth;
}

void ShowMessage(const String& text) {
  if (Application->Title().empty()) Application->SetTitle(ExeTitle());
  const int dpi = DpiForPrimaryMonitor();
  const GdiObject<HFONT> font = DialogFont(dpi);
  const DialogLayout layout = LayOutDialog(text, font.Get(), dpi);
  HWND owner = GetActiveWindow();
  if (!owner) owner = Application->Handle();

  DialogState st;
  st.font = font.Get();
  HWND dlg = CreateMessageDialog(text, layout, owner, st);
  const ScopeExit destroy([dlg] { DestroyWindow(dlg); });
  std::optional<int> quit;
  {
    const ModalScope modal(dlg, owner);
    ShowWindow(dlg, SW_SHOW);
    SetForegroundWindow(dlg);
    SetFocus(st.ok);
    quit = RunDialogLoop(dlg, st);
  }
  if (quit) PostQuitMessage(*quit);
}
