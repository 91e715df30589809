/*
 * Runs the companion's command line: it parses the arguments and sends each command (help, status,
 * preview of switch or restore, verify, switch, restore) to its own function, which returns a
 * CompanionExit value as the exit code. Each command gathers what it needs about the IDE's
 * registration, its language and the pack beside the tool, then reports either as text lines or,
 * with /json, as one JSON document on standard output. Switch and restore pass through the
 * administrator test, the build test, the engine's AskToStart with recovery of an unfinished
 * operation, the companion's own refusals, and finally the run, whose progress LineProgress writes
 * to the output and the log. Tool folder, log path and the administrator, running-IDE and end-IDE
 * callbacks come in through CompanionEnvironment; each callback is tested before it is called, so
 * an empty one counts as "no".
 */
#include "Companion.h"

#include <optional>
#include <variant>

#include "Exceptions.h"
#include "FileInspection.h"
#include "FileSystem.h"
#include "FileSystemNative.h"
#include "IdeDiscovery.h"
#include "IdeLayout.h"
#include "InstallContext.h"
#include "JsonWriter.h"
#include "LocalizationEngine.h"
#include "MessageTable.h"
#include "OperationChecks.h"
#include "OperationLog.h"
#include "OperationPreview.h"
#include "ProcessControl.h"
#include "Probes.h"

