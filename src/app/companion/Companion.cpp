#include "Companion.h"

#include "Exceptions.h"
#include "FileSystem.h"
#include "IdeDiscovery.h"
#include "IdeLayout.h"
#include "InstallContext.h"
#include "JsonWriter.h"
#include "LocalizationEngine.h"
#include "MessageTable.h"
#include "OperationLog.h"
#include "ProcessControl.h"
#include "Probes.h"

namespace {

int Exit(CompanionExit code) { return static_cast<int>(code); }

enum class IdeLanguage { English, Chinese, Unfinished };

const wchar_t* LanguageWord(IdeLanguage language) {
  switch (language) {
    case IdeLanguage::Chinese: return L"chinese";
    case IdeLanguage::Unfinished: return L"unfinished";
    case IdeLanguage::English: break;
  }
  return L"english";
}

String LanguageText(IdeLanguage language) {
  switch (language) {
    case IdeLanguage::Chinese: return LoadMessageText(TextId::CliChinese);
    case IdeLanguage::Unfinished: return LoadMessageText(TextId::CliUnfinished);
    case IdeLanguage::English: break;
  }
  return LoadMessageText(TextId::CliEnglish);
}

// The pack beside the tool: whether any of it is there, and what is missing.
struct PackFindings {
  bool found = false;
  std::vector<String> problems;
};

PackFindings FindPack(const String& toolDir) {
  PackFindings pack;
  using FileSystem::DirectoryExists;
  pack.found = DirectoryExists(toolDir + L"bin") || DirectoryExists(toolDir + L"Welcomepage");
  if (!pack.found) return pack;
  if (!DirectoryExists(toolDir + L"bin") || FileSystem::GetFiles(toolDir + L"bin", L"*.chs").empty())
    pack.problems.push_back(toolDir + L"bin\\*.chs");
  for (const wchar_t* piece : IdeLayout::kWelcomePageFolders)
    if (!DirectoryExists(toolDir + piece)) pack.problems.push_back(toolDir + piece);
  for (const wchar_t* sheet : {L"\\bdshome.css", L"\\yapp.css"}) {
    const String path = toolDir + IdeLayout::kStyleSheetFolder + sheet;
    if (!FileSystem::FileExists(path)) pack.problems.push_back(path);
  }
  return pack;
}

struct Facts {
  IdeFindings ide;
  InstallContext context;
  IdeLanguage language = IdeLanguage::English;
  PackFindings pack;
  bool running = false;
};

Facts GatherFacts(const CompanionEnvironment& env) {
  Facts facts;
  facts.ide = FindIde();
  facts.context.ToolDir = env.toolDir;
  facts.context.IdeRootDir = facts.ide.rootDir;
  facts.context.Win64Flag = IsWin64();
  if (facts.ide.registered)
    facts.language = InstallMarkerExists(facts.context) ? IdeLanguage::Chinese : IdeLanguage::English;
  facts.pack = FindPack(env.toolDir);
  facts.running = facts.ide.registered && env.isIdeRunning && env.isIdeRunning(facts.ide.rootDir);
  return facts;
}

void Line(ICompanionOutput& out, const String& text) { out.Out(text + L"\n"); }

String YesNo(bool yes) { return LoadMessageText(yes ? TextId::CliYes : TextId::CliNo); }

int Status(const CompanionArguments& args, const CompanionEnvironment& env, ICompanionOutput& out) {
  const Facts f = GatherFacts(env);
  if (args.json) {
    JsonWriter json;
    json.BeginObject();
    json.BeginObject(L"ide")
        .Value(L"found", f.ide.registered)
        .Value(L"key", L"HKCU\\" + f.ide.key)
        .Value(L"root", f.ide.rootDir)
        .Value(L"bdsVersion", f.ide.bdsVersion)
        .Value(L"expectedVersion", f.ide.expectedVersion)
        .Value(L"versionMatches", f.ide.versionMatches)
        .Value(L"running", f.running)
        .EndObject();
    if (f.ide.registered)
      json.Value(L"language", LanguageWord(f.language));
    else
      json.Null(L"language");
    json.BeginObject(L"pack").Value(L"folder", env.toolDir).Value(L"found", f.pack.found);
    json.Value(L"complete", f.pack.found && f.pack.problems.empty()).BeginArray(L"missing");
    for (const String& p : f.pack.problems) json.Element(p);
    json.EndArray().EndObject().EndObject();
    Line(out, json.Text());
  } else {
    if (!f.ide.registered) {
      Line(out, FormatMessageText(TextId::CliIdeMissing, {f.ide.key}));
    } else {
      Line(out, FormatMessageText(TextId::CliIdeFound, {f.ide.key}));
      Line(out, FormatMessageText(TextId::CliIdeRoot, {f.ide.rootDir}));
      const String match = f.ide.versionMatches ? LoadMessageText(TextId::CliVersionMatches)
                                                : FormatMessageText(TextId::CliVersionDiffers, {f.ide.expectedVersion});
      Line(out, FormatMessageText(TextId::CliBdsVersion, {f.ide.bdsVersion, match}));
      Line(out, FormatMessageText(TextId::CliLanguage, {LanguageText(f.language)}));
    }
    const String packState = !f.pack.found             ? LoadMessageText(TextId::CliPackMissing)
                             : f.pack.problems.empty() ? LoadMessageText(TextId::CliPackComplete)
                                                       : LoadMessageText(TextId::CliPackIncomplete);
    Line(out, FormatMessageText(TextId::CliPack, {env.toolDir, packState}));
    for (const String& p : f.pack.problems) Line(out, FormatMessageText(TextId::CliProblem, {p}));
    if (f.ide.registered) Line(out, FormatMessageText(TextId::CliIdeRunning, {YesNo(f.running)}));
  }
  return Exit(f.ide.registered ? CompanionExit::Done : CompanionExit::Refused);
}

// Progress as lines on standard output and in the log, once per position.
class LineProgress : public IEngineHost {
 public:
  LineProgress(ICompanionOutput& out, OperationLog& log, String name) : out_(out), log_(log), name_(std::move(name)) {}
  void SetProgressPosition(int position) override {
    if (position == last_) return;
    last_ = position;
    const String p = std::to_wstring(position);
    Line(out_, FormatMessageText(TextId::CliProgress, {p}));
    log_.Write(FormatMessageText(TextId::LogProgress, {name_, p}));
  }
  void ProcessMessages() override {}

