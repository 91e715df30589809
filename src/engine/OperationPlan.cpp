#include "OperationPlan.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <utility>

#include "BeforeChange.h"
#include "FileSystemNative.h"
#include "IdeLayout.h"
#include "IdeRegistry.h"
#include "LogFile.h"
#include "MessageTable.h"

namespace {

using namespace FileSystem;
namespace Layout = IdeLayout;

// round(50 * done / count) with ties going to the even neighbour.
int HalfOfHundredRounded(std::size_t done, std::size_t count) {
  const double q = 50.0 * static_cast<double>(done) / static_cast<double>(count);
  const double floor = std::floor(q);
  const double diff = q - floor;
  if (diff > 0.5) return static_cast<int>(floor) + 1;
  if (diff < 0.5) return static_cast<int>(floor);
  return std::fmod(floor, 2.0) == 0.0 ? static_cast<int>(floor) : static_cast<int>(floor) + 1;
}

// A path as the file system compares names: Windows ignores the case of letters.
String NameKey(const String& path) {
#ifdef _WIN32
  return AsciiLowerCase(path);
#else
  return path;
#endif
}

// Any entry at path, a link (even a broken one) included.
bool EntryExists(const String& path) {
  return FileSystemNative::EntryKind(FileSystemNative::ToNative(path)) != FileSystemNative::Kind::Missing;
}

String Join(const String& folder, const String& name) { return name.empty() ? folder : folder + L"\\" + name; }

String ParentOf(const String& relative) {
  const auto pos = relative.rfind(L'\\');
  return pos == String::npos ? String() : relative.substr(0, pos);
}

bool IsBelow(const String& relative, const String& folder) {
  return relative.size() > folder.size() && relative[folder.size()] == L'\\' &&
         NameKey(relative.substr(0, folder.size())) == NameKey(folder);
}

bool IsChs(const String& name) { return LowerCase(ExtractFileExt(name)) == L".chs"; }

// Builds a plan step by step: the steps in order, the installed list and the
// problems found on the way. Relative paths are from the IDE root.
class Planner {
 public:
  Planner(const InstallContext& context, OperationKind kind) {
    plan.kind = kind;
    plan.context = context;
  }

  // The plan being built. PlanSwitch and PlanRestore move it out: as a
  // member it would be returned by copy, with both copies held at the peak.
  OperationPlan plan;

  String Ide(const String& relative) const { return plan.context.IdeRootDir + relative; }
  String Pack(const String& relative) const { return plan.context.ToolDir + relative; }

  void Problem(const String& text) { plan.problems.push_back(text); }

  PlanStep& Step(StepKind kind, const String& target) {
    plan.steps.push_back(PlanStep());
    plan.steps.back().kind = kind;
    plan.steps.back().target = target;
    return plan.steps.back();
  }

  void Progress(int position, bool processMessages = false) {
    PlanStep& s = Step(StepKind::Progress, String());
    s.position = position;
    s.processMessages = processMessages;
  }

  void Move(const String& from, const String& to) { Step(StepKind::MoveFile, to).source = from; }

  // A folder that exists now or that an earlier step makes.
  bool FolderThere(const String& relative) const {
    return relative.empty() || madeFolders_.count(NameKey(relative)) > 0 || DirectoryExists(Ide(relative));
  }
  void TreatAsThere(const String& relative) { madeFolders_.insert(NameKey(relative)); }

  // Plans every missing folder from the IDE root down to relative; with
  // record, the switch lists them as its own so the restore removes them.
  void EnsureFolder(const String& relative, bool record) {
    if (FolderThere(relative)) return;
    NeedFolder(relative);
    EnsureFolder(ParentOf(relative), record);
    Step(StepKind::CreateFolder, Ide(relative));
    TreatAsThere(relative);
    if (record) plan.installed.push_back({InstalledKind::Folder, relative, false, String(), String(), std::nullopt});
  }

  // A folder the operation uses or makes where a file (or a link to one) has
  // the name: the step would fail part-way, so it is said up front.
  void NeedFolder(const String& relative) {
    if (EntryExists(Ide(relative)) && !DirectoryExists(Ide(relative)))
      Problem(FormatMessageText(TextId::PlanFileWhereFolder, {Ide(relative)}));
  }