namespace {

int Exit(CompanionExit code) { return static_cast<int>(code); }

// Fixed English words for the JSON output. Any value outside the listed enumerators falls through
// the switch to "english".
const wchar_t* LanguageWord(IdeLanguage language) {
  switch (language) {
    case IdeLanguage::Chinese: return L"chinese";
    case IdeLanguage::Unfinished: return L"unfinished";
    case IdeLanguage::English: break;
  }
  return L"english";
}

// The localised counterpart of LanguageWord for plain-text output, with the same fallback to
// English.
String LanguageText(IdeLanguage language) {
  switch (language) {
    case IdeLanguage::Chinese: return LoadMessageText(TextId::CliChinese);
    case IdeLanguage::Unfinished: return LoadMessageText(TextId::CliUnfinished);
    case IdeLanguage::English: break;
  }
  return LoadMessageText(TextId::CliEnglish);
}

// The IDE as the companion finds it, and the context the engine takes.
struct Installation {
  IdeFindings ide;
  InstallContext context;
};

// Asks the real probes, not env, about the IDE; only the tool folder comes from env. The context
// is filled even for an unregistered IDE, so every caller tests ide.registered before it relies on
// the root.
Installation FindInstallation(const CompanionEnvironment& env) {
  Installation found;
  found.ide = FindIde();
  found.context.ToolDir = env.toolDir;
  found.context.IdeRootDir = found.ide.rootDir;
  found.context.Win64Flag = IsWin64();
  return found;
}

// Whether this IDE runs (asked only of a registered one).
bool IdeRunning(const CompanionEnvironment& env, const IdeFindings& ide) {
  // Short-circuit order matters: an unregistered IDE is never asked about, and an empty callback
  // means "not running".
  return ide.registered && env.isIdeRunning && env.isIdeRunning(ide.rootDir);
}

void Line(ICompanionOutput& out, const String& text) { out.Out(text + L"\n"); }

void ErrLine(ICompanionOutput& out, const String& text) { out.Err(text + L"\n"); }

String YesNo(bool yes) { return LoadMessageText(yes ? TextId::CliYes : TextId::CliNo); }

// Every /json document says how the command ended: "ok" (true exactly when
// the exit code is 0) and "exitCode", and, when it refused or failed,
// "reason". Called last, before the document's own closing brace.
void Outcome(JsonWriter& json, CompanionExit code, const String& reason = String()) {
  // "ok" is true only for Done, so a preview that lists refusals still reports ok, while verify's
  // mismatch reports false.
  json.Value(L"ok", code == CompanionExit::Done).Value(L"exitCode", static_cast<std::uint64_t>(code));
  // The reason key is left out entirely when the reason is empty, rather than written as "".
  if (!reason.empty()) json.Value(L"reason", reason);
}

// A command that accepts /json refused before it had anything else to say:
// the reason on standard error, as without /json, and with /json also one
// document on standard output.
int Refusal(const CompanionArguments& args, ICompanionOutput& out, CompanionExit code, const String& reason) {
  // The reason goes to standard error in both modes; /json only adds the document on standard
  // output.
  ErrLine(out, reason);
  if (args.json) {
    JsonWriter json;
    json.BeginObject();
    Outcome(json, code, reason);
    json.EndObject();
    Line(out, json.Text());
  }
  return Exit(code);
}

// The pack beside the tool: whether any of it is there, and what is missing.
struct PackFindings {
  // When found is false, CheckPack is never run and problems stays empty, so an empty list alone
  // does not mean a complete pack.
  bool found = false;
  std::vector<String> problems;
};

PackFindings FindPack(const String& toolDir) {
  PackFindings pack;
  pack.found = OperationChecks::PackPresent(toolDir);
  if (pack.found) pack.problems = OperationChecks::CheckPack(toolDir);
  return pack;
}

struct Facts {
  IdeFindings ide;
  IdeLanguage language = IdeLanguage::English;
  PackFindings pack;
  bool running = false;
};

Facts GatherFacts(const CompanionEnvironment& env) {
  const Installation found = FindInstallation(env);
  Facts facts;
  facts.ide = found.ide;
  // Language stays at its English default for an unregistered IDE; Status writes null for it in
  // that case instead of this default.
  if (facts.ide.registered) facts.language = InstalledLanguage(found.context);
  facts.pack = FindPack(env.toolDir);
  facts.running = IdeRunning(env, facts.ide);
  return facts;
}

int Status(const CompanionArguments& args, const CompanionEnvironment& env, ICompanionOutput& out) {
  const Facts f = GatherFacts(env);
  // Only registration decides the exit code here; a build that does not match still ends with Done
  // and is shown as versionMatches false.
  const CompanionExit code = f.ide.registered ? CompanionExit::Done : CompanionExit::Refused;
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
    // Complete needs both: a pack that is there and no problems. A missing pack is reported as not
    // complete with an empty problem list.
    json.Value(L"complete", f.pack.found && f.pack.problems.empty()).BeginArray(L"problems");
    for (const String& p : f.pack.problems) json.Element(p);
    json.EndArray().EndObject();
    // A reason is written only for an unregistered IDE, matching the Refused exit code chosen
    // above.
    Outcome(json, code, f.ide.registered ? String() : FormatMessageText(TextId::CliIdeMissing, {f.ide.key}));
    json.EndObject();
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
    // Three states: no pack at all, a pack with no problems, or a pack with at least one problem,
    // whose problems are then listed one per line.
    const String packState = !f.pack.found             ? LoadMessageText(TextId::CliPackMissing)
                             : f.pack.problems.empty() ? LoadMessageText(TextId::CliPackComplete)
                                                       : LoadMessageText(TextId::CliPackIncomplete);
    Line(out, FormatMessageText(TextId::CliPack, {env.toolDir, packState}));
    for (const String& p : f.pack.problems) Line(out, FormatMessageText(TextId::CliProblem, {p}));
    // The running line is printed only for a registered IDE, because IdeRunning reports false for
    // any other.
    if (f.ide.registered) Line(out, FormatMessageText(TextId::CliIdeRunning, {YesNo(f.running)}));
  }
  return Exit(code);
}

// Each kind fills its own message with the fields it uses; a kind outside the listed ones falls
// back to the bare path.
String ChangeLine(const PlannedChange& c) {
  switch (c.kind) {
    case ChangeKind::FolderCreated: return FormatMessageText(TextId::CliChangeFolderCreated, {c.path});
    case ChangeKind::FileAdded: return FormatMessageText(TextId::CliChangeFileAdded, {c.path, c.from});
    case ChangeKind::FileReplaced: return FormatMessageText(TextId::CliChangeFileReplaced, {c.path, c.from, c.keptAt});
    case ChangeKind::FileMoved: return FormatMessageText(TextId::CliChangeFileMoved, {c.path, c.from});
    case ChangeKind::FileDeleted: return FormatMessageText(TextId::CliChangeFileDeleted, {c.path});
    case ChangeKind::FolderDeleted: return FormatMessageText(TextId::CliChangeFolderDeleted, {c.path});
    case ChangeKind::RegistryKeyReset: return FormatMessageText(TextId::CliChangeRegistryReset, {c.path});
    case ChangeKind::RegistryValueDeleted: return FormatMessageText(TextId::CliChangeRegistryValueDeleted, {c.path});
    case ChangeKind::RegistryValueSet: return FormatMessageText(TextId::CliChangeRegistrySet, {c.path, c.value});
    case ChangeKind::ListWritten: return FormatMessageText(TextId::CliChangeListWritten, {c.path});
    case ChangeKind::FileKept: return FormatMessageText(TextId::CliChangeFileKept, {c.path, c.keptAt});
  }
  return c.path;
}