 private:
  ICompanionOutput& out_;
  OperationLog& log_;
  String name_;
  int last_ = -1;
};

void ErrLine(ICompanionOutput& out, const String& text) { out.Err(text + L"\n"); }

// switch / restore: the same refusals as the window, in this order, then the
// operation with its progress as lines.
int Operation(bool toChinese, const CompanionArguments& args, const CompanionEnvironment& env,
              ICompanionOutput& out) {
  if (!env.isAdministrator || !env.isAdministrator()) {
    ErrLine(out, LoadMessageText(TextId::CliNeedsAdmin));
    return Exit(CompanionExit::Refused);
  }
  const Facts f = GatherFacts(env);
  if (!f.ide.versionMatches) {
    ErrLine(out, LoadMessageText(TextId::CliRefusedIdeMissing));
    return Exit(CompanionExit::Refused);
  }
  if (toChinese && f.language == IdeLanguage::Chinese) {
    ErrLine(out, LoadMessageText(TextId::AlreadyChinese));
    return Exit(CompanionExit::AlreadyInLanguage);
  }
  if (!toChinese && f.language == IdeLanguage::English) {
    ErrLine(out, LoadMessageText(TextId::AlreadyEnglish));
    return Exit(CompanionExit::AlreadyInLanguage);
  }
  if (toChinese && (!f.pack.found || !f.pack.problems.empty())) {
    ErrLine(out, LoadMessageText(TextId::CliRefusedPackIncomplete));
    if (!f.pack.found) ErrLine(out, FormatMessageText(TextId::CliProblem, {env.toolDir}));
    for (const String& p : f.pack.problems) ErrLine(out, FormatMessageText(TextId::CliProblem, {p}));
    return Exit(CompanionExit::Refused);
  }
  if (f.running) {
    if (!args.closeIde) {
      ErrLine(out, LoadMessageText(TextId::CliIdeRunningRefusal));
      return Exit(CompanionExit::Refused);
    }
    if (env.endIdeProcesses) env.endIdeProcesses(f.ide.rootDir);
  }

  const String name = LoadMessageText(toChinese ? TextId::SwitchName : TextId::RestoreName);
  OperationLog log(env.logPath, OperationLog::ThisProgram(), f.ide.rootDir);
  log.Write(FormatMessageText(TextId::LogStarted, {name}));
  LineProgress progress(out, log, name);
  try {
    if (toChinese)
      SwitchToChinese(f.context, progress);
    else
      RestoreEnglish(f.context, progress);
  } catch (const Exception& e) {
    log.Write(FormatMessageText(TextId::LogFailed, {name, e.Message()}));
    ErrLine(out, e.Message());
    if (!env.logPath.empty()) ErrLine(out, FormatMessageText(TextId::SeeLog, {env.logPath}));
    return Exit(CompanionExit::FailedNotRolledBack);
  }
  log.Write(FormatMessageText(TextId::LogDone, {name}));
  Line(out, FormatMessageText(TextId::OperationDone, {name}));
  return Exit(CompanionExit::Done);
}

}  // namespace