  // Names of the pack that differ only in letter case are one name on
  // Windows: the second copy would land on the first. Each pair is said
  // once, in a fixed order.
  void CheckCaseCollisions(const String& folder, const std::vector<TreeEntry>& entries) {
    std::map<String, const String*> seen;
    for (const auto& e : entries) {
      const auto [it, inserted] = seen.emplace(AsciiLowerCase(e.relative), &e.relative);
      if (inserted) continue;
      const String& a = std::min(*it->second, e.relative);
      const String& b = std::max(*it->second, e.relative);
      Problem(FormatMessageText(TextId::PackNamesCollide, {Join(folder, a), Join(folder, b)}));
    }
  }

  // A copy is written under the target's name plus a suffix first; a file of
  // that name that is not ours would be lost.
  void CheckTemporaryName(const String& target) {
    const String temporary = Layout::Temporary(target);
    if (Listed(temporary) != nullptr) Problem(FormatMessageText(TextId::PlanNameInUse, {temporary}));
  }

  // The entry at path as its folder's listing shows it (each folder is listed
  // once, instead of a look at every name); null when there is none.
  const FileSystemNative::Entry* Listed(const String& path) {
    const auto cut = path.find_last_of(L'\\');
    const String folder = cut == String::npos ? String() : path.substr(0, cut);
    auto it = listings_.find(NameKey(folder));
    if (it == listings_.end()) {
      std::map<String, FileSystemNative::Entry> names;
      std::vector<FileSystemNative::Entry> entries;
      if (FileSystemNative::ListEntries(FileSystemNative::ToNative(folder), entries))
        for (auto& e : entries) names.emplace(NameKey(FileSystemNative::FromNative(e.name)), std::move(e));
      it = listings_.emplace(NameKey(folder), std::move(names)).first;
    }
    const auto found = it->second.find(NameKey(path.substr(cut == String::npos ? 0 : cut + 1)));
    return found == it->second.end() ? nullptr : &found->second;
  }
  // A file (or a link to one) at path.
  bool ListedFile(const String& path) {
    const auto* e = Listed(path);
    using FileSystemNative::Kind;
    return e != nullptr && (e->kind == Kind::File || (e->kind == Kind::Link && !e->linkToDirectory));
  }

  // The listing of a folder, or nothing with a problem noted (for the pack
  // its check says what is wrong: OperationChecks::CheckPack).
  bool List(const String& folder, bool followLinks, std::vector<TreeEntry>& out, bool recursive = true,
            bool sizes = true) {
    try {
      out = ListTree(folder, followLinks, recursive, sizes);
      return true;
    } catch (const Exception& e) {
      if (NameKey(folder).rfind(NameKey(plan.context.ToolDir), 0) != 0)
        Problem(FormatMessageText(TextId::PlanCannotList, {folder, e.Message()}));
      return false;
    }
  }

  // Installs one file: added when the target is new, else copied over it with
  // the IDE's own file kept at keptRelative.
  void InstallFile(const String& source, bool fromPack, const String& sourceRelative, std::uint64_t size,
                   const String& targetRelative, const String& keptRelative, InstalledKind kindWhenNew) {
    const String target = Ide(targetRelative);
    CheckTemporaryName(target);
    if (ListedFile(target)) {
      EnsureFolder(ParentOf(keptRelative), false);
      PlanStep& s = Step(StepKind::ReplaceFile, target);
      s.source = source;
      s.sourceInPack = fromPack;
      s.kept = Ide(keptRelative);
      s.bytes = size;
      plan.installed.push_back({InstalledKind::File, targetRelative, fromPack, sourceRelative, keptRelative, std::nullopt});
    } else {
      PlanStep& s = Step(StepKind::AddFile, target);
      s.source = source;
      s.sourceInPack = fromPack;
      s.bytes = size;
      plan.installed.push_back({kindWhenNew, targetRelative, fromPack, sourceRelative, String(), std::nullopt});
    }
  }