// The JSON "kind" words, one per change kind; "?" for any value outside the switch.
const wchar_t* ChangeWord(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::FolderCreated: return L"folderCreated";
    case ChangeKind::FileAdded: return L"fileAdded";
    case ChangeKind::FileReplaced: return L"fileReplaced";
    case ChangeKind::FileMoved: return L"fileMoved";
    case ChangeKind::FileDeleted: return L"fileDeleted";
    case ChangeKind::FolderDeleted: return L"folderDeleted";
    case ChangeKind::RegistryKeyReset: return L"registryKeyReset";
    case ChangeKind::RegistryValueDeleted: return L"registryValueDeleted";
    case ChangeKind::RegistryValueSet: return L"registryValueSet";
    case ChangeKind::ListWritten: return L"listWritten";
    case ChangeKind::FileKept: return L"fileKept";
  }
  return L"?";
}

// Maps the parsed command-line flags onto the engine's restore options; switch previews pass them
// as well, and PreviewOperation receives them for either kind.
RestoreOptions RestoreOptionsOf(const CompanionArguments& args) {
  RestoreOptions options;
  options.earlierRules = args.legacy;
  options.acceptMissingOriginals = args.acceptMissing;
  return options;
}

// preview switch / preview restore: the plan and the findings, changing nothing.
int Preview(bool toChinese, const CompanionArguments& args, const CompanionEnvironment& env, ICompanionOutput& out) {
  const Installation f = FindInstallation(env);
  // Only an unregistered IDE stops the preview outright; a wrong build, a running IDE and the
  // engine's findings are collected as refusals and shown alongside the plan.
  if (!f.ide.registered) return Refusal(args, out, CompanionExit::Refused, LoadMessageText(TextId::CliRefusedIdeMissing));
  const OperationPreview preview =
      PreviewOperation(f.context, toChinese ? OperationKind::Switch : OperationKind::Restore, RestoreOptionsOf(args));
  const OperationPlan& plan = preview.plan;
  std::vector<String> refusals;
  // A build that does not match is listed with the same text as a missing IDE.
  if (!f.ide.versionMatches) refusals.push_back(LoadMessageText(TextId::CliRefusedIdeMissing));
  if (IdeRunning(env, f.ide)) refusals.push_back(LoadMessageText(TextId::CliIdeRunningRefusal));
  for (const String& finding : preview.findings.texts) refusals.push_back(finding);
  const std::vector<PlannedChange> changes = ListChanges(plan);
  FileInspection::OpenCheck freeFailure;
  // FreeBytes gives no value when the free space cannot be read; it is then written as null, or as
  // the "unknown" text in plain output.
  const std::optional<std::uint64_t> freeBytes = FileInspection::FreeBytes(f.ide.rootDir, freeFailure);
  const String name = LoadMessageText(toChinese ? TextId::SwitchName : TextId::RestoreName);

  if (args.json) {
    JsonWriter json;
    json.BeginObject().Value(L"operation", toChinese ? L"switch" : L"restore").Value(L"ideRoot", f.ide.rootDir);
    json.Value(L"language", LanguageWord(preview.language)).Value(L"canRun", refusals.empty());
    json.BeginArray(L"refusals");
    for (const String& r : refusals) json.Element(r);
    // plan.BytesToWrite() is a total over the whole plan; for each change only added and replaced
    // files carry their own byte count.
    json.EndArray().Value(L"bytesToWrite", plan.BytesToWrite());
    if (freeBytes)
      json.Value(L"freeBytes", *freeBytes);
    else
      json.Null(L"freeBytes");
    json.BeginArray(L"changes");
    for (const PlannedChange& c : changes) {
      json.BeginObject().Value(L"kind", ChangeWord(c.kind)).Value(L"path", c.path);
      // Optional keys appear only where they apply: from and keptAt when non-empty, value for a
      // registry set, bytes for an added or replaced file.
      if (!c.from.empty()) json.Value(L"from", c.from);
      if (!c.keptAt.empty()) json.Value(L"keptAt", c.keptAt);
      if (c.kind == ChangeKind::RegistryValueSet) json.Value(L"value", c.value);
      if (c.kind == ChangeKind::FileAdded || c.kind == ChangeKind::FileReplaced) json.Value(L"bytes", c.bytes);
      json.EndObject();
    }
    json.EndArray();
    Outcome(json, CompanionExit::Done);
    json.EndObject();
    Line(out, json.Text());
    // A preview always ends with Done, even when canRun is false; the refusals are reported as
    // data, not as the exit code.
    return Exit(CompanionExit::Done);
  }
  Line(out, FormatMessageText(TextId::CliPreviewHeading, {name}));
  for (const PlannedChange& c : changes) Line(out, ChangeLine(c));
  Line(out, FormatMessageText(TextId::CliPreviewBytes,
                              {DecimalText(plan.BytesToWrite()),
                               freeBytes ? DecimalText(*freeBytes) : LoadMessageText(TextId::CliUnknown)}));
  if (refusals.empty()) {
    Line(out, LoadMessageText(TextId::CliPreviewCanRun));
  } else {
    Line(out, LoadMessageText(TextId::CliPreviewRefused));
    for (const String& r : refusals) Line(out, FormatMessageText(TextId::CliProblem, {r}));
  }
  return Exit(CompanionExit::Done);
}

