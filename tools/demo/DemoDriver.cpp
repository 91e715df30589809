// The demo's driver: works Lumivar's window from the outside the way a user
// would, one step per run, so the demo script can take screenshots and check
// the sandbox between steps.
//
//   lumivar-demo-driver window  SECONDS        wait for the main window, answering start-up
//                                              message boxes with OK; print its texts
//   lumivar-demo-driver idle    SECONDS        wait until the window is enabled and no dialog is open
//   lumivar-demo-driver click   TEXT           click the main window's button with that text
//   lumivar-demo-driver dialog  SECONDS [ok]   wait for a dialog of the tool; print it; press OK if asked
//   lumivar-demo-driver close   SECONDS        close the main window and wait until it is gone
//   lumivar-demo-driver list    0              print every visible top-level window (diagnostics)
//   lumivar-demo-driver rect    main|dialog    print the main window's or the open dialog's rectangle on
//                                              the screen as "WIDTHxHEIGHT+X+Y" (a crop geometry)
//
// With LUMIVAR_DEMO_DESKTOP set the driver works on the windows of that named
// desktop (the demo runs the tool in a Wine desktop window of that name).
//
// Exit code 0 on success, 1 when the awaited state did not come in time, 2 on
// a usage error. Output is UTF-8.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

void Print(const std::wstring& text) {
  std::wstring line = text + L"\n";
  int n = WideCharToMultiByte(CP_UTF8, 0, line.data(), int(line.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, line.data(), int(line.size()), utf8.data(), n, nullptr, nullptr);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), utf8.data(), DWORD(utf8.size()), &written, nullptr);
}

// The window text through WM_GETTEXT, which the system carries across processes.
std::wstring TextOf(HWND hwnd) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length)) return {};
  std::wstring text(size_t(length) + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, WPARAM(text.size()), LPARAM(text.data()), SMTO_ABORTIFHUNG, 2000, &copied))
    return {};
  text.resize(size_t(copied));
  return text;
}

std::wstring ClassOf(HWND hwnd) {
  wchar_t name[256] = {};
  GetClassNameW(hwnd, name, 256);
  return name;
}

BOOL CALLBACK Collect(HWND h, LPARAM lp) {
  reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
  return TRUE;
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> out;
  EnumChildWindows(parent, Collect, LPARAM(&out));
  return out;
}

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> out;
  EnumWindows(Collect, LPARAM(&out));
  return out;
}

HWND FindChildByText(HWND parent, const std::wstring& text) {
  for (HWND child : Children(parent))
    if (IsWindowVisible(child) && TextOf(child) == text) return child;
  return nullptr;
}

// The main window: a visible top-level window whose caption names the tool
// and which holds the switch button.
HWND FindMainWindow() {
  for (HWND h : TopLevelWindows()) {
    if (!IsWindowVisible(h)) continue;
    if (TextOf(h).find(L"Lumivar") == std::wstring::npos) continue;
    if (FindChildByText(h, L"切换中文版")) return h;
  }
  return nullptr;
}

// Visible top-level windows of the main window's process other than itself:
// the message dialogs and message boxes.
std::vector<HWND> Dialogs(HWND main) {
  DWORD pid = 0;
  GetWindowThreadProcessId(main, &pid);
  std::vector<HWND> out;
  for (HWND h : TopLevelWindows()) {
    DWORD owner = 0;
    GetWindowThreadProcessId(h, &owner);
    if (h != main && owner == pid && IsWindowVisible(h)) out.push_back(h);
  }
  return out;
}

// Message windows shown while no main window exists yet (the start-up checks'
// message boxes and message dialogs), matched by window class; the demo's
// prefix runs nothing else.
std::vector<HWND> StartupBoxes() {
  std::vector<HWND> out;
  for (HWND h : TopLevelWindows()) {
    const std::wstring cls = ClassOf(h);
    if (IsWindowVisible(h) && (cls == L"#32770" || cls == L"TMessageForm")) out.push_back(h);
  }
  return out;
}

void Describe(HWND window, const wchar_t* what) {
  Print(std::wstring(what) + L" [" + ClassOf(window) + L"] \"" + TextOf(window) + L"\"" +
        (IsWindowEnabled(window) ? L"" : L" (disabled)"));
  for (HWND child : Children(window)) {
    std::wstring text = TextOf(child);
    if (!IsWindowVisible(child)) continue;
    std::wstring line = L"  " + ClassOf(child) + L": ";
    // Multi-line texts (the memo) are shown line by line.
    size_t start = 0;
    for (size_t at; (at = text.find(L"\r\n", start)) != std::wstring::npos; start = at + 2) {
      Print(line + text.substr(start, at - start));
      line = L"  " + std::wstring(ClassOf(child).size(), L' ') + L"  ";
    }
    Print(line + text.substr(start) + (IsWindowEnabled(child) ? L"" : L" (disabled)"));
  }
}

template <class Pred>
bool WaitFor(double seconds, Pred ready) {
  const ULONGLONG end = GetTickCount64() + ULONGLONG(seconds * 1000);
  for (;;) {
    if (ready()) return true;
    if (GetTickCount64() >= end) return false;
    Sleep(100);
  }
}

// A click as the user makes it; posted, so that a modal dialog opened by the
// handler does not block the driver.
void Click(HWND control) {
  const std::wstring cls = ClassOf(control);
  if (_wcsicmp(cls.c_str(), L"Button") == 0) {
    PostMessageW(control, BM_CLICK, 0, 0);
    return;
  }
  RECT r{};
  GetClientRect(control, &r);
  const LPARAM at = MAKELPARAM((r.right - r.left) / 2, (r.bottom - r.top) / 2);
  PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(control, WM_LBUTTONUP, 0, at);
}

