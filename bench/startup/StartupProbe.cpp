// Times the start-up of window programs against each other and compares their
// idle working sets. Run by bench/run-startup-bench; not a test.
//
//   startup_probe ROUNDS WARMUP PROGRAM BASELINE...
//
// Each round starts PROGRAM and every BASELINE once, in an order that rotates
// from round to round (so that no program always runs first or after the same
// one), after WARMUP rounds that are not counted. For each start the clock
// runs from just before CreateProcess until the program's main window is
//   - visible: a visible top-level window of the program's main thread
//     exists (a message box instead ends the run with an error: the start-up
//     checks did not pass);
//   - idle: that thread has taken a message sent to the window, which it does
//     when it next looks for messages, here its message loop after the window
//     was shown;
//   - painted: none of its windows and their children has an update region
//     left.
// After WaitForInputIdle (which blocks without asking anything) the checks
// are repeated every kPollMilliseconds until all three hold. The idle working
// set is read right then, and the process is ended.
//
// Prints one line per start and, per baseline, the ratios PROGRAM/BASELINE of
// the same round as median, min and max:
//   startup_ratio_<name>=<median> (min <min>, max <max>, <n> rounds)
//   working_set_ratio=...          against the first baseline
//   working_set_ratio_<name>=...   against the others
// where <name> is the baseline's file name without ".exe" and without a
// leading "startup_" (startup_bare.exe -> bare).
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

struct Measurement {
  double milliseconds = 0;
  double workingSetMb = 0;
};

BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM lp) {
  reinterpret_cast<std::vector<HWND>*>(lp)->push_back(hwnd);
  return TRUE;
}

std::wstring ClassOf(HWND hwnd) {
  wchar_t name[256] = {};
  GetClassNameW(hwnd, name, 256);
  return name;
}

bool IsMessageBox(HWND hwnd) {
  const std::wstring c = ClassOf(hwnd);
  return c == L"#32770" || c == L"TMessageForm";
}

// True when a window of the process or one of their children still has an
// area to paint.
bool PaintPending(const std::vector<HWND>& topLevel) {
  for (HWND top : topLevel) {
    if (!IsWindowVisible(top)) continue;
    std::vector<HWND> all{top};
    EnumChildWindows(top, CollectWindow, reinterpret_cast<LPARAM>(&all));
    for (HWND h : all)
      if (IsWindowVisible(h) && GetUpdateRect(h, nullptr, FALSE)) return true;
  }
  return false;
}

// How often the probe looks at the program's windows. Each look asks the
// window system (the wineserver under Wine) a few questions; polling every
// millisecond with a full window enumeration measurably slowed the programs
// it timed. Every 2 ms with the thread's own windows did not (the program's
// own start-up phases took as long as with 50 ms between looks).
constexpr DWORD kPollMilliseconds = 2;

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

std::wstring FileName(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring Folder(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

[[noreturn]] void Fail(const std::wstring& what) {
  std::fwprintf(stderr, L"startup_probe: %ls\n", what.c_str());
  std::exit(1);
}

Measurement Start(const std::wstring& exe) {
  std::wstring commandLine = L"\"" + exe + L"\"";
  const std::wstring folder = Folder(exe);
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  const double start = Now();
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi))
    Fail(L"cannot start " + exe + L" (error " + std::to_wstring(GetLastError()) + L")");

  // A failed start ends the program, so that it holds no output pipe of ours.
  const auto fail = [&pi](const std::wstring& what) {
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, 10000);
    Fail(what);
  };

  // The first wait for input; then poll the three conditions.
  WaitForInputIdle(pi.hProcess, 20000);
  Measurement m;
  const double deadline = start + 20000;
  for (;;) {
    if (Now() > deadline) fail(FileName(exe) + L": no visible, painted and idle window within 20 s");
    if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) fail(FileName(exe) + L" ended during start-up");
    // The top-level windows of the program's main thread: one cheap question
    // to the window system per poll, so that polling does not slow the start.
    std::vector<HWND> topLevel;
    EnumThreadWindows(pi.dwThreadId, CollectWindow, reinterpret_cast<LPARAM>(&topLevel));
    HWND main = nullptr;
    for (HWND h : topLevel) {
      if (!IsWindowVisible(h)) continue;
      if (IsMessageBox(h)) fail(FileName(exe) + L" shows a message box at start-up (is the sandbox IDE in place?)");
      main = h;
    }
    DWORD_PTR ignored = 0;
    if (main && SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored) && !PaintPending(topLevel)) {
      m.milliseconds = Now() - start;
      break;
    }
    Sleep(kPollMilliseconds);
  }

  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof(pmc);
  if (GetProcessMemoryInfo(pi.hProcess, &pmc, sizeof(pmc)))
    m.workingSetMb = static_cast<double>(pmc.WorkingSetSize) / (1024.0 * 1024.0);

  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // Let the window system finish tearing the window down before the next start.
  Sleep(200);
  return m;
}

