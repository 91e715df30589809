#include "BeforeChange.h"

#include "FileSystem.h"
#include "MessageTable.h"
#include "OperationErrors.h"

namespace {

constexpr std::size_t kFindingsShown = 10;

}  // namespace

std::vector<String> CheckBeforeChange(const InstallContext& context, const OperationPlan& plan) {
  // With the pack inside the IDE's root folder the steps would delete pack
  // files before copying them.
  if (FileSystem::SameFolder(context.ToolDir, context.IdeRootDir)) return {LoadMessageText(TextId::SameFolderRefusal)};
  if (!plan.stateRefusal.empty()) return {plan.stateRefusal};
  return plan.problems;
}

void RefuseOnFindings(const std::vector<String>& findings) {
  if (findings.empty()) return;
  String message;
  for (std::size_t i = 0; i < findings.size() && i < kFindingsShown; ++i)
    message += (i == 0 ? L"" : L"\r\n") + findings[i];
  if (findings.size() > kFindingsShown)
    message += L"\r\n" + FormatMessageText(TextId::MoreFindings, {std::to_wstring(findings.size() - kFindingsShown)});
  throw EOperationRefused(message);
}
