// The console companion: status, preview, verify and unattended switch and
// restore, over the same start-up findings, engine and texts as the window.
#pragma once

#include <functional>
#include <vector>

#include "CompanionArguments.h"
#include "CompanionOutput.h"
#include "Strings.h"

// What the companion takes from the machine beyond the registry and files.
struct CompanionEnvironment {
  String toolDir;  // the folder of LumivarCli.exe, ending in a delimiter; the pack lies below it
  String logPath;  // the operation log ("" writes none)
  std::function<bool()> isAdministrator;
  // Whether a process of the IDE rooted there runs, and ending them.
  std::function<bool(const String& ideRoot)> isIdeRunning;
  std::function<void(const String& ideRoot)> endIdeProcesses;
};

// The real machine: the executable's folder, the default log, the probes.
CompanionEnvironment RealCompanionEnvironment();

// Runs one command line and returns its exit code.
int RunCompanion(const std::vector<String>& args, const CompanionEnvironment& env, ICompanionOutput& out);
