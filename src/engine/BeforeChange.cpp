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
OperationChecks::CheckRequest RequestOf(const OperationPlan& plan) {
  OperationChecks::CheckRequest r;
  r.readsPack = plan.kind == OperationKind::Switch;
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

std::vector<String> CheckBeforeChange(const InstallContext& context, const OperationPlan& plan) {
  if (auto root = OperationChecks::CheckIdeRootForm(context.IdeRootDir)) return {std::move(*root)};
  if (!plan.stateRefusal.empty()) {
    // The IDE's state is said alone, unless the pack is the IDE's own folder.
    const String sameFolder = LoadMessageText(TextId::SameFolderRefusal);
    for (const auto& f : OperationChecks::CheckFolders(context, {StateFolderPath(context)}))
      if (f == sameFolder) return {sameFolder};
    return {plan.stateRefusal};
  }
  return OperationChecks::CheckBeforeChange(context, RequestOf(plan));
}

void RefuseOnFindings(const std::vector<String>& findings) {
  if (findings.empty()) return;
  // The pack in the IDE's own folder and a refusal of the IDE's state (already
  // in that language, an unfinished operation) are said alone, as always.
  const bool alone = findings.size() == 1 && (findings[0] == LoadMessageText(TextId::SameFolderRefusal) ||
                                               findings[0] == LoadMessageText(TextId::AlreadyChinese) ||
                                               findings[0] == LoadMessageText(TextId::AlreadyEnglish) ||
                                               findings[0] == LoadMessageText(TextId::UnfinishedPending));
  throw EOperationRefused(alone ? findings[0] : OperationChecks::ComposeRefusal(findings));
}