// Where a restore keeps the installed files changed since the switch.
String KeptChangesFolder(const InstallContext& context) { return context.IdeRootDir + IdeLayout::kEditsKeptFolder; }

// verify: every file the switch installed against its source.
int Verify(const CompanionArguments& args, const CompanionEnvironment& env, ICompanionOutput& out) {
  const Installation f = FindInstallation(env);
  if (!f.ide.registered) return Refusal(args, out, CompanionExit::Refused, LoadMessageText(TextId::CliRefusedIdeMissing));
  const IdeLanguage language = InstalledLanguage(f.context);
  // Verify checks the files a switch installed, so an IDE in any other state is refused; the JSON
  // form still writes checked as 0.
  if (language != IdeLanguage::Chinese) {
    const String reason = LoadMessageText(TextId::CliVerifyNotChinese);
    if (args.json) {
      JsonWriter json;
      json.BeginObject().Value(L"ideRoot", f.ide.rootDir).Value(L"language", LanguageWord(language));
      json.Value(L"checked", std::uint64_t{0});
      Outcome(json, CompanionExit::Refused, reason);
      json.EndObject();
      Line(out, json.Text());
    } else {
      ErrLine(out, reason);
    }
    return Exit(CompanionExit::Refused);
  }
  std::vector<String> missing;
  std::vector<std::pair<String, String>> changed;  // installed file, its source
  const std::vector<InstalledFile> files = InstalledFiles(f.context);
  for (const InstalledFile& file : files) {
    // A file whose digest cannot be taken is counted as missing and is not compared.
    const std::optional<FileDigest> installed = DigestOf(file.path);
    if (!installed) {
      missing.push_back(file.path);
      continue;
    }
    // Against the file as the switch installed it, where the list recorded
    // it; else against its source.
    const std::optional<FileDigest> expected = file.installed ? file.installed : DigestOf(file.source);
    // An expected digest that cannot be had also counts as changed: for example an installed file
    // with no recorded digest whose source is gone.
    if (!expected || *expected != *installed) changed.emplace_back(file.path, file.source);
  }
  const bool ok = missing.empty() && changed.empty();
  if (args.json) {
    JsonWriter json;
    json.BeginObject().Value(L"ideRoot", f.ide.rootDir).Value(L"language", LanguageWord(language));
    json.Value(L"checked", static_cast<std::uint64_t>(files.size())).BeginArray(L"missing");
    for (const String& m : missing) json.Element(m);
    json.EndArray().BeginArray(L"changed");
    for (const auto& [path, source] : changed) json.BeginObject().Value(L"path", path).Value(L"source", source).EndObject();
    json.EndArray();
    if (!changed.empty()) json.Value(L"keptOnRestoreIn", KeptChangesFolder(f.context));
    // The difference count adds both lists: 120 files checked with 2 missing and 1 changed gives
    // the counts 120 and 3.
    Outcome(json, ok ? CompanionExit::Done : CompanionExit::VerifyMismatch,
            ok ? String()
               : FormatMessageText(TextId::CliVerifyDifferences,
                                   {DecimalText(files.size()), DecimalText(missing.size() + changed.size())}));
    json.EndObject();
    Line(out, json.Text());
  } else if (ok) {
    Line(out, FormatMessageText(TextId::CliVerifyAllMatch, {DecimalText(files.size())}));
  } else {
    Line(out, FormatMessageText(TextId::CliVerifyDifferences,
                                {DecimalText(files.size()), DecimalText(missing.size() + changed.size())}));
    for (const String& m : missing) Line(out, FormatMessageText(TextId::CliVerifyMissing, {m}));
    for (const auto& [path, source] : changed) Line(out, FormatMessageText(TextId::CliVerifyChanged, {path, source}));
    if (!changed.empty()) Line(out, FormatMessageText(TextId::CliVerifyKeptOnRestore, {KeptChangesFolder(f.context)}));
  }
  return Exit(ok ? CompanionExit::Done : CompanionExit::VerifyMismatch);
}

