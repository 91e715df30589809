// Times the two localization operations on a pack and an IDE tree of realistic
// size against a baseline that makes the same file-system changes with the
// platform's plain primitives (Win32 CopyFileW/DeleteFileW natively on
// Windows, std::filesystem elsewhere), measured in the same run. Prints the
// ratios and the engine's peak memory growth.
//
//   engine_bench [rounds [folder]]
//
// rounds: default 5; the best time of each kind counts. folder: where the trees
// are made (default: the system's temp folder). A RAM-backed folder (tmpfs)
// keeps disk write-back, which dwarfs and scatters the figures on a shared
// machine, out of the comparison; bench/run-engine-bench uses /dev/shm.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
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

// The pack and the English IDE below root.
Totals Generate(const String& tool, const String& ide) {
  Totals t;
  // 200 resource files of 10 KB to 2 MB, about 60 MB in all.
  for (int i = 0; i < 200; ++i) {
    const double x = i / 199.0;
    const std::size_t size = 10 * 1024 + static_cast<std::size_t>((2048 - 10) * 1024.0 * x * x * x * x * x * x);
    Add(t, tool + L"bin\\res" + std::to_wstring(i) + (i % 7 == 0 ? L".CHS" : L".chs"), size, i);
  }
  for (int i = 0; i < 30; ++i) Add(t, tool + L"bin\\other" + std::to_wstring(i) + L".txt", 4096, 1000 + i);
  // Three welcome page trees of 300 small files in nested folders.
  for (const wchar_t* piece : kWelcomePieces)
    for (int i = 0; i < 300; ++i) {
      const String dir = tool + piece + L"\\d" + std::to_wstring(i % 10) + (i % 3 == 0 ? L"\\sub" : L"");
      Add(t, dir + L"\\f" + std::to_wstring(i) + L".html", 512 + (i * 37) % 4096, 2000 + i);
    }
  // 20 style sheets in the pack, 2 (plus one more) in the IDE.
  Add(t, tool + L"Welcomepage\\css\\bdshome.css", 6000, 3000);
  Add(t, tool + L"Welcomepage\\css\\yapp.css", 6000, 3001);
  for (int i = 0; i < 18; ++i) Add(t, tool + L"Welcomepage\\css\\s" + std::to_wstring(i) + L".css", 3000, 3002 + i);
  Add(t, ide + L"Welcomepage\\css\\bdshome.css", 5000, 4000);
  Add(t, ide + L"Welcomepage\\css\\yapp.css", 5000, 4001);
  Add(t, ide + L"Welcomepage\\css\\site.css", 5000, 4002);
  // The English object repository: 400 files, about 20 MB.
  for (int i = 0; i < 400; ++i)
    Add(t, ide + L"ObjRepos\\en\\g" + std::to_wstring(i % 8) + L"\\item" + std::to_wstring(i) + L".dat",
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

// The process's peak memory so far, in bytes.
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

// Starts a fresh peak where the system allows it (Linux: clear_refs 5).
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

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const String base = argc > 2 ? Utf8ToWide(argv[2]) : TempRoot();
  const String root = base + L"\\lumivar-engine-bench-" + std::to_wstring(std::random_device{}() % 1000000);
  const String tool = root + L"\\tool\\";
  const String ide = root + L"\\ide\\";
  const InstallContext context{tool, ide, false};
  RegistryEx::WriteString(1, L"\\Software\\Embarcadero\\Locales", L"bench", L"EN");

  std::printf("generating in %s ...\n", WideToUtf8(root).c_str());
  const Totals totals = Generate(tool, ide);
  std::printf("files=%zu bytes=%llu\n", totals.files, static_cast<unsigned long long>(totals.bytes));

  double baseSwitch = 1e9, baseRestore = 1e9, engineSwitch = 1e9, engineRestore = 1e9;
  std::uint64_t peakGrowth = 0;
  int processed = 0;
  // Warm the cache once so that the first measured kind is not penalised.
  BaselineSwitch(tool, ide);
  BaselineRestore(ide);
  for (int r = 0; r < rounds; ++r) {
    // Odd rounds run the engine first, so that neither side always inherits
    // the other's leftovers (cache state, pending write-back).
    const auto runBaseline = [&] {
      Settle();
      auto start = std::chrono::steady_clock::now();
      BaselineSwitch(tool, ide);
      baseSwitch = std::min(baseSwitch, Seconds(start));
      Settle();
      start = std::chrono::steady_clock::now();
      BaselineRestore(ide);
      baseRestore = std::min(baseRestore, Seconds(start));
    };
    const auto runEngine = [&] {
      ResetPeakMemory();
      const std::uint64_t before = PeakMemory();
      CountingHost host, back;
      Settle();
      auto start = std::chrono::steady_clock::now();
      SwitchToChinese(context, host);
      engineSwitch = std::min(engineSwitch, Seconds(start));
      Settle();
      start = std::chrono::steady_clock::now();
      RestoreEnglish(context, back);
      engineRestore = std::min(engineRestore, Seconds(start));
      const std::uint64_t after = PeakMemory();
      peakGrowth = std::max<std::uint64_t>(peakGrowth, after > before ? after - before : 0);
      processed = host.processed + back.processed;
      if (std::getenv("ENGINE_BENCH_STEPS") != nullptr) {
        for (const CountingHost* h : {&host, &back}) {
          std::printf("%s steps (ms by end position):", h == &host ? "switch" : "restore");
          for (int p = 0; p <= 100; ++p)
            if (h->stepSeconds[p] > 0) std::printf(" %d:%.2f", p, h->stepSeconds[p] * 1000);
          std::printf("\n");
        }
      }
    };
    if (r % 2 == 0) {
      runBaseline();
      runEngine();
    } else {
      runEngine();
      runBaseline();
    }
  }

  std::printf("rounds=%d messages_processed_per_round=%d\n", rounds, processed);
  std::printf("baseline_switch_s=%.3f engine_switch_s=%.3f\n", baseSwitch, engineSwitch);
  std::printf("baseline_restore_s=%.3f engine_restore_s=%.3f\n", baseRestore, engineRestore);
  std::printf("switch_ratio=%.3f\n", engineSwitch / baseSwitch);
  std::printf("restore_ratio=%.3f\n", engineRestore / baseRestore);
  std::printf("peak_memory_growth_bytes=%llu (%.2f MB)\n", static_cast<unsigned long long>(peakGrowth),
              peakGrowth / (1024.0 * 1024.0));
  FileSystem::DeleteDirectoryTree(root);
  return 0;
}