struct Spread {
  double min = 0, median = 0, max = 0;
};

Spread Of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  Spread s;
  if (v.empty()) return s;
  s.min = v.front();
  s.max = v.back();
  const size_t n = v.size();
  s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  return s;
}

std::wstring ShortName(const std::wstring& exe) {
  std::wstring n = FileName(exe);
  if (n.size() > 4 && _wcsicmp(n.c_str() + n.size() - 4, L".exe") == 0) n.resize(n.size() - 4);
  if (n.rfind(L"startup_", 0) == 0) n = n.substr(8);
  return n;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 5) {
    std::fwprintf(stderr, L"usage: startup_probe ROUNDS WARMUP PROGRAM BASELINE...\n");
    return 2;
  }
  const int rounds = std::max(1, _wtoi(argv[1]));
  const int warmup = std::max(0, _wtoi(argv[2]));
  std::vector<std::wstring> exes(argv + 3, argv + argc);
  // The desktop (Wine starts its desktop process on first use) is up before
  // the first measured start, and stays up while this program runs.
  GetDesktopWindow();

  // results[round][program]
  std::vector<std::vector<Measurement>> results;
  for (int r = -warmup; r < rounds; ++r) {
    std::vector<Measurement> round(exes.size());
    const size_t shift = static_cast<size_t>(r + warmup) % exes.size();
    for (size_t k = 0; k < exes.size(); ++k) {
      const size_t i = (k + shift) % exes.size();
      round[i] = Start(exes[i]);
      if (r >= 0)
        std::wprintf(L"round %d %ls: %.1f ms, working set %.1f MB\n", r + 1, ShortName(exes[i]).c_str(),
                     round[i].milliseconds, round[i].workingSetMb);
    }
    if (r >= 0) results.push_back(round);
    std::fflush(stdout);
  }

  for (size_t b = 1; b < exes.size(); ++b) {
    std::vector<double> time, memory;
    for (const auto& round : results) {
      time.push_back(round[0].milliseconds / round[b].milliseconds);
      if (round[b].workingSetMb > 0) memory.push_back(round[0].workingSetMb / round[b].workingSetMb);
    }
    const Spread t = Of(time), m = Of(memory);
    std::vector<double> ours, theirs;
    for (const auto& round : results) {
      ours.push_back(round[0].milliseconds);
      theirs.push_back(round[b].milliseconds);
    }
    const std::wstring name = ShortName(exes[b]);
    std::wprintf(L"startup_ms %ls=%.1f %ls=%.1f (medians)\n", ShortName(exes[0]).c_str(), Of(ours).median, name.c_str(),
                 Of(theirs).median);
    std::wprintf(L"startup_ratio_%ls=%.3f (min %.3f, max %.3f, %zu rounds)\n", name.c_str(), t.median, t.min, t.max,
                 time.size());
    const std::wstring memoryName = b == 1 ? L"working_set_ratio" : L"working_set_ratio_" + name;
    if (!memory.empty())
      std::wprintf(L"%ls=%.3f (min %.3f, max %.3f)\n", memoryName.c_str(), m.median, m.min, m.max);
    else
      std::wprintf(L"%ls=unavailable (the system gave no working set)\n", memoryName.c_str());
  }
  return 0;
}