// Progress as lines on standard output and in the log, once per position.
class LineProgress : public IEngineHost {
 public:
  // Forwards each new progress position to the output and the log; last_ starts at -1 so that the
  // first position, even 0, is always reported, and repeats of one position are skipped.
  LineProgress(ICompanionOutput& out, OperationLog& log, String name) : out_(out), log_(log), name_(std::move(name)) {}
  void SetProgressPosition(int position) override {
    if (position == last_) return;
    last_ = position;
    const String p = DecimalText(position);
    Line(out_, FormatMessageText(TextId::CliProgress, {p}));
    log_.Write(FormatMessageText(TextId::LogProgress, {name_, p}));
  }
  // Does nothing here: the companion has no window messages to pump during a run.
  void ProcessMessages() override {}

 private:
  ICompanionOutput& out_;
  OperationLog& log_;
  String name_;
  int last_ = -1;
};

// Takes back an operation that a killed process or a power loss left half
// done, as the window does at its start, and says how it went. The exit code
// when that ends the command (another operation holds the IDE, or not
// everything could be taken back); nothing when the operation may go on.
std::optional<int> RecoverFirst(const Installation& f, const CompanionEnvironment& env, ICompanionOutput& out) {
  // The notice goes out before recovery starts, so a long recovery is not silent.
  Line(out, LoadMessageText(TextId::CliRecovering));
  const RecoveryOutcome recovered = RecoverUnfinishedOperation(f.context);
  // The recovery message is logged whatever the result, including an empty message when nothing
  // was left unfinished.
  OperationLog recoveryLog(env.logPath, OperationLog::ThisProgram(), f.ide.rootDir);
  recoveryLog.Write(recovered.message);
  // Busy and NotUndone end the command with their own exit codes; any other result lets the
  // operation go on, printing the message only when there is one.
  if (recovered.result == RecoveryResult::Busy) {
    ErrLine(out, recovered.message);
    return Exit(CompanionExit::Busy);
  }
  if (recovered.result == RecoveryResult::NotUndone) {
    ErrLine(out, recovered.message);
    if (recoveryLog.NotWritten()) ErrLine(out, recoveryLog.NotWrittenNote());
    return Exit(CompanionExit::FailedNotRolledBack);
  }
  if (!recovered.message.empty()) Line(out, recovered.message);
  if (recoveryLog.NotWritten()) Line(out, recoveryLog.NotWrittenNote());
  return std::nullopt;
}

// The engine's answer for the companion: an unfinished operation is taken
// back first, then the engine is asked again.
std::variant<OperationStart, int> AskToStartAfterRecovery(const Installation& f, OperationKind kind,
                                                          const CompanionEnvironment& env, ICompanionOutput& out) {
  // Only an Unfinished refusal leads to recovery; a start with any other refusal, or none, is
  // returned untouched for RefuseBeforeRunning and the run to deal with.
  OperationStart start = AskToStart(f.context, kind);
  if (!start.Refusal() || start.Refusal()->kind != RefusalKind::Unfinished) return start;
  start.Release();  // the recovery takes the IDE's lock itself
  if (const std::optional<int> ended = RecoverFirst(f, env, out)) return *ended;
  // The second answer is returned as it stands; no further recovery is tried.
  return AskToStart(f.context, kind);
}

