#include "BeforeChange.h"

#include "FileSystem.h"
#include "IdeLayout.h"
#include "MessageTable.h"
#include "OperationChecks.h"
#include "OperationErrors.h"

namespace {

using OperationChecks::Findings;

String Temporary(const String& path) { return path + IdeLayout::kTemporarySuffix; }

// What the checks need to know of the plan: every IDE file it replaces,
// deletes or moves, the bytes it writes, and the tool's folder. Every path it
// names (temporary names and the places files are set aside included) goes
// to paths as the walk meets it, rather than into a list, so that a large
// plan's checks do not hold several full paths per file at once.
// The files inside a folder that is removed whole are not tried one by one:
// the folder is moved aside in one rename, which a program holding one of
// them open makes fail, and the operation is then taken back naming it.
OperationChecks::CheckRequest RequestOf(const OperationPlan& plan, OperationChecks::PathLengthCheck& paths) {
  OperationChecks::CheckRequest r;
  r.readsPack = plan.kind == OperationKind::Switch;
  r.bytesNeeded = plan.BytesToWrite();
  const String state = StateFolderPath(plan.context);
  r.otherIdeFolders = {state};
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
        r.filesToWrite.push_back(s.target);
        files({s.source, s.target, Temporary(s.target), s.kept});
        break;
      case StepKind::MoveFile:
        r.filesToWrite.push_back(s.source);
        files({s.source, s.target});
        break;
      case StepKind::DeleteFile:
        r.filesToWrite.push_back(s.target);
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
  return r;
}

void Append(Findings& to, Findings from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

}  // namespace

std::vector<String> CheckBeforeChange(const InstallContext& context, const OperationPlan& plan) {
  Findings out = OperationChecks::CheckFolders(context, {StateFolderPath(context)});
  const String sameFolder = LoadMessageText(TextId::SameFolderRefusal);
  for (const auto& f : out)
    if (f == sameFolder) return {sameFolder};
  if (!plan.stateRefusal.empty()) return {plan.stateRefusal};
  OperationChecks::PathLengthCheck paths;
  const OperationChecks::CheckRequest r = RequestOf(plan, paths);
  if (r.readsPack) Append(out, OperationChecks::CheckPack(context.ToolDir));
  Append(out, plan.problems);
  Append(out, paths.Take());
  Append(out, OperationChecks::CheckFilesWritable(r.filesToWrite));
  Append(out, OperationChecks::CheckFreeSpace(context.IdeRootDir, r.bytesNeeded));
  return out;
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
