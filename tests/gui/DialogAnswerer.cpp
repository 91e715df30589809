/*
 * Polls a process's visible top-level windows, keeps those of the toolkit message dialog or system
 * message box class, records their caption and message text, and posts one button click to each.
 * AnswerUntilExit repeats this between 50 ms waits for the process to end, carrying the answered
 * list across passes.
 */
#include "DialogAnswerer.h"

namespace {

String ClassOf(HWND w) {
  wchar_t name[256] = {};
  GetClassNameW(w, name, 256);
  return name;
}

String TextOf(HWND w) {
  const int n = GetWindowTextLengthW(w);
  // The buffer holds n characters plus the terminator; the resize keeps only what GetWindowTextW
  // actually copied, which may be fewer if the text changed meanwhile.
  String s(static_cast<size_t>(n) + 1, L'\0');
  s.resize(static_cast<size_t>(GetWindowTextW(w, s.data(), n + 1)));
  return s;
}

struct Search {
  DWORD processId;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectTopLevel(HWND w, LPARAM lp) {
  auto* search = reinterpret_cast<Search*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid == search->processId && IsWindowVisible(w)) search->found.push_back(w);
  return TRUE;
}

// The first "Static" child (the toolkit's dialog), or the system box's text
// control (id 0xFFFF).
HWND MessageTextChild(HWND dialog) {
  HWND text = GetDlgItem(dialog, 0xFFFF);
  if (text) return text;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (_wcsicmp(ClassOf(c).c_str(), L"Static") == 0) return c;
  return nullptr;
}

}  // namespace

std::vector<HWND> TopLevelWindowsOf(DWORD processId) {
  Search search{processId, {}};
  EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

String WindowTextOf(HWND w) { return TextOf(w); }

std::vector<AnsweredWindow> AnswerMessageWindows(DWORD processId, int answer, std::vector<HWND>& answered) {
  std::vector<AnsweredWindow> seen;
  for (HWND w : TopLevelWindowsOf(processId)) {
    const String cls = ClassOf(w);
    const bool toolkitDialog = cls == L"TMessageForm";
    if (!toolkitDialog && cls != L"#32770") continue;
    bool already = false;
    // A posted click closes the window later, so it can still be listed on the next pass; this
    // check keeps it from being recorded or clicked twice.
    for (HWND a : answered) already = already || a == w;
    if (already) continue;
    HWND text = MessageTextChild(w);
    seen.push_back({cls, TextOf(w), text ? TextOf(text) : String()});
    answered.push_back(w);
    // The toolkit dialog always gets IDOK, whatever answer is.
    const int button = toolkitDialog ? IDOK : answer;
    HWND b = GetDlgItem(w, button);
    // With no child of that id, the click is sent as a WM_COMMAND to the dialog.
    if (b)
      PostMessageW(b, BM_CLICK, 0, 0);
    else
      PostMessageW(w, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
  }
  return seen;
}

std::vector<AnsweredWindow> AnswerUntilExit(HANDLE process, DWORD processId, int answer, int timeoutMs,
                                            DWORD& exitCode) {
  std::vector<AnsweredWindow> seen;
  std::vector<HWND> answered;
  exitCode = STILL_ACTIVE;
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
  while (GetTickCount64() < deadline) {
    // With timeoutMs 5000, this runs at most about 100 waits; on timeout exitCode stays
    // STILL_ACTIVE.
    if (WaitForSingleObject(process, 50) == WAIT_OBJECT_0) {
      GetExitCodeProcess(process, &exitCode);
      break;
    }
    for (auto& w : AnswerMessageWindows(processId, answer, answered)) seen.push_back(std::move(w));
  }
  return seen;
}
