/*
 * Finds and ends processes by executable name, limited to programs inside a root folder, and names
 * the running executable and its folder. Both process operations walk the process table once. They
 * match each listed name with the ProcessNameMatch rules, then test the program's path against the
 * root. The kill path leaves the calling process alone and hands the root test to TerminateIf. All
 * path splitting shares one delimiter test per platform.
 */
#include "ProcessControl.h"

#include "FileInspection.h"
#include "ModuleFile.h"
#include "ProcessTable.h"

namespace {

#ifdef _WIN32
constexpr wchar_t kFallbackModuleFile[] = L"C:\\";
#else
constexpr wchar_t kFallbackModuleFile[] = L"/";
#endif

bool IsPathDelimiter(wchar_t c) {
#ifdef _WIN32
  return c == L'\\' || c == L':';
#else
  return c == L'\\' || c == L':' || c == L'/';
#endif
}

// The text after the last path delimiter (all of it when there is none).
String FileNamePart(const String& name) {
  // Scans back from the end, so "C:\IDE\bds.exe" gives "bds.exe", and a name ending in a delimiter
  // gives empty text.
  for (std::size_t i = name.size(); i > 0; --i)
    if (IsPathDelimiter(name[i - 1])) return name.substr(i);
  return name;
}

// True when the process's program file lies inside rootDir.
bool RunsFrom(std::uint32_t processId, const String& rootDir) {
  // A process whose program path cannot be read counts as outside the root.
  const auto program = ProcessTable::ProgramPath(processId);
  return program && FileInspection::IsSameOrInside(*program, rootDir);
}

}  // namespace

namespace ProcessNameMatch {

bool MatchesRunning(const String& listedName, const String& exeName) {
  const String wanted = AsciiUpperCase(exeName);
  return AsciiUpperCase(FileNamePart(listedName)) == wanted || AsciiUpperCase(listedName) == wanted;
}

bool MatchesKill(const String& listedName, const String& exeName) {
  return AsciiUpperCase(listedName) == AsciiUpperCase(exeName);
}

}  // namespace ProcessNameMatch

bool TCommonFunctions::IsProcessRunningIn(const String& exeName, const String& rootDir) {
  bool running = false;
  ProcessTable::Walk([&](const ProcessEntry& entry) {
    // Once a match is found, the checks on later entries are skipped, which saves their path
    // lookups.
    if (!running && ProcessNameMatch::MatchesRunning(entry.exeName, exeName) && RunsFrom(entry.processId, rootDir))
      running = true;
  });
  return running;
}

bool TCommonFunctions::KillProcessByNameIn(const String& exeName, const String& rootDir) {
  bool killed = false;
  const std::uint32_t self = ProcessTable::CurrentProcessId();
  ProcessTable::Walk([&](const ProcessEntry& entry) {
    if (entry.processId != self && ProcessNameMatch::MatchesKill(entry.exeName, exeName) &&
        ProcessTable::TerminateIf(entry.processId,
                                  [&](const String& program) { return FileInspection::IsSameOrInside(program, rootDir); }))
      killed = true;
  });
  return killed;
}

String TCommonFunctions::GetModuleFile() {
  const auto name = QueryModuleFileName();
  // An empty name is treated like a failed query.
  return name && !name->empty() ? *name : String(kFallbackModuleFile);
}

String TCommonFunctions::GetModulePath() {
  const String file = GetModuleFile();
  for (std::size_t i = file.size(); i > 0; --i)
    if (IsPathDelimiter(file[i - 1])) return file.substr(0, i);
  return String();
}

