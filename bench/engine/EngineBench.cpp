// Times the two localization operations on a pack and an IDE tree of realistic
// size against a baseline that makes the same file-system changes with the
// platform's plain primitives (Win32 CopyFileW/DeleteFileW natively on
// Windows, std::filesystem elsewhere), measured in the same run. Prints, for
// each operation, the median and the spread (min, max) of the per-round
// ratios engine/baseline, and the engine's peak memory growth, measured in a
// process of its own.
//
//   engine_bench [rounds [folder [scale]]]
//
// rounds: default 5, after one warm-up round that is not counted. folder:
// where the trees are made (default: the system's temp folder). A RAM-backed
// folder (tmpfs) keeps disk write-back, which dwarfs and scatters the figures
// on a shared machine, out of the comparison; bench/run-engine-bench uses
// /dev/shm. scale: a whole number k; every file count (and folder count) of
// the trees is multiplied by k, with the same distribution of sizes, so that
// runs at several k show how the cost grows with the size of the pack.
//
//   engine_bench --peak-memory tool ide
//
// The memory probe: runs the switch and the restore once on trees made by a
// timing run and writes the peak growth of its own memory to ide\peak.txt.
// The timing run starts it as a separate process, so that neither the tree
// generation nor the baseline raise the peak that it reports.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "EngineHost.h"
#include "FileSystem.h"
#include "FileSystemNative.h"
#include "InstallContext.h"
#include "LocalizationEngine.h"
#include "RegistryEx.h"

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using FileSystemNative::NativePath;
using FileSystemNative::ToNative;

const wchar_t* const kWelcomePieces[] = {L"Welcomepage\\chs", L"Welcomepage\\xml\\chs", L"Welcomepage\\xsl\\chs"};

// A host that only counts: the bench measures the engine, not a window.
class CountingHost : public IEngineHost {
 public:
  CountingHost() : last_(std::chrono::steady_clock::now()) {}
  void SetProgressPosition(int position) override {
    ++positions;
    // Time spent since the previous position, by the position it ends at.
    const auto now = std::chrono::steady_clock::now();
    stepSeconds[position] += std::chrono::duration<double>(now - last_).count();
    last_ = now;
  }
  void ProcessMessages() override { ++processed; }
  int positions = 0;
  int processed = 0;
  double stepSeconds[101] = {};

 private:
  std::chrono::steady_clock::time_point last_;
};

// Writes size bytes of varied content in 64 KB pieces (no large buffers, so
// the memory high-water mark stays low before the engine runs).
void WriteFileOfSize(const String& path, std::size_t size, unsigned seed) {
  const fs::path p = ToNative(path);
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  static char chunk[65536];
  std::minstd_rand rng(seed);
  for (auto& c : chunk) c = static_cast<char>(rng());
  while (size > 0) {
    const std::size_t n = std::min(size, sizeof(chunk));
    chunk[0] = static_cast<char>(seed + size);
    out.write(chunk, static_cast<std::streamsize>(n));
    size -= n;
  }
}

struct Totals {
  std::size_t files = 0;
  std::uint64_t bytes = 0;
};

void Add(Totals& t, const String& path, std::size_t size, unsigned seed) {
  WriteFileOfSize(path, size, seed);
  ++t.files;
  t.bytes += size;
}