// What keeps a started operation from running that the companion says itself:
// the IDE already in that language, an incomplete pack for the switch, a
// running IDE (ended first with /close-ide). The exit code when refused.
std::optional<int> RefuseBeforeRunning(OperationStart& start, const Installation& f, const CompanionArguments& args,
                                       const CompanionEnvironment& env, ICompanionOutput& out) {
  // The IDE already in the requested language ends with its own exit code, before the pack or the
  // running IDE is looked at.
  if (const std::optional<Finding>& refusal = start.Refusal();
      refusal && (refusal->kind == RefusalKind::AlreadyChinese || refusal->kind == RefusalKind::AlreadyEnglish)) {
    ErrLine(out, refusal->text);
    return Exit(CompanionExit::AlreadyInLanguage);
  }
  if (start.Kind() == OperationKind::Switch) {
    const bool packThere = OperationChecks::PackPresent(env.toolDir);
    const std::vector<String> noProblems;
    // The engine's pack findings are used only when the pack is there; without it the list is
    // empty and the tool folder itself is named as the problem.
    const std::vector<String>& problems = packThere ? start.PackFindings() : noProblems;
    if (!packThere || !problems.empty()) {
      ErrLine(out, LoadMessageText(TextId::CliRefusedPackIncomplete));
      if (!packThere) ErrLine(out, FormatMessageText(TextId::CliProblem, {env.toolDir}));
      for (const String& p : problems) ErrLine(out, FormatMessageText(TextId::CliProblem, {p}));
      return Exit(CompanionExit::Refused);
    }
  }
  if (IdeRunning(env, f.ide)) {
    if (!args.closeIde) {
      ErrLine(out, LoadMessageText(TextId::CliIdeRunningRefusal));
      return Exit(CompanionExit::Refused);
    }
    // With /close-ide the IDE's processes are ended through env; with an empty callback nothing is
    // ended, and the operation still goes on.
    if (env.endIdeProcesses) env.endIdeProcesses(f.ide.rootDir);
  }
  return std::nullopt;
}

// Runs the started operation with its progress as lines and in the log, and
// says how it ended.
int RunAndReport(OperationStart& start, const Installation& f, const CompanionArguments& args,
                 const CompanionEnvironment& env, ICompanionOutput& out) {
  const String name = LoadMessageText(start.Kind() == OperationKind::Switch ? TextId::SwitchName : TextId::RestoreName);
  // The log is opened before the run so that the start, any failure and the notes all go to the
  // same file.
  OperationLog log(env.logPath, OperationLog::ThisProgram(), f.ide.rootDir);
  log.Write(FormatMessageText(TextId::LogStarted, {name}));
  LineProgress progress(out, log, name);
  String notes;
  // Only the engine's Exception is caught here; a std::exception leaves this function and reaches
  // RunCompanion, which reports it as Error.
  try {
    notes = start.Kind() == OperationKind::Switch ? SwitchToChinese(start, progress)
                                                  : RestoreEnglish(start, progress, RestoreOptionsOf(args));
  } catch (const Exception& e) {
    log.Write(FormatMessageText(TextId::LogFailed, {name, e.Message()}));
    ErrLine(out, e.Message());
    // The log path is pointed to only when the log was written and a path is set.
    if (log.NotWritten())
      ErrLine(out, log.NotWrittenNote());
    else if (!env.logPath.empty())
      ErrLine(out, FormatMessageText(TextId::SeeLog, {env.logPath}));
    // A refusal raised during the run maps to Busy or Refused; a failure maps to FailedRolledBack
    // only when it reports itself undone, and any other Exception to FailedNotRolledBack.
    if (const auto* refused = dynamic_cast<const EOperationRefused*>(&e))
      return Exit(refused->Kind() == RefusalKind::Busy ? CompanionExit::Busy : CompanionExit::Refused);
    const auto* failed = dynamic_cast<const EOperationFailed*>(&e);
    return Exit(failed && failed->Undone() ? CompanionExit::FailedRolledBack : CompanionExit::FailedNotRolledBack);
  }
  log.Write(FormatMessageText(TextId::LogDone, {name}));
  Line(out, FormatMessageText(TextId::OperationDone, {name}));
  if (!notes.empty()) {
    log.Write(notes);
    Line(out, notes);
  }
  if (log.NotWritten()) Line(out, log.NotWrittenNote());
  return Exit(CompanionExit::Done);
}

