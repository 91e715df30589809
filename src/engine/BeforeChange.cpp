#include "BeforeChange.h"

#include <set>

#include "FileSystem.h"
#include "IdeLayout.h"
#include "MessageTable.h"
#include "OperationChecks.h"
#include "OperationErrors.h"

namespace {

using IdeLayout::Temporary;

// Gives the check every path the plan names, temporary names and the places
// files are set aside included, as the walk meets it.
void NamePaths(const OperationPlan& plan, OperationChecks::PathLengthCheck& paths) {
  const String state = StateFolderPath(plan.context);
  // The place of a file set aside, as the operation names it (the folder's
  // own name may get a number when an older one is still there).
  const auto aside = [&](std::size_t step) {
    return state + L"\\" + IdeLayout::kAsideFolderName + L"\\" + DecimalText(step);
  };
  const auto files = [&](std::initializer_list<String> list) {
    for (const auto& p : list) paths.File(p);
  };
  const auto folders = [&](std::initializer_list<String> list) {
    for (const auto& p : list) paths.Folder(p);
  };
  for (std::size_t i = 0; i < plan.steps.size(); ++i) {
    const PlanStep& s = plan.steps[i];
    switch (s.kind) {
      case StepKind::CreateFolder:
      case StepKind::RemoveFolder:
        folders({s.target});
        break;
      case StepKind::CopyTree:
        folders({s.target, Temporary(s.target)});
        for (const auto& e : s.tree) {
          const String target = s.target + L"\\" + e.relative;
          const String temporary = Temporary(s.target) + L"\\" + e.relative;
          if (e.folder)
            folders({target, temporary});
          else
            files({s.source + L"\\" + e.relative, target, temporary});
        }
        break;
      case StepKind::AddFile:
        files({s.source, s.target, Temporary(s.target)});
        break;
      case StepKind::ReplaceFile:
        files({s.source, s.target, Temporary(s.target), s.kept});
        break;
      case StepKind::MoveFile:
      case StepKind::KeepFile:
        files({s.source, s.target});
        break;
      case StepKind::DeleteFile:
        files({s.target, aside(i)});
        break;
      case StepKind::RemoveTree:
        folders({s.target, aside(i)});
        break;
      case StepKind::WriteInstalledList:
        files({s.target, Temporary(s.target)});
        break;
      case StepKind::ResetLayout:
      case StepKind::SetLocale:
      case StepKind::Progress:
        break;
    }
  }
}

String ParentOf(const String& path) {
  const auto cut = path.find_last_of(L"\\/");
  return cut == String::npos ? String() : path.substr(0, cut);
}

// Every IDE folder the plan writes into, deletes from, or reads the IDE's
// own files from (a folder removed whole counts itself), each once, and the
// tool's own folder.
std::vector<String> IdeFoldersOf(const OperationPlan& plan) {
  std::vector<String> out;
  std::set<String> seen;
  const auto add = [&](const String& folder) {
    if (!folder.empty() && seen.insert(AsciiLowerCase(folder)).second) out.push_back(folder);
  };
  add(StateFolderPath(plan.context));
  for (const PlanStep& s : plan.steps) {
    switch (s.kind) {
      case StepKind::CreateFolder:
      case StepKind::AddFile:
      case StepKind::DeleteFile:
      case StepKind::WriteInstalledList:
        add(ParentOf(s.target));
        break;
      case StepKind::RemoveFolder:
      case StepKind::RemoveTree:
        add(ParentOf(s.target));
        add(s.target);
        break;
      case StepKind::ReplaceFile:
        add(ParentOf(s.target));
        add(ParentOf(s.kept));
        break;
      case StepKind::MoveFile:
      case StepKind::KeepFile:
        add(ParentOf(s.source));
        add(ParentOf(s.target));
        break;
      case StepKind::CopyTree:
        add(ParentOf(s.target));
        if (!s.sourceInPack) {
          add(s.source);
          for (const auto& e : s.tree)
            if (e.folder) add(s.source + L"\\" + e.relative);
        }
        break;
      case StepKind::ResetLayout:
      case StepKind::SetLocale:
      case StepKind::Progress:
        break;
    }
    if ((s.kind == StepKind::AddFile || s.kind == StepKind::ReplaceFile) && !s.sourceInPack) add(ParentOf(s.source));
  }
  return out;
}

// What the checks need to know of the plan: every IDE file it replaces,
// deletes or moves, its paths (walked when the checks ask), what planning
// found wrong, the bytes it writes, and the tool's own folder. The files
// inside a folder that is removed whole are not tried one by one: the folder
// is moved aside in one rename, which a program holding one of them open
// makes fail, and the operation is then taken back naming it.
OperationChecks::CheckRequest RequestOf(const OperationPlan& plan, const OperationChecks::Findings* packFindings) {
  OperationChecks::CheckRequest r;
  r.readsPack = plan.kind == OperationKind::Switch;
  r.packFindings = packFindings;
  for (const PlanStep& s : plan.steps) {
    if (s.kind == StepKind::ReplaceFile || s.kind == StepKind::DeleteFile) r.filesToWrite.push_back(s.target);
    if (s.kind == StepKind::MoveFile || s.kind == StepKind::KeepFile) r.filesToWrite.push_back(s.source);
  }
  r.namePaths = [&plan](OperationChecks::PathLengthCheck& paths) { NamePaths(plan, paths); };
  r.planProblems = plan.problems;
  r.bytesNeeded = plan.BytesToWrite();
  r.otherIdeFolders = {StateFolderPath(plan.context)};
  r.ideFolders = IdeFoldersOf(plan);
  return r;
}

}  // namespace