// The pack and the English IDE below root. scale multiplies every file and
// folder count; sizes keep their distribution (file i of n takes the size at
// i / (n - 1) of the same curve).
Totals Generate(const String& tool, const String& ide, unsigned scale) {
  Totals t;
  const auto n = [scale](unsigned count) { return count * scale; };
  // 200 resource files of 10 KB to 2 MB, about 60 MB in all.
  const unsigned resources = n(200);
  for (unsigned i = 0; i < resources; ++i) {
    const double x = resources > 1 ? i / static_cast<double>(resources - 1) : 0.0;
    const std::size_t size = 10 * 1024 + static_cast<std::size_t>((2048 - 10) * 1024.0 * x * x * x * x * x * x);
    Add(t, tool + L"bin\\res" + std::to_wstring(i) + (i % 7 == 0 ? L".CHS" : L".chs"), size, i);
  }
  for (unsigned i = 0; i < n(30); ++i) Add(t, tool + L"bin\\other" + std::to_wstring(i) + L".txt", 4096, 1000 + i);
  // Three welcome page trees of 300 small files in 10 nested folders.
  for (const wchar_t* piece : kWelcomePieces)
    for (unsigned i = 0; i < n(300); ++i) {
      const String dir = tool + piece + L"\\d" + std::to_wstring(i % n(10)) + (i % 3 == 0 ? L"\\sub" : L"");
      Add(t, dir + L"\\f" + std::to_wstring(i) + L".html", 512 + (i * 37) % 4096, 2000 + i);
    }
  // 20 style sheets in the pack, 2 (plus one more) in the IDE.
  Add(t, tool + L"Welcomepage\\css\\bdshome.css", 6000, 3000);
  Add(t, tool + L"Welcomepage\\css\\yapp.css", 6000, 3001);
  for (unsigned i = 0; i < n(18); ++i)
    Add(t, tool + L"Welcomepage\\css\\s" + std::to_wstring(i) + L".css", 3000, 3002 + i);
  Add(t, ide + L"Welcomepage\\css\\bdshome.css", 5000, 4000);
  Add(t, ide + L"Welcomepage\\css\\yapp.css", 5000, 4001);
  Add(t, ide + L"Welcomepage\\css\\site.css", 5000, 4002);
  // The English object repository: 400 files of 52 KB in 8 folders, about 20 MB.
  for (unsigned i = 0; i < n(400); ++i)
    Add(t, ide + L"ObjRepos\\en\\g" + std::to_wstring(i % n(8)) + L"\\item" + std::to_wstring(i) + L".dat",
        52 * 1024, 5000 + i);
  Add(t, ide + L"bin\\bds.exe", 100000, 6000);
  return t;
}

// ---- Baseline with the platform's plain primitives ----------------------

#ifdef _WIN32
struct Item {
  std::wstring name;
  bool directory;
};