// switch / restore: the same refusals as the window, in this order, then the
// operation with its progress as lines.
int Operation(bool toChinese, const CompanionArguments& args, const CompanionEnvironment& env,
              ICompanionOutput& out) {
  // An empty administrator callback counts as no rights, so the operation is refused.
  if (!env.isAdministrator || !env.isAdministrator()) {
    ErrLine(out, LoadMessageText(TextId::CliNeedsAdmin));
    return Exit(CompanionExit::Refused);
  }
  const Installation f = FindInstallation(env);
  // Unlike preview, switch and restore stop outright on a build that does not match, before the
  // engine is asked.
  if (!f.ide.versionMatches) {
    ErrLine(out, LoadMessageText(TextId::CliRefusedIdeMissing));
    return Exit(CompanionExit::Refused);
  }
  auto asked = AskToStartAfterRecovery(f, toChinese ? OperationKind::Switch : OperationKind::Restore, env, out);
  // The variant holds an int when recovery already ended the command; otherwise it holds the
  // started operation.
  if (const int* ended = std::get_if<int>(&asked)) return *ended;
  OperationStart& start = std::get<OperationStart>(asked);
  if (const std::optional<int> refused = RefuseBeforeRunning(start, f, args, env, out)) return *refused;
  return RunAndReport(start, f, args, env, out);
}

}  // namespace

// The environment with the real probes, the executable's folder and the default log path.
CompanionEnvironment RealCompanionEnvironment() {
  CompanionEnvironment env;
  env.toolDir = TCommonFunctions::GetModulePath();
  env.logPath = OperationLog::DefaultPath();
  env.isAdministrator = [] { return IsAdministrator(); };
  // This IDE's processes only, as the window sees them (IdeLayout.h).
  env.isIdeRunning = [](const String& ideRoot) { return IsIdeRunning(ideRoot); };
  env.endIdeProcesses = [](const String& ideRoot) { KillIdeProcesses(IsWin64(), ideRoot); };
  return env;
}

// Parses, dispatches, and turns an unexpected exception into exit code Error with a message built
// from its text.
int RunCompanion(const std::vector<String>& argv, const CompanionEnvironment& env, ICompanionOutput& out) {
  String error;
  const std::optional<CompanionArguments> args = ParseCompanionArguments(argv, error);
  if (!args) {
    // A parse error goes to standard error only, even with /json, because there are no parsed
    // arguments to tell whether a document was asked for.
    out.Err(error + L"\n");
    return Exit(CompanionExit::BadUsage);
  }
  try {
    switch (args->command) {
      case CompanionCommand::Help:
        Line(out, FormatMessageText(TextId::CliUsage, {env.logPath}));
        // Usage shown for an empty command line ends as BadUsage; usage asked for explicitly ends
        // as Done.
        return Exit(argv.empty() ? CompanionExit::BadUsage : CompanionExit::Done);
      case CompanionCommand::Status:
        return Status(*args, env, out);
      case CompanionCommand::PreviewSwitch:
        return Preview(true, *args, env, out);
      case CompanionCommand::PreviewRestore:
        return Preview(false, *args, env, out);
      case CompanionCommand::Verify:
        return Verify(*args, env, out);
      case CompanionCommand::Switch:
        return Operation(true, *args, env, out);
      case CompanionCommand::Restore:
        return Operation(false, *args, env, out);
      default:
        break;
    }
  } catch (const Exception& e) {
    // Through Refusal, an unexpected error still gives /json callers their one document, with ok
    // false and the reason.
    return Refusal(*args, out, CompanionExit::Error, FormatMessageText(TextId::CliUnexpectedError, {e.Message()}));
  } catch (const std::exception& e) {
    return Refusal(*args, out, CompanionExit::Error,
                   FormatMessageText(TextId::CliUnexpectedError, {Utf8ToWide(e.what())}));
  }
  // Reached only for a command value that no case handles.
  out.Err(FormatMessageText(TextId::CliUnknownCommand, {L"?"}) + L"\n");
  return Exit(CompanionExit::BadUsage);
}
