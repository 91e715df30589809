// The start-up benchmark's plain window: what a window like Lumivar's costs
// when it is built from the system's standard controls, with nothing of our
// own. It carries Lumivar's manifest, imports the same DLLs (the benchmark
// script compares the import tables), uses the same CJK font and shows the
// same controls at the same places: two group boxes, a read-only memo with
// the information text, four check boxes, two push buttons and a status bar
// of two panels.
#include <windows.h>
#include <commctrl.h>
#include <imm.h>

#include <string>

#include "SystemFunctions.h"

namespace {

constexpr int kClientWidth = 352;
constexpr int kClientHeight = 305;
// The frame of the main window; without WS_CLIPCHILDREN, so that the form's
// background shows through the group boxes as in a dialog.
constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT | WS_EX_APPWINDOW;

// One function of each DLL that Lumivar imports beyond kernel32, user32 and
// the C run-time, so that the loader maps the same set of DLLs at start; the
// common controls are bound at run time from the system folder, as Lumivar
// binds them (src/base/SystemFunctions.h).
void* volatile const kImports[] = {
    reinterpret_cast<void*>(&RegOpenKeyExW),       // advapi32
    reinterpret_cast<void*>(&ImmGetDescriptionW),  // imm32
    reinterpret_cast<void*>(&CreateFontW),         // gdi32
};

HFONT Font(int height) {
  return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"微软雅黑");
}

HWND Child(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y, int w, int h, HFONT font) {
  HWND c = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return c;
}

std::wstring InformationText() {
  HMODULE exe = GetModuleHandleW(nullptr);
  HRSRC res = FindResourceW(exe, L"VEZODOR", MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  if (!res) return {};
  const char* bytes = static_cast<const char*>(LockResource(LoadResource(exe, res)));
  const int size = static_cast<int>(SizeofResource(exe, res));
  const int n = MultiByteToWideChar(936, 0, bytes, size, nullptr, 0);
  std::wstring text(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(936, 0, bytes, size, text.data(), n);
  return text;
}

void CreateControls(HWND form) {
  HFONT font = Font(-12), large = Font(-15);
  Child(form, L"BUTTON", L"信息", BS_GROUPBOX, 3, 8, 238, 273, font);
  Child(form, L"EDIT", InformationText().c_str(), WS_BORDER | WS_TABSTOP | ES_MULTILINE | ES_READONLY, 9, 23, 225, 250,
        font);
  Child(form, L"BUTTON", L"选项", BS_GROUPBOX, 249, 8, 90, 146, font);
  struct Box {
    const wchar_t* text;
    int top, width;
    bool checked, enabled;
  };
  const Box boxes[] = {{L" IDE", 31, 69, true, true},
                       {L" .net", 62, 69, false, false},
                       {L" Welcome", 93, 80, true, true},
                       {L" Source", 124, 69, false, false}};
  for (const Box& b : boxes) {
    HWND c = Child(form, L"BUTTON", b.text, BS_AUTOCHECKBOX | WS_TABSTOP, 256, b.top, b.width, 17, font);
    SendMessageW(c, BM_SETCHECK, b.checked ? BST_CHECKED : BST_UNCHECKED, 0);
    EnableWindow(c, b.enabled);
  }
  Child(form, L"BUTTON", L"切换中文版", BS_PUSHBUTTON | WS_TABSTOP, 248, 160, 91, 57, large);
  Child(form, L"BUTTON", L"还原英文版", BS_PUSHBUTTON | WS_TABSTOP, 248, 223, 91, 57, large);
  HWND status = CreateWindowExW(0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, form, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  int parts[] = {310, -1};
  SendMessageW(status, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
  SendMessageW(status, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(L"\t“流明汉化组”汉化制作，QQ群：218846572"));
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      CreateControls(hwnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  RestrictDllSearchToSystemFolder();
  if (!kImports[0]) return 1;
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  if (const auto initCommonControls = SystemFunctions::InitCommonControlsEx()) initCommonControls(&icc);

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = L"PlainWindow";
  RegisterClassExW(&wc);

  RECT r{0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&r, kStyle, FALSE, kExStyle);
  const int w = r.right - r.left, h = r.bottom - r.top;
  HWND hwnd = CreateWindowExW(kExStyle, wc.lpszClassName, L"XE7up1 Plain window - 2014.11.23（基准）", kStyle,
                              (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h,
                              nullptr, nullptr, instance, nullptr);
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (IsDialogMessageW(hwnd, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