  // Copies the tree source into the IDE folder targetRelative: whole when the
  // folder is new, else file by file, keeping every IDE file it replaces
  // below keptRelative. Files already in the folder and not in the source stay.
  void CopyInto(const String& source, bool fromPack, const String& sourceRelative, const String& targetRelative,
                const String& keptRelative) {
    std::vector<TreeEntry> tree;
    if (!List(source, true, tree)) return;
    if (fromPack) CheckCaseCollisions(source, tree);
    const String target = Ide(targetRelative);
    if (!EntryExists(target)) {
      EnsureFolder(ParentOf(targetRelative), false);
      CheckTemporaryName(target);
      PlanStep& s = Step(StepKind::CopyTree, target);
      s.source = source;
      s.sourceInPack = fromPack;
      plan.installed.push_back({InstalledKind::Folder, targetRelative, false, String(), String(), std::nullopt});
      for (const auto& e : tree) {
        const String relative = Join(targetRelative, e.relative);
        if (e.folder) {
          plan.installed.push_back({InstalledKind::Folder, relative, false, String(), String(), std::nullopt});
        } else {
          s.bytes += e.size;
          plan.installed.push_back(
              {InstalledKind::File, relative, fromPack, Join(sourceRelative, e.relative), String(), std::nullopt});
        }
      }
      s.tree = std::move(tree);
      TreatAsThere(targetRelative);
      return;
    }
    if (!DirectoryExists(target)) {
      Problem(FormatMessageText(TextId::PlanFileWhereFolder, {target}));
      return;
    }
    for (const auto& e : tree) {
      const String relative = Join(targetRelative, e.relative);
      if (e.folder)
        EnsureFolder(relative, true);
      else
        InstallFile(Join(source, e.relative), fromPack, Join(sourceRelative, e.relative), e.size, relative,
                    Join(keptRelative, e.relative), InstalledKind::File);
    }
  }

  // Moves every entry of the backup folder backupRelative back into
  // targetRelative (replacing what is there), then removes the backup's
  // folders. deleteInstead picks files that go instead of moving back.
  template <typename Pick>
  void PutBackFolder(const String& backupRelative, const String& targetRelative, Pick deleteInstead) {
    std::vector<TreeEntry> tree;
    if (!List(Ide(backupRelative), false, tree, true, false)) return;
    for (const auto& e : tree) {
      const String from = Ide(Join(backupRelative, e.relative));
      if (e.folder && !e.link) {
        EnsureFolder(Join(targetRelative, e.relative), false);
        continue;
      }
      if (deleteInstead(e)) {
        Step(StepKind::DeleteFile, from);
        continue;
      }
      const String to = Ide(Join(targetRelative, e.relative));
      if (EntryExists(to)) TakeOut(to);
      Move(from, to);
    }
    for (auto it = tree.rbegin(); it != tree.rend(); ++it)
      if (it->folder && !it->link) Step(StepKind::RemoveFolder, Ide(Join(backupRelative, it->relative)));
    Step(StepKind::RemoveFolder, Ide(backupRelative));
  }