std::optional<Finding> StateRefusal(OperationKind kind, IdeLanguage language) {
  switch (language) {
    case IdeLanguage::Unfinished:
      return Finding{RefusalKind::Unfinished, LoadMessageText(TextId::UnfinishedPending)};
    case IdeLanguage::Chinese:
      if (kind == OperationKind::Switch) return Finding{RefusalKind::AlreadyChinese, LoadMessageText(TextId::AlreadyChinese)};
      break;
    case IdeLanguage::English:
      if (kind == OperationKind::Restore) return Finding{RefusalKind::AlreadyEnglish, LoadMessageText(TextId::AlreadyEnglish)};
      break;
  }
  return std::nullopt;
}

CheckOutcome CheckBeforeChange(const InstallContext& context, const OperationPlan& plan,
                               const OperationChecks::Findings* packFindings) {
  if (auto root = OperationChecks::CheckIdeRootForm(context.IdeRootDir)) return {RefusalKind::IdeRootForm, {std::move(*root)}};
  if (plan.stateRefusal) {
    // The IDE's state is said alone, unless the pack is the IDE's own folder.
    const Finding said = OperationChecks::CheckPackIsIdeRoot(context).value_or(*plan.stateRefusal);
    return {said.kind, {said.text}};
  }
  return OperationChecks::CheckBeforeChange(context, RequestOf(plan, packFindings));
}

String EntryLines(const std::vector<String>& paths) {
  String lines;
  for (const auto& p : paths) lines += (lines.empty() ? L"" : L"\r\n") + FormatMessageText(TextId::StateFolderEntry, {p});
  return lines;
}

std::optional<Finding> RefusalFromFindings(const CheckOutcome& findings) {
  if (findings.texts.empty()) return std::nullopt;
  // The pack in the IDE's own folder and a refusal of the IDE's state (already
  // in that language, an unfinished operation) are said alone, as always.
  if (SaidAlone(findings.kind)) return Finding{findings.kind, findings.texts[0]};
  return Finding{findings.kind, OperationChecks::ComposeRefusal(findings.texts)};
}

void RefuseOnFindings(const CheckOutcome& findings) {
  if (auto refusal = RefusalFromFindings(findings)) throw EOperationRefused(refusal->kind, std::move(refusal->text));
}