HWND OkButtonOf(HWND dialog) {
  if (HWND ok = GetDlgItem(dialog, IDOK)) return ok;
  for (const wchar_t* text : {L"OK", L"&OK", L"确定"})
    if (HWND ok = FindChildByText(dialog, text)) return ok;
  return nullptr;
}

int Usage() {
  Print(L"usage: lumivar-demo-driver window|idle SECONDS | click TEXT | dialog SECONDS [ok] | rect main|dialog");
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return Usage();
  wchar_t desktopName[256] = {};
  if (GetEnvironmentVariableW(L"LUMIVAR_DEMO_DESKTOP", desktopName, 256) > 0) {
    // The desktop appears when the tool's first process has started it.
    HDESK desktop = nullptr;
    WaitFor(30, [&] { return (desktop = OpenDesktopW(desktopName, 0, FALSE, GENERIC_ALL)) != nullptr; });
    if (!desktop || !SetThreadDesktop(desktop)) {
      Print(std::wstring(L"cannot use the desktop ") + desktopName);
      return 1;
    }
  }
  const std::wstring command = argv[1];
  const double seconds = _wtof(argv[2]);

  if (command == L"window") {
    HWND main = nullptr;
    std::vector<HWND> answered;
    if (!WaitFor(seconds, [&] {
          if ((main = FindMainWindow()) != nullptr) return true;
          for (HWND box : StartupBoxes()) {
            if (std::find(answered.begin(), answered.end(), box) != answered.end()) continue;
            Describe(box, L"start-up message");
            if (HWND ok = OkButtonOf(box)) {
              Click(ok);
              Print(L"pressed OK");
            }
            answered.push_back(box);
          }
          return false;
        })) {
      Print(L"no main window after " + std::wstring(argv[2]) + L" s");
      for (HWND box : StartupBoxes()) Describe(box, L"message box");
      return 1;
    }
    Describe(main, L"main window");
    return 0;
  }

  if (command == L"idle") {
    HWND main = nullptr;
    const bool idle = WaitFor(seconds, [&] {
      main = FindMainWindow();
      return main && IsWindowEnabled(main) && Dialogs(main).empty();
    });
    if (!main) {
      Print(L"no main window");
      return 1;
    }
    if (idle) Print(L"idle: \"" + TextOf(main) + L"\"");
    else Describe(main, L"not idle");
    return idle ? 0 : 1;
  }

  if (command == L"click") {
    HWND main = FindMainWindow();
    if (!main) {
      Print(L"no main window");
      return 1;
    }
    HWND button = FindChildByText(main, argv[2]);
    if (!button || !IsWindowEnabled(button)) {
      Print(std::wstring(L"no enabled button \"") + argv[2] + L"\"");
      return 1;
    }
    Click(button);
    Print(std::wstring(L"clicked \"") + argv[2] + L"\"");
    return 0;
  }

  if (command == L"dialog") {
    const bool press = argc > 3 && std::wstring(argv[3]) == L"ok";
    HWND main = nullptr;
    std::vector<HWND> dialogs;
    if (!WaitFor(seconds, [&] {
          main = FindMainWindow();
          dialogs = main ? Dialogs(main) : StartupBoxes();
          return !dialogs.empty();
        })) {
      Print(L"no dialog after " + std::wstring(argv[2]) + L" s");
      return 1;
    }
    HWND dialog = dialogs.front();
    Describe(dialog, L"dialog");
    if (!press) return 0;
    HWND ok = OkButtonOf(dialog);
    if (ok) Click(ok);
    else PostMessageW(dialog, WM_CLOSE, 0, 0);
    if (!WaitFor(10, [&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); })) {
      Print(L"the dialog did not close");
      return 1;
    }
    Print(L"pressed OK");
    return 0;
  }
  if (command == L"list") {
    for (HWND h : TopLevelWindows()) {
      if (!IsWindowVisible(h)) continue;
      DWORD pid = 0;
      GetWindowThreadProcessId(h, &pid);
      Print(L"pid " + std::to_wstring(pid) + L" [" + ClassOf(h) + L"] \"" + TextOf(h) + L"\"");
    }
    return 0;
  }

  if (command == L"rect") {
    HWND main = FindMainWindow();
    HWND window = main;
    if (std::wstring(argv[2]) == L"dialog") {
      const std::vector<HWND> dialogs = main ? Dialogs(main) : StartupBoxes();
      window = dialogs.empty() ? nullptr : dialogs.front();
    }
    RECT r{};
    if (!window || !GetWindowRect(window, &r)) {
      Print(L"no such window");
      return 1;
    }
    Print(std::to_wstring(r.right - r.left) + L"x" + std::to_wstring(r.bottom - r.top) + L"+" +
          std::to_wstring(r.left) + L"+" + std::to_wstring(r.top));
    return 0;
  }

  if (command == L"close") {
    HWND main = FindMainWindow();
    if (!main) {
      Print(L"no main window");
      return 1;
    }
    PostMessageW(main, WM_CLOSE, 0, 0);
    if (!WaitFor(seconds, [&] { return !IsWindow(main); })) {
      Print(L"the main window is still open");
      return 1;
    }
    Print(L"closed");
    return 0;
  }
  return Usage();
}