  // Takes out of folderRelative what the switch installed there (entries of
  // the list), putting back the IDE's own files it kept; files the user added
  // stay, and so do the folders that hold them.
  void RemoveInstalled(const String& folderRelative, const std::vector<InstalledEntry>& entries) {
    const String folder = Ide(folderRelative);
    if (!DirectoryExists(folder)) return;
    std::vector<const InstalledEntry*> files;
    std::vector<String> folders;
    std::set<String> listed;
    for (const auto& e : entries) {
      const bool inside = NameKey(e.path) == NameKey(folderRelative) || IsBelow(e.path, folderRelative);
      if (!inside || e.kind == InstalledKind::Extra) continue;
      listed.insert(NameKey(e.path));
      if (e.kind == InstalledKind::Folder)
        folders.push_back(e.path);
      else
        files.push_back(&e);
    }
    std::vector<TreeEntry> tree;
    if (!List(folder, false, tree, true, false)) return;
    const bool madeBySwitch = listed.count(NameKey(folderRelative)) > 0;
    bool onlyInstalled = madeBySwitch;
    for (const auto* f : files) onlyInstalled = onlyInstalled && f->kept.empty() && !Changed(*f);
    for (const auto& e : tree) onlyInstalled = onlyInstalled && listed.count(NameKey(Join(folderRelative, e.relative))) > 0;
    if (onlyInstalled) {
      Step(StepKind::RemoveTree, folder).tree = std::move(tree);
      return;
    }
    std::set<String> remaining;
    for (const auto& e : tree) remaining.insert(NameKey(Join(folderRelative, e.relative)));
    for (const auto* f : files) {
      const String target = Ide(f->path);
      if (!f->kept.empty() && FileExists(Ide(f->kept))) {
        if (EntryExists(target)) TakeOut(target);
        Move(Ide(f->kept), target);
      } else if (FileExists(target)) {
        TakeOut(target);
        remaining.erase(NameKey(f->path));
      }
    }
    // The switch's folders that end up empty go, deepest first.
    std::sort(folders.begin(), folders.end(), [](const String& a, const String& b) { return a.size() > b.size(); });
    for (const auto& f : folders) {
      if (!DirectoryExists(Ide(f))) continue;
      const String key = NameKey(f);
      const bool empty = std::none_of(remaining.begin(), remaining.end(), [&](const String& r) {
        return r.size() > key.size() && r.compare(0, key.size(), key) == 0 && r[key.size()] == L'\\';
      });
      if (!empty) continue;
      Step(StepKind::RemoveFolder, Ide(f));
      remaining.erase(key);
    }
  }

  // The entries of the list, for the restore to know its files by path.
  void Know(const std::vector<InstalledEntry>& entries) {
    for (const auto& e : entries)
      if (e.kind != InstalledKind::Folder) known_[NameKey(e.path)] = &e;
  }

  // True when an installed file was changed since the switch (each file is
  // read once).
  bool Changed(const InstalledEntry& e) {
    const auto [it, inserted] = changed_.emplace(NameKey(e.path), false);
    if (inserted) it->second = InstalledFileChanged(plan.context, e);
    return it->second;
  }

  // Takes an installed file out of the IDE: deleted, or, when it was changed
  // since the switch, moved into the folder of kept changes under its path
  // relative to the IDE root. A file the list does not name is deleted.
  void TakeOut(const String& target) {
    const String relative = target.substr(plan.context.IdeRootDir.size());
    const auto known = known_.find(NameKey(relative));
    if (known == known_.end() || !Changed(*known->second)) {
      Step(StepKind::DeleteFile, target);
      return;
    }
    if (keptFolder_.empty()) keptFolder_ = NewKeptFolder();
    const String kept = keptFolder_ + L"\\" + relative;
    EnsureFolder(ParentOf(kept), false);
    Step(StepKind::KeepFile, Ide(kept)).source = target;
    plan.changesKeptIn = Ide(keptFolder_);
  }

  // "Lumivar.kept\yyyymmdd-hhmmss" by the local time, with a number after it
  // when a folder of that name is there.
  String NewKeptFolder() const {
    const LocalDateTime now = CurrentLocalDateTime();
    const auto two = [](int v) { return String(v < 10 ? L"0" : L"") + DecimalText(v); };
    const String stamp = DecimalText(int{now.year}) + two(now.month) + two(now.day) + L"-" + two(now.hour) +
                         two(now.minute) + two(now.second);
    const String base = String(Layout::kEditsKeptFolder) + L"\\" + stamp;
    String folder = base;
    for (int n = 2; EntryExists(Ide(folder)); ++n) folder = base + L"-" + DecimalText(n);
    return folder;
  }

  void ResetLayoutStep() { Step(StepKind::ResetLayout, String()).registryItems = LayoutEntries(); }

  // The locale values there are now: the run sets these and no others.
  void SetLocaleStep(const wchar_t* code) {
    PlanStep& s = Step(StepKind::SetLocale, Layout::kLocalesKey);
    s.localeCode = code;
    s.registryItems = LocaleValues();
  }

