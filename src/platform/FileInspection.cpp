/*
 * Answers questions about files and folders without changing them, on top of the native layer:
 * identities compared by volume and index, real locations from resolution, walks up through parent
 * folders, trial opens and free space. Containment is decided either by identity, climbing from an
 * entry's real location towards its root, or by comparing real-path text component by component.
 * FindWayOut combines real paths to find the first entry below a root that leads out of it.
 * InspectTree hands the boundary's identity to a recursive walker that collects findings in walk
 * order, then rewrites their paths into the caller's spelling.
 */
#include "FileInspection.h"

#include <algorithm>

#include "FileInspectionNative.h"
#include "FileSystem.h"

namespace FileInspection {

namespace {

namespace fsn = FileSystemNative;
namespace fin = FileInspectionNative;

// True for a path that names its root ("C:\", "\\server\share", "/"), with or
// without a trailing separator.
bool IsRoot(const fsn::NativePath& path) {
  // Trailing separators are dropped first and compared with the root length of the original path:
  // "C:\" trims to 2 against a root length of 3 and counts as root, while "C:\a" keeps 4 and does
  // not.
  std::size_t end = path.size();
  while (end > 0 && (path[end - 1] == '/' || path[end - 1] == '\\')) --end;
  return end <= fin::RootLength(path);
}

// True when the entry at native is the folder with identity outer or lies
// below it: its real location (or, when it has none, the path as written) and
// then each folder above that are compared with outer.
bool NativeIsSameOrInside(const fsn::NativePath& native, const FileIdentity& outer) {
  fsn::NativePath path;
  // An entry that cannot be resolved, such as a dangling link, is walked as written.
  if (!fin::Resolve(native, path)) path = native;
  for (;;) {
    FileIdentity id;
    // A step that cannot be identified is skipped rather than ending the walk, so a missing leaf
    // still lets its existing parents match.
    if (fin::Identify(path, id) && SameEntry(id, outer)) return true;
    if (IsRoot(path)) return false;
    fsn::NativePath parent = fsn::Parent(path);
    // Also ends the walk when Parent can climb no higher, covering cases IsRoot does not.
    if (parent.empty() || parent == path) return false;
    path = std::move(parent);
  }
}

// The walk of InspectTree: the identities of the folders on the way down
// tell a folder that is entered again below itself.
class TreeWalk {
 public:
  TreeWalk(const FileIdentity& boundary, std::vector<TreeFinding>& findings)
      : boundary_(boundary), findings_(findings) {}

  // The folder is checked against the identities above it before it is listed, and its own
  // identity is pushed only while its entries are walked; a folder reached twice through separate
  // links is entered each time, and only one reached again below itself is reported as Loop.
  void EnterFolder(const fsn::NativePath& folder) {
    FileIdentity id;
    if (!fin::Identify(folder, id)) {
      ReportUnreadableFolder(folder);
      return;
    }
    const bool seen = std::any_of(above_.begin(), above_.end(), [&](const FileIdentity& a) { return SameEntry(a, id); });
    if (seen) {
      Report(TreeFinding::Kind::Loop, folder, String());
      return;
    }
    std::vector<fsn::Entry> entries;
    if (!fsn::ListEntries(folder, entries)) {
      ReportUnreadableFolder(folder);
      return;
    }
    above_.push_back(id);
    for (const auto& e : entries) {
      const auto child = fsn::Join(folder, e.name);
      // A reserved name is reported and not looked into, whatever kind of entry it is.
      if (FileSystem::IsReservedName(fsn::FromNative(e.name))) {
        Report(TreeFinding::Kind::ReservedName, child, String());
        continue;
      }
      switch (e.kind) {
        case fsn::Kind::Directory:
          EnterFolder(child);
          break;
        case fsn::Kind::File:
          CheckFile(child);
          break;
        case fsn::Kind::Link:
          FollowLink(child);
          break;
        case fsn::Kind::Missing:
          break;
      }
    }
    above_.pop_back();
  }

 private:
  // Outside the boundary a link is reported with its resolved target when it has one and is not
  // followed; inside it, a link to a folder is walked like a folder, so EnterFolder's Loop check
  // catches a link to an ancestor.
  void FollowLink(const fsn::NativePath& link) {
    if (!NativeIsSameOrInside(link, boundary_)) {
      fsn::NativePath target;
      Report(TreeFinding::Kind::LinkOutside, link, fin::Resolve(link, target) ? fsn::FromNative(target) : String());
      return;
    }
    if (fsn::IsDirectory(link))
      EnterFolder(link);
    else if (CheckFile(link))  // a link to nothing cannot be read and says so here
      Report(TreeFinding::Kind::FileLink, link, String());
  }