CompanionEnvironment RealCompanionEnvironment() {
  CompanionEnvironment env;
  env.toolDir = TCommonFunctions::GetModulePath();
  env.logPath = OperationLog::DefaultPath();
  env.isAdministrator = [] { return IsAdministrator(); };
  env.isIdeRunning = [](const String&) {
    return TCommonFunctions::IsProcessRunning(L"bds.exe") || TCommonFunctions::IsProcessRunning(L"delphi32.exe");
  };
  env.endIdeProcesses = [](const String&) {
    for (const wchar_t* name : {L"DCC32.exe", L"DCC64.exe", L"bds.exe", L"delphi32.exe"})
      TCommonFunctions::KillProcessByName(name);
  };
  return env;
}

int RunCompanion(const std::vector<String>& argv, const CompanionEnvironment& env, ICompanionOutput& out) {
  String error;
  const std::optional<CompanionArguments> args = ParseCompanionArguments(argv, error);
  if (!args) {
    out.Err(error + L"\n");
    return Exit(CompanionExit::BadUsage);
  }
  try {
    switch (args->command) {
      case CompanionCommand::Help:
        Line(out, FormatMessageText(TextId::CliUsage, {env.logPath}));
        return Exit(argv.empty() ? CompanionExit::BadUsage : CompanionExit::Done);
      case CompanionCommand::Status:
        return Status(*args, env, out);
      case CompanionCommand::Switch:
        return Operation(true, *args, env, out);
      case CompanionCommand::Restore:
        return Operation(false, *args, env, out);
      default:
        break;
    }
  } catch (const Exception& e) {
    out.Err(FormatMessageText(TextId::CliUnexpectedError, {e.Message()}) + L"\n");
    return Exit(CompanionExit::Error);
  } catch (const std::exception& e) {
    out.Err(FormatMessageText(TextId::CliUnexpectedError, {Utf8ToWide(e.what())}) + L"\n");
    return Exit(CompanionExit::Error);
  }
  out.Err(FormatMessageText(TextId::CliUnknownCommand, {L"?"}) + L"\n");
  return Exit(CompanionExit::BadUsage);
}