 private:
  std::set<String> madeFolders_;
  std::map<String, const InstalledEntry*> known_;  // restore: the list's files by path
  std::map<String, bool> changed_;                 // by path: changed since the switch
  String keptFolder_;                              // relative; empty until a file is kept
  std::map<String, std::map<String, FileSystemNative::Entry>> listings_;  // by folder, by name
};

const wchar_t* const kWelcomeAndRepository[] = {Layout::kChineseRepository, Layout::kWelcomePageFolders[0],
                                                Layout::kWelcomePageFolders[1], Layout::kWelcomePageFolders[2]};

// The opening both plans share: the operation runs only on an IDE in the
// language it starts from (read once, by whoever asked whether it may start).
// Otherwise the plan holds just the refusal (already in the other language,
// or an unfinished operation) and no steps.
bool InStartingLanguage(Planner& p, IdeLanguage language) {
  p.plan.stateRefusal = StateRefusal(p.plan.kind, language);
  return !p.plan.stateRefusal;
}

// ---- The switch's steps.

// The tool's folder is made with the journal, before the first step.
void PlanStateFolder(Planner& p) {
  p.NeedFolder(Layout::kStateFolder);
  p.TreatAsThere(Layout::kStateFolder);
}

// Resource files: the marker first, then every .chs file of the pack's bin
// folder; a .chs file the IDE already has is kept in the marker folder.
void PlanResourceFiles(Planner& p) {
  const String packBin = p.Pack(Layout::kBinFolder);
  if (!DirectoryExists(packBin)) return;
  p.EnsureFolder(Layout::kInstallMarker, false);
  p.Progress(10);
  std::vector<TreeEntry> files;
  if (!p.List(packBin, true, files, false)) return;
  files.erase(std::remove_if(files.begin(), files.end(), [](const TreeEntry& e) { return e.folder; }), files.end());
  std::vector<TreeEntry> copied;  // only the .chs files are copied
  std::copy_if(files.begin(), files.end(), std::back_inserter(copied), [](const TreeEntry& e) { return IsChs(e.relative); });
  p.CheckCaseCollisions(packBin, copied);
  const std::size_t n = files.size();
  for (std::size_t i = 0; i < n; ++i) {
    const String& name = files[i].relative;
    if (IsChs(name)) {
      const String relative = String(Layout::kBinFolder) + L"\\" + name;
      p.InstallFile(packBin + L"\\" + name, true, relative, files[i].size, relative,
                    String(Layout::kInstallMarker) + L"\\" + name, InstalledKind::File);
    }
    p.Progress(10 + HalfOfHundredRounded(i + 1, n), true);
  }
}

// Where the switch keeps an IDE file it replaces in a Chinese folder.
String KeptInStateFolder(const String& relative) {
  return String(Layout::kStateFolder) + L"\\" + Layout::kKeptFolderName + L"\\" + relative;
}

// The Chinese object repository is a copy of the English one.
void PlanChineseRepository(Planner& p) {
  const String en = p.Ide(Layout::kEnglishRepository);
  if (DirectoryExists(en))
    p.CopyInto(en, false, Layout::kEnglishRepository, Layout::kChineseRepository,
               KeptInStateFolder(Layout::kChineseRepository));
  else
    p.Problem(FormatMessageText(TextId::PlanFolderMissing, {en}));
  p.Progress(70);
}

// The Chinese welcome pages; a missing part of the pack is the pack check's finding.
void PlanWelcomePages(Planner& p) {
  for (const wchar_t* piece : Layout::kWelcomePageFolders) {
    const String source = p.Pack(piece);
    if (DirectoryExists(source)) p.CopyInto(source, true, piece, piece, KeptInStateFolder(piece));
  }
  p.Progress(80);
}

// Style sheets: every IDE style sheet the pack replaces is kept in the
// backup folder, and bdshome.css and yapp.css are always there.
void PlanStyleSheets(Planner& p) {
  const String cssRelative = Layout::kStyleSheetFolder;
  const String backupRelative = cssRelative + L"\\" + Layout::kBackupFolderName;
  const String packCss = p.Pack(cssRelative);
  for (const wchar_t* name : Layout::kBackedUpStyleSheets)
    if (!FileExists(p.Ide(cssRelative + L"\\" + name)))
      p.Problem(FormatMessageText(TextId::PlanFileMissing, {p.Ide(cssRelative + L"\\" + name)}));
  std::vector<TreeEntry> sheets;
  if (DirectoryExists(packCss) && p.List(packCss, true, sheets)) {
    p.CheckCaseCollisions(packCss, sheets);
    p.EnsureFolder(backupRelative, false);
    for (const wchar_t* name : Layout::kBackedUpStyleSheets) {
      const bool inPack = std::any_of(sheets.begin(), sheets.end(),
                                      [&](const TreeEntry& e) { return !e.folder && NameKey(e.relative) == NameKey(name); });
      const String own = p.Ide(cssRelative + L"\\" + name);
      if (!inPack && FileExists(own)) p.Step(StepKind::AddFile, p.Ide(backupRelative + L"\\" + name)).source = own;
    }
    for (const auto& e : sheets) {
      const String relative = cssRelative + L"\\" + e.relative;
      if (e.folder)
        p.EnsureFolder(relative, false);
      else
        p.InstallFile(packCss + L"\\" + e.relative, true, relative, e.size, relative,
                      backupRelative + L"\\" + e.relative, InstalledKind::Extra);
    }
  }
  p.Progress(90);
}

// The list of what the switch installed, written last.
void PlanInstalledList(Planner& p) {
  const String list = InstalledListPath(p.plan.context);
  p.CheckTemporaryName(list);
  p.Step(StepKind::WriteInstalledList, list);
}

// ---- The restore's steps.

// What the switch installed, as the restore goes by it.
struct Installed {
  InstalledListState listState = InstalledListState::Absent;
  std::vector<InstalledEntry> entries;
  // Restored by an earlier version's rules: no list, and nothing known of
  // what was installed.
  bool earlier = false;
};

// Reads the list of what the switch installed. An IDE switched by an earlier
// version of the tool has neither the tool's folder nor a list: it is
// restored as that version did, removing every .chs file of its bin folder
// and the Chinese folders whole. With the tool's folder there, a missing list
// is not that: what the switch installed is unknown, and nothing is done
// unless the user asks for the earlier rules, which then take out only what
// the pack has. False when the restore cannot be planned at all.
bool ReadWhatWasInstalled(Planner& p, const RestoreOptions& options, Installed& out) {
  const InstallContext& context = p.plan.context;
  out.listState = ReadInstalledList(context, out.entries);
  if (out.listState == InstalledListState::Damaged)
    p.Problem(FormatMessageText(TextId::InstalledListDamaged, {InstalledListPath(context)}));
  if (out.listState == InstalledListState::Untrusted)
    p.Problem(FormatMessageText(TextId::InstalledListUntrusted, {InstalledListPath(context)}));
  if (out.listState == InstalledListState::Absent && EntryExists(StateFolderPath(context))) {
    if (!options.earlierRules) {
      p.Problem(FormatMessageText(TextId::InstalledListMissing, {StateFolderPath(context), InstalledListPath(context)}));
      return false;
    }
    try {
      out.entries = EarlierVersionEntries(context);
    } catch (const Exception& e) {
      p.Problem(FormatMessageText(TextId::PlanCannotList, {context.IdeRootDir, e.Message()}));
      return false;
    }
  }
  out.earlier = out.listState != InstalledListState::Read && out.entries.empty();
  p.Know(out.entries);
  return true;
}

// The IDE's own files that the switch kept must be there to go back: the
// kept file of every entry and, where the list or the earlier rules say what
// was installed, the backed-up style sheets.
void ExpectKeptOriginals(Planner& p, const Installed& installed, const RestoreOptions& options) {
  if (installed.earlier) return;
  std::set<String> seen;
  const auto expect = [&](const String& relative) {
    if (!FileExists(p.Ide(relative)) && seen.insert(NameKey(relative)).second)
      p.plan.missingOriginals.push_back(p.Ide(relative));
  };
  for (const auto& e : installed.entries)
    if (e.kind != InstalledKind::Folder && !e.kept.empty()) expect(e.kept);
  for (const wchar_t* name : Layout::kBackedUpStyleSheets)
    expect(String(Layout::kStyleSheetFolder) + L"\\" + Layout::kBackupFolderName + L"\\" + name);
  if (p.plan.missingOriginals.empty() || options.acceptMissingOriginals) return;
  p.Problem(FormatMessageText(TextId::KeptOriginalsMissing, {EntryLines(p.plan.missingOriginals)}));
}

// Resource files: the marker's files go back into bin (the .chs files the
// switch kept there, and whatever else was put in it), then the installed
// .chs files go. An earlier version's restore deletes the .chs files among
// the marker's files again, so they simply go, and every .chs file of bin
// with them.
void PlanRestoreResourceFiles(Planner& p, const Installed& installed) {
  const String bin = Layout::kBinFolder;
  const String marker = Layout::kInstallMarker;
  const bool earlier = installed.earlier;
  std::vector<const InstalledEntry*> installedBin;
  for (const auto& e : installed.entries)
    if (e.kind == InstalledKind::File && IsBelow(e.path, bin) && ParentOf(e.path) == bin) installedBin.push_back(&e);

  const bool markerThere = DirectoryExists(p.Ide(marker));
  if (!markerThere && installedBin.empty()) return;
  p.Progress(10);
  std::set<String> putBack;
  std::vector<String> earlierNames;
  if (markerThere) {
    p.PutBackFolder(marker, bin, [&](const TreeEntry& e) {
      if (!earlier || e.relative.find(L'\\') != String::npos || !IsChs(e.relative)) {
        putBack.insert(NameKey(marker + L"\\" + e.relative));
        return false;
      }
      earlierNames.push_back(e.relative);
      return true;
    });
  }
  p.Progress(20);
  std::vector<String> doomed;  // names in bin, in the order they are deleted
  if (earlier) {
    std::set<String> seen;
    try {
      for (const auto& file : GetFiles(p.Ide(bin), L"*.chs")) {
        const String name = ExtractFileName(file);
        if (seen.insert(NameKey(name)).second) doomed.push_back(name);
      }
    } catch (const Exception& e) {
      p.Problem(FormatMessageText(TextId::PlanCannotList, {p.Ide(bin), e.Message()}));
    }
    for (const auto& name : earlierNames)
      if (seen.insert(NameKey(name)).second) doomed.push_back(name);
  } else {
    for (const auto* e : installedBin) {
      const bool original = !e->kept.empty() && putBack.count(NameKey(e->kept)) > 0;
      if (!original && FileExists(p.Ide(e->path))) doomed.push_back(ExtractFileName(e->path));
    }
  }
  const std::size_t n = doomed.size();
  for (std::size_t i = 0; i < n; ++i) {
    const String target = p.Ide(bin + L"\\" + doomed[i]);
    if (FileExists(target)) p.TakeOut(target);
    p.Progress(20 + HalfOfHundredRounded(i + 1, n), true);
  }
}

// The Chinese object repository and welcome pages: what the switch installed
// there goes (by the earlier rules, the folders whole).
void PlanRemoveChineseFolders(Planner& p, const Installed& installed) {
  for (std::size_t i = 0; i < std::size(kWelcomeAndRepository); ++i) {
    const String piece = kWelcomeAndRepository[i];
    if (installed.earlier) {
      if (DirectoryExists(p.Ide(piece))) p.Step(StepKind::RemoveTree, p.Ide(piece));
    } else {
      p.RemoveInstalled(piece, installed.entries);
    }
    if (i == 0) p.Progress(80);
  }
}

// Style sheets: the backup's files go back over the pack's, and the pack's
// sheets that replaced nothing go.
void PlanRestoreStyleSheets(Planner& p, const Installed& installed) {
  const String cssRelative = Layout::kStyleSheetFolder;
  const String backupRelative = cssRelative + L"\\" + Layout::kBackupFolderName;
  if (DirectoryExists(p.Ide(backupRelative)))
    p.PutBackFolder(backupRelative, cssRelative, [](const TreeEntry&) { return false; });
  for (const auto& e : installed.entries)
    if (e.kind == InstalledKind::File && e.kept.empty() && IsBelow(e.path, cssRelative) && FileExists(p.Ide(e.path)))
      p.TakeOut(p.Ide(e.path));
  p.Progress(90);
}

}  // namespace