  bool CheckFile(const fsn::NativePath& file) {
    const OpenCheck c = fin::TryOpen(file, fin::Access::Read);
    if (!c.Ok()) Report(TreeFinding::Kind::UnreadableFile, file, c.reason);
    return c.Ok();
  }

  void ReportUnreadableFolder(const fsn::NativePath& folder) {
    // The folder is opened again only to get the system's reason for the report.
    Report(TreeFinding::Kind::UnreadableFolder, folder, fin::TryOpen(folder, fin::Access::ListFolder).reason);
  }

  void Report(TreeFinding::Kind kind, const fsn::NativePath& path, String detail) {
    findings_.push_back(TreeFinding{kind, fsn::FromNative(path), std::move(detail)});
  }

  FileIdentity boundary_;
  std::vector<TreeFinding>& findings_;
  std::vector<FileIdentity> above_;  // the folders entered, root first
};

// Native paths on POSIX show "/" where the caller wrote "\"; findings name
// entries in the caller's spelling of root.
String InCallersForm(const String& root, const fsn::NativePath& nativeRoot, const String& found) {
  const String nativeRootText = fsn::FromNative(nativeRoot);
  // Only paths that begin with the native root's text are rewritten: with root "a\b", native "a/b"
  // and found "a/b/c/d", rest "/c/d" becomes "\c\d" and the result is "a\b\c\d".
  if (found.compare(0, nativeRootText.size(), nativeRootText) != 0) return found;
  String rest = found.substr(nativeRootText.size());
  std::replace(rest.begin(), rest.end(), L'/', L'\\');
  return root + rest;
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const String& path) {
  FileIdentity id;
  if (!fin::Identify(fsn::ToNative(path), id)) return std::nullopt;
  return id;
}

bool SameEntry(const FileIdentity& a, const FileIdentity& b) {
  if (a.index != b.index) return false;
  return a.volume == 0 || b.volume == 0 || a.volume == b.volume;
}

std::optional<String> RealPath(const String& path) {
  fsn::NativePath real;
  if (!fin::Resolve(fsn::ToNative(path), real)) return std::nullopt;
  return fsn::FromNative(real);
}

// The cache is keyed by the path text the walk reaches and also stores failures as an empty
// optional, so a folder that cannot be opened is not tried again; entries that cannot be
// identified are left out, so the result can be shorter than the path is deep.
std::vector<FileIdentity> IdentitiesUpward(const String& inner, IdentityCache* cache) {
  const auto native = fsn::ToNative(inner);
  fsn::NativePath path;
  if (!fin::Resolve(native, path)) path = native;
  std::vector<FileIdentity> out;
  for (;;) {
    std::optional<FileIdentity> known;
    const String key = cache ? fsn::FromNative(path) : String();
    // find runs only with a cache; without one the default iterator is never compared.
    const auto seen = cache ? cache->find(key) : IdentityCache::iterator();
    if (cache && seen != cache->end()) {
      known = seen->second;
    } else {
      FileIdentity id;
      if (fin::Identify(path, id)) known = id;
      if (cache) cache->emplace(key, known);
    }
    if (known) out.push_back(*known);
    fsn::NativePath parent = fsn::Parent(path);
    if (parent.empty() || parent == path) return out;
    path = std::move(parent);
  }
}

bool AnyIs(const std::vector<FileIdentity>& identities, const FileIdentity& outer) {
  return std::any_of(identities.begin(), identities.end(), [&](const FileIdentity& id) { return SameEntry(id, outer); });
}

bool IsSameOrInside(const String& inner, const String& outer) {
  FileIdentity outerId;
  // Outer is identified once, links followed; when it cannot be opened the answer is false before
  // inner is looked at.
  if (!fin::Identify(fsn::ToNative(outer), outerId)) return false;
  return NativeIsSameOrInside(fsn::ToNative(inner), outerId);
}

bool IsSameOrBelowRealPath(const String& inner, const String& outer) {
#ifdef _WIN32
  const auto same = [](wchar_t a, wchar_t b) {
    const auto fold = [](wchar_t c) -> wchar_t {
      if (c == L'/') return L'\\';
      return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
    };
    return fold(a) == fold(b);
  };
  const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
#else
  const auto same = [](wchar_t a, wchar_t b) { return a == b; };
  const auto separator = [](wchar_t c) { return c == L'/'; };
#endif
  // "C:\" trims to "C:" so that "C:\x" matches through its separator at index 2; "/" trims to
  // nothing and is handled as the POSIX root.
  std::size_t n = outer.size();
  while (n > 0 && separator(outer[n - 1])) --n;  // "C:\" and "/" end in their separator
  if (n == 0 && !outer.empty()) return !inner.empty() && separator(inner[0]);  // the POSIX root
  // An empty outer never matches, and neither does an inner shorter than outer's trimmed text.
  if (n == 0 || inner.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (!same(inner[i], outer[i])) return false;
  // A whole component must match: outer "C:\ab" against inner "C:\abc" fails because index 5 holds
  // 'c', not a separator.
  return inner.size() == n || separator(inner[n]);
}

std::optional<WayOut> FindWayOut(const String& folder, const String& root, const std::optional<String>& realRoot) {
  const auto inside = [&](const std::optional<String>& real) {
    return realRoot && real && IsSameOrBelowRealPath(*real, *realRoot);
  };
  // The nearest folder that exists, from folder up to root.
  String existing = folder;
  std::optional<String> real = RealPath(existing);
  // Cuts never reach into root: with root "C:\r" and "C:\r\a\b" missing but "C:\r\a" present, one
  // cut at index 6 leaves "C:\r\a".
  while (!real && existing.size() > root.size()) {
    const auto cut = existing.find_last_of(L"\\/");
    if (cut == String::npos || cut + 1 < root.size()) break;
    existing = existing.substr(0, cut);
    real = RealPath(existing);
  }
  // Without realRoot, inside is always false, so the walk below returns the first entry under
  // root.
  if (inside(real)) return std::nullopt;
  // Down from root, the first entry that leads out.
  std::size_t pos = root.size();
  // pos starts at root's length, so the separator right after root yields an empty piece that is
  // skipped; for "C:\r\link\x" the first prefix resolved is "C:\r\link".
  while (pos < existing.size()) {
    std::size_t end = existing.find_first_of(L"\\/", pos);
    if (end == String::npos) end = existing.size();
    if (end > pos) {
      const String entry = existing.substr(0, end);
      const std::optional<String> entryReal = RealPath(entry);
      if (!inside(entryReal)) return WayOut{entry, entryReal.value_or(String())};
    }
    pos = end + 1;
  }
  // Reached when no prefix below root leads out but the folder itself does not resolve inside, for
  // instance when it equals root; the folder is reported with its real location if it has one.
  return WayOut{existing, real.value_or(String())};
}

OpenCheck CheckWritable(const String& file) { return fin::TryOpen(fsn::ToNative(file), fin::Access::Write); }

OpenCheck CheckReadable(const String& file) { return fin::TryOpen(fsn::ToNative(file), fin::Access::Read); }

std::optional<std::uint64_t> FreeBytes(const String& path, OpenCheck& failure) {
  std::uint64_t bytes = 0;
  if (!fin::FreeSpace(fsn::ToNative(path), bytes, failure)) return std::nullopt;
  return bytes;
}

std::vector<TreeFinding> InspectTree(const String& root, const String& boundary) {
  std::vector<TreeFinding> findings;
  FileIdentity boundaryId;
  const auto nativeRoot = fsn::ToNative(root);
  if (!fin::Identify(fsn::ToNative(boundary), boundaryId)) {
    // Nothing can be inside a boundary that cannot be opened.
    findings.push_back(TreeFinding{TreeFinding::Kind::UnreadableFolder, boundary,
                                   fin::TryOpen(fsn::ToNative(boundary), fin::Access::ListFolder).reason});
    return findings;
  }
  // The walker lives only for this call and fills findings through its reference.
  TreeWalk(boundaryId, findings).EnterFolder(nativeRoot);
  // Paths are rewritten only after the walk, since the walker works on native text.
  for (auto& f : findings) f.path = InCallersForm(root, nativeRoot, f.path);
  return findings;
}

}  // namespace FileInspection