std::vector<Item> List(const std::wstring& dir) {
  std::vector<Item> items;
  WIN32_FIND_DATAW d{};
  HANDLE h = ::FindFirstFileW((dir + L"\\*").c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return items;
  do {
    const std::wstring n = d.cFileName;
    if (n != L"." && n != L"..") items.push_back({n, (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (::FindNextFileW(h, &d));
  ::FindClose(h);
  return items;
}

void PlainCopyFile(const String& from, const String& to) { ::CopyFileW(from.c_str(), to.c_str(), FALSE); }
void PlainDeleteFile(const String& path) { ::DeleteFileW(path.c_str()); }
void PlainMakeDirs(const String& path) {
  const auto pos = path.find_last_of(L'\\');
  if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return;
  if (pos != String::npos) PlainMakeDirs(path.substr(0, pos));
  ::CreateDirectoryW(path.c_str(), nullptr);
}
void PlainCopyTree(const String& from, const String& to) {
  PlainMakeDirs(to);
  for (const auto& i : List(from)) {
    if (i.directory)
      PlainCopyTree(from + L"\\" + i.name, to + L"\\" + i.name);
    else
      ::CopyFileW((from + L"\\" + i.name).c_str(), (to + L"\\" + i.name).c_str(), FALSE);
  }
}
void PlainDeleteTree(const String& dir) {
  for (const auto& i : List(dir)) {
    if (i.directory)
      PlainDeleteTree(dir + L"\\" + i.name);
    else
      ::DeleteFileW((dir + L"\\" + i.name).c_str());
  }
  ::RemoveDirectoryW(dir.c_str());
}
std::vector<String> PlainListFiles(const String& dir) {
  std::vector<String> out;
  for (const auto& i : List(dir))
    if (!i.directory) out.push_back(i.name);
  return out;
}
#else
void PlainCopyFile(const String& from, const String& to) {
  std::error_code ec;
  fs::copy_file(fs::path(ToNative(from)), fs::path(ToNative(to)), fs::copy_options::overwrite_existing, ec);
}
void PlainDeleteFile(const String& path) {
  std::error_code ec;
  fs::remove(fs::path(ToNative(path)), ec);
}
void PlainMakeDirs(const String& path) {
  std::error_code ec;
  fs::create_directories(fs::path(ToNative(path)), ec);
}
void PlainCopyTree(const String& from, const String& to) {
  std::error_code ec;
  fs::create_directories(fs::path(ToNative(to)), ec);
  fs::copy(fs::path(ToNative(from)), fs::path(ToNative(to)), fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
}
void PlainDeleteTree(const String& dir) {
  std::error_code ec;
  fs::remove_all(fs::path(ToNative(dir)), ec);
}
std::vector<String> PlainListFiles(const String& dir) {
  std::vector<String> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fs::path(ToNative(dir)), ec))
    if (!e.is_directory()) out.push_back(Utf8ToWide(e.path().filename().string()));
  return out;
}
#endif

bool IsChs(const String& name) {
  const auto dot = name.find_last_of(L'.');
  return dot != String::npos && FileSystem::LowerCase(name.substr(dot)) == L".chs";
}

// Prints the time since the previous lap when ENGINE_BENCH_STEPS is set.
class Laps {
 public:
  explicit Laps(const char* what) : what_(what), on_(std::getenv("ENGINE_BENCH_STEPS") != nullptr) {}
  void operator()(const char* step) {
    if (!on_) return;
    const auto now = std::chrono::steady_clock::now();
    std::printf("  baseline %s %s: %.2f ms\n", what_, step, std::chrono::duration<double>(now - mark_).count() * 1000);
    mark_ = now;
  }

 private:
  const char* what_;
  bool on_;
  std::chrono::steady_clock::time_point mark_ = std::chrono::steady_clock::now();
};

// The same file changes as the switch, without the engine's checks.
void BaselineSwitch(const String& tool, const String& ide) {
  Laps lap("switch");
  PlainMakeDirs(ide + L"bin\\EN_bak");
  for (const auto& name : PlainListFiles(tool + L"bin"))
    if (IsChs(name)) PlainCopyFile(tool + L"bin\\" + name, ide + L"bin\\" + name);
  lap("resource files");
  PlainCopyTree(ide + L"ObjRepos\\en", ide + L"ObjRepos\\chs");
  lap("object repository");
  for (const wchar_t* piece : kWelcomePieces) PlainCopyTree(tool + piece, ide + piece);
  lap("welcome pages");
  const String css = ide + L"Welcomepage\\css";
  PlainMakeDirs(css + L"\\EN_bak");
  PlainCopyFile(css + L"\\bdshome.css", css + L"\\EN_bak\\bdshome.css");
  PlainCopyFile(css + L"\\yapp.css", css + L"\\EN_bak\\yapp.css");
  PlainCopyTree(tool + L"Welcomepage\\css", css);
  lap("style sheets");
}

// The same file changes as the restore.
void BaselineRestore(const String& ide) {
  Laps lap("restore");
  PlainDeleteTree(ide + L"bin\\EN_bak");
  for (const auto& name : PlainListFiles(ide + L"bin"))
    if (IsChs(name)) PlainDeleteFile(ide + L"bin\\" + name);
  lap("resource files");
  PlainDeleteTree(ide + L"ObjRepos\\chs");
  lap("object repository");
  for (const wchar_t* piece : kWelcomePieces) PlainDeleteTree(ide + piece);
  lap("welcome pages");
  const String css = ide + L"Welcomepage\\css";
  PlainCopyTree(css + L"\\EN_bak", css);
  PlainDeleteTree(css + L"\\EN_bak");
}

// ---- Measuring --------------------------------------------------------------

// Writes back what earlier phases left dirty, so that no timed phase pays for
// another's disk writes.
void Settle() {
#ifdef _WIN32
  ::Sleep(200);
#else
  ::sync();
#endif
}

double Seconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The process's peak memory so far and its memory now, in bytes.
std::uint64_t PeakMemory() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof(pmc);
  ::GetProcessMemoryInfo(::GetCurrentProcess(), &pmc, sizeof(pmc));
  return pmc.PeakWorkingSetSize;
#else
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
  return 0;
#endif
}

std::uint64_t CurrentMemory() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof(pmc);
  ::GetProcessMemoryInfo(::GetCurrentProcess(), &pmc, sizeof(pmc));
  return pmc.WorkingSetSize;
#else
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
  return 0;
#endif
}

// Starts a fresh peak where the system allows it (Linux: clear_refs 5). A new
// process on Windows starts with its own.
void ResetPeakMemory() {
#ifndef _WIN32
  const int fd = ::open("/proc/self/clear_refs", O_WRONLY);
  if (fd >= 0) {
    const ssize_t written = ::write(fd, "5", 1);
    (void)written;
    ::close(fd);
  }
#endif
}

String TempRoot() {
#ifdef _WIN32
  wchar_t buffer[MAX_PATH + 1];
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, buffer);
  String p(buffer, n);
  if (!p.empty() && p.back() == L'\\') p.pop_back();
  return p;
#else
  return Utf8ToWide(fs::temp_directory_path().string());
#endif
}

// The two operations as the window runs them.
void EngineSwitch(const InstallContext& context, IEngineHost& host) {
  OperationStart start = AskToStart(context, OperationKind::Switch);
  SwitchToChinese(start, host);
}
void EngineRestore(const InstallContext& context, IEngineHost& host) {
  OperationStart start = AskToStart(context, OperationKind::Restore);
  RestoreEnglish(start, host);
}

// Prints the time of each step when ENGINE_BENCH_STEPS is set.
void PrintSteps(const CountingHost& host, const char* what) {
  if (std::getenv("ENGINE_BENCH_STEPS") == nullptr) return;
  std::printf("%s steps (ms by end position):", what);
  for (int p = 0; p <= 100; ++p)
    if (host.stepSeconds[p] > 0) std::printf(" %d:%.2f", p, host.stepSeconds[p] * 1000);
  std::printf("\n");
}

struct Spread {
  double median = 0, min = 0, max = 0;
};

Spread SpreadOf(std::vector<double> values) {
  Spread s;
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  s.min = values.front();
  s.max = values.back();
  s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return s;
}

// The memory probe (a process of its own): one switch and one restore.
int PeakMemoryProbe(const String& tool, const String& ide) {
  const InstallContext context{tool, ide, false};
  ResetPeakMemory();
  const std::uint64_t before = CurrentMemory();
  CountingHost host, back;
  EngineSwitch(context, host);
  EngineRestore(context, back);
  const std::uint64_t peak = PeakMemory();
  std::ofstream out(fs::path(ToNative(ide + L"peak.txt")));
  out << (peak > before ? peak - before : 0) << "\n";
  return out ? 0 : 1;
}

// Runs the memory probe in a new process on the given trees; returns the
// growth it reports, or nothing when it could not run.
std::optional<std::uint64_t> PeakMemoryGrowthInOwnProcess(const String& tool, const String& ide) {
#ifdef _WIN32
  wchar_t self[MAX_PATH * 2] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH * 2);
  // In a quoted argument, backslashes before the closing quote are doubled
  // (the folders end with one).
  const auto quoted = [](const String& arg) {
    String q = L"\"" + arg;
    for (auto it = arg.rbegin(); it != arg.rend() && *it == L'\\'; ++it) q += L'\\';
    return q + L"\"";
  };
  String commandLine = quoted(self) + L" --peak-memory " + quoted(tool) + L" " + quoted(ide);
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return std::nullopt;
  ::WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 1;
  ::GetExitCodeProcess(pi.hProcess, &code);
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  if (code != 0) return std::nullopt;
#else
  const std::string toolArg = WideToUtf8(tool), ideArg = WideToUtf8(ide);
  char selfPath[] = "/proc/self/exe";
  char mode[] = "--peak-memory";
  std::vector<char> t(toolArg.begin(), toolArg.end()), d(ideArg.begin(), ideArg.end());
  t.push_back('\0');
  d.push_back('\0');
  char* args[] = {selfPath, mode, t.data(), d.data(), nullptr};
  pid_t child = 0;
  if (::posix_spawn(&child, selfPath, nullptr, nullptr, args, environ) != 0) return std::nullopt;
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
#endif
  std::ifstream in(fs::path(ToNative(ide + L"peak.txt")));
  std::uint64_t growth = 0;
  if (!(in >> growth)) return std::nullopt;
  in.close();
  PlainDeleteFile(ide + L"peak.txt");
  return growth;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--peak-memory") {
    if (argc != 4) {
      std::fprintf(stderr, "usage: engine_bench --peak-memory TOOL IDE\n");
      return 2;
    }
    return PeakMemoryProbe(Utf8ToWide(argv[2]), Utf8ToWide(argv[3]));
  }

  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const String base = argc > 2 ? Utf8ToWide(argv[2]) : TempRoot();
  const int scale = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
  const String root = base + L"\\lumivar-engine-bench-" + std::to_wstring(std::random_device{}() % 1000000);
  const String tool = root + L"\\tool\\";
  const String ide = root + L"\\ide\\";
  const InstallContext context{tool, ide, false};
  RegistryEx::WriteString(1, L"\\Software\\Embarcadero\\Locales", L"bench", L"EN");

  std::printf("generating in %s ...\n", WideToUtf8(root).c_str());
  const Totals totals = Generate(tool, ide, static_cast<unsigned>(scale));
  std::printf("scale=%d files=%zu bytes=%llu\n", scale, totals.files, static_cast<unsigned long long>(totals.bytes));

  // Per round: the four times, so that each ratio pairs an engine run with
  // the baseline run of the same round.
  std::vector<double> baseSwitch, baseRestore, engineSwitch, engineRestore;
  int processed = 0;
  // Round 0 warms the caches and is not counted.
  for (int r = 0; r <= rounds; ++r) {
    double bs = 0, br = 0, es = 0, er = 0;
    // Odd rounds run the engine first, so that neither side always inherits
    // the other's leftovers (cache state, pending write-back).
    const auto runBaseline = [&] {
      Settle();
      auto start = std::chrono::steady_clock::now();
      BaselineSwitch(tool, ide);
      bs = Seconds(start);
      Settle();
      start = std::chrono::steady_clock::now();
      BaselineRestore(ide);
      br = Seconds(start);
    };
    const auto runEngine = [&] {
      CountingHost host, back;
      Settle();
      auto start = std::chrono::steady_clock::now();
      EngineSwitch(context, host);
      es = Seconds(start);
      Settle();
      start = std::chrono::steady_clock::now();
      EngineRestore(context, back);
      er = Seconds(start);
      processed = host.processed + back.processed;
      PrintSteps(host, "switch");
      PrintSteps(back, "restore");
    };
    if (r % 2 == 0) {
      runBaseline();
      runEngine();
    } else {
      runEngine();
      runBaseline();
    }
    if (r == 0) continue;
    baseSwitch.push_back(bs);
    baseRestore.push_back(br);
    engineSwitch.push_back(es);
    engineRestore.push_back(er);
    std::printf("round %d: switch engine %.3f s baseline %.3f s (%.3f), restore engine %.3f s baseline %.3f s (%.3f)\n", r,
                es, bs, es / bs, er, br, er / br);
    std::fflush(stdout);
  }

  std::vector<double> switchRatios, restoreRatios;
  for (std::size_t i = 0; i < engineSwitch.size(); ++i) {
    switchRatios.push_back(engineSwitch[i] / baseSwitch[i]);
    restoreRatios.push_back(engineRestore[i] / baseRestore[i]);
  }
  const auto print = [](const char* name, const Spread& s, const char* unit) {
    std::printf("%s=%.3f%s (min %.3f, max %.3f)\n", name, s.median, unit, s.min, s.max);
  };
  std::printf("rounds=%d messages_processed_per_round=%d\n", rounds, processed);
  print("baseline_switch_s", SpreadOf(baseSwitch), "");
  print("engine_switch_s", SpreadOf(engineSwitch), "");
  print("baseline_restore_s", SpreadOf(baseRestore), "");
  print("engine_restore_s", SpreadOf(engineRestore), "");
  print("switch_ratio", SpreadOf(switchRatios), "");
  print("restore_ratio", SpreadOf(restoreRatios), "");

  // The checks before the first change on their own: the plan and every
  // check of it, as each operation makes them, apart from its steps.
  std::vector<double> checkSwitch, checkRestore;
  for (int r = 0; r < rounds; ++r) {
    CountingHost host, back;
    Settle();
    auto start = std::chrono::steady_clock::now();
    if (!CheckBeforeChange(context, PlanSwitch(context, InstalledLanguage(context))).texts.empty()) std::printf("the switch would be refused\n");
    checkSwitch.push_back(Seconds(start));
    EngineSwitch(context, host);
    Settle();
    start = std::chrono::steady_clock::now();
    if (!CheckBeforeChange(context, PlanRestore(context, RestoreOptions(), InstalledLanguage(context))).texts.empty()) std::printf("the restore would be refused\n");
    checkRestore.push_back(Seconds(start));
    EngineRestore(context, back);
  }
  const Spread cs = SpreadOf(checkSwitch), cr = SpreadOf(checkRestore);
  print("preflight_switch_s", cs, "");
  print("preflight_restore_s", cr, "");
  std::printf("preflight_share: switch %.1f%%, restore %.1f%% of the engine's median time (included in it)\n",
              100.0 * cs.median / SpreadOf(engineSwitch).median, 100.0 * cr.median / SpreadOf(engineRestore).median);

  if (const auto growth = PeakMemoryGrowthInOwnProcess(tool, ide))
    std::printf("peak_memory_growth_bytes=%llu (%.2f MB, one switch and restore in a process of its own)\n",
                static_cast<unsigned long long>(*growth), static_cast<double>(*growth) / (1024.0 * 1024.0));
  else
    std::printf("peak_memory_growth_bytes=unavailable (the memory probe did not run)\n");
  FileSystem::DeleteDirectoryTree(root);
  return 0;
}