std::uint64_t OperationPlan::BytesToWrite() const {
  std::uint64_t total = 0;
  for (const auto& s : steps) total += s.bytes;
  if (kind == OperationKind::Switch) total += EncodeInstalledList(installed).size();
  return total;
}

OperationPlan PlanSwitch(const InstallContext& context, IdeLanguage language) {
  Planner p(context, OperationKind::Switch);
  if (!InStartingLanguage(p, language)) return std::move(p.plan);
  PlanStateFolder(p);
  p.ResetLayoutStep();
  PlanResourceFiles(p);
  PlanChineseRepository(p);
  PlanWelcomePages(p);
  PlanStyleSheets(p);
  p.SetLocaleStep(L"CHS");
  PlanInstalledList(p);
  return std::move(p.plan);
}

OperationPlan PlanRestore(const InstallContext& context, const RestoreOptions& options, IdeLanguage language) {
  Planner p(context, OperationKind::Restore);
  if (!InStartingLanguage(p, language)) return std::move(p.plan);
  p.NeedFolder(Layout::kStateFolder);
  Installed installed;
  if (!ReadWhatWasInstalled(p, options, installed)) return std::move(p.plan);
  ExpectKeptOriginals(p, installed, options);
  p.ResetLayoutStep();
  PlanRestoreResourceFiles(p, installed);
  PlanRemoveChineseFolders(p, installed);
  PlanRestoreStyleSheets(p, installed);
  p.SetLocaleStep(L"EN");
  if (installed.listState != InstalledListState::Absent) p.Step(StepKind::DeleteFile, InstalledListPath(context));
  return std::move(p.plan);
}

std::vector<PlannedChange> ListChanges(const OperationPlan& plan) {
  std::vector<PlannedChange> out;
  for (const auto& s : plan.steps) {
    switch (s.kind) {
      case StepKind::ResetLayout:
        for (const auto& item : s.registryItems) {
          if (item.wholeKey)
            out.push_back({ChangeKind::RegistryKeyReset, item.key, {}, {}, {}, 0});
          else
            out.push_back({ChangeKind::RegistryValueDeleted, item.key + L"\\" + item.value, {}, {}, {}, 0});
        }
        break;
      case StepKind::SetLocale:
        for (const auto& item : s.registryItems)
          out.push_back({ChangeKind::RegistryValueSet, item.key + L"\\" + item.value, {}, {}, s.localeCode, 0});
        break;
      case StepKind::CreateFolder:
        out.push_back({ChangeKind::FolderCreated, s.target, {}, {}, {}, 0});
        break;
      case StepKind::CopyTree:
        out.push_back({ChangeKind::FolderCreated, s.target, s.source, {}, {}, 0});
        for (const auto& e : s.tree) {
          if (e.folder)
            out.push_back({ChangeKind::FolderCreated, Join(s.target, e.relative), Join(s.source, e.relative), {}, {}, 0});
          else
            out.push_back({ChangeKind::FileAdded, Join(s.target, e.relative), Join(s.source, e.relative), {}, {}, e.size});
        }
        break;
      case StepKind::AddFile:
        out.push_back({ChangeKind::FileAdded, s.target, s.source, {}, {}, s.bytes});
        break;
      case StepKind::ReplaceFile:
        out.push_back({ChangeKind::FileReplaced, s.target, s.source, s.kept, {}, s.bytes});
        break;
      case StepKind::MoveFile:
        out.push_back({ChangeKind::FileMoved, s.target, s.source, {}, {}, 0});
        break;
      case StepKind::DeleteFile:
        out.push_back({ChangeKind::FileDeleted, s.target, {}, {}, {}, 0});
        break;
      case StepKind::RemoveTree:
      case StepKind::RemoveFolder:
        out.push_back({ChangeKind::FolderDeleted, s.target, {}, {}, {}, 0});
        break;
      case StepKind::WriteInstalledList:
        out.push_back({ChangeKind::ListWritten, s.target, {}, {}, {}, 0});
        break;
      case StepKind::KeepFile:
        out.push_back({ChangeKind::FileKept, s.source, {}, s.target, {}, 0});
        break;
      case StepKind::Progress:
        break;
    }
  }
  return out;
}
