// The list of what a switch installed, kept as plain text in the tool's own
// folder of the IDE root while the IDE is Chinese (record format:
// RecordLines.h). The restore removes only what it names and puts back the
// IDE's own files that the switch kept. Paths are relative to the IDE root
// (targets, kept files) or to the side the file came from (sources), and are
// checked as they are read (Confinement.h).
//
//   lumivar-installed  2
//   folder  ObjRepos\chs                                 made by the switch
//   file    bin\a.chs  pack  bin\a.chs  bin\EN_bak\a.chs  <size>  <hash>
//                                      installed; the IDE's own file kept there
//   file    ObjRepos\chs\x.xml  ide  ObjRepos\en\x.xml    <size>  <hash>
//                                      installed, nothing replaced
//   extra   Welcomepage\css\print.css  pack  Welcomepage\css\print.css    <size>  <hash>
//                                      installed, and left by the restore
//
// Size and hash (FileDigest, 16 hex digits) are those of the file as it was
// installed: a file that no longer matches was changed since, and the restore
// keeps it. A list of version 1 has neither; its files are compared with
// their sources instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "InstallContext.h"
#include "Strings.h"

enum class InstalledKind {
  File,    // a file the restore removes (and replaces by the kept one, if any)
  Extra,   // a style sheet the pack adds; the restore leaves it, as it always has
  Folder,  // a folder the switch made; the restore removes it once empty
};

// A file's size and the 64-bit FNV-1a hash of its content.
struct FileDigest {
  std::uint64_t size = 0;
  std::uint64_t hash = 14695981039346656037ull;
  bool operator==(const FileDigest& o) const { return size == o.size && hash == o.hash; }
  bool operator!=(const FileDigest& o) const { return !(*this == o); }
};
// The digest of the file at path; nothing when it cannot be read.
std::optional<FileDigest> DigestOf(const String& path);

struct InstalledEntry {
  InstalledKind kind = InstalledKind::File;
  String path;            // relative to the IDE root
  bool fromPack = true;   // the source lies below the tool folder (else below the IDE root)
  String source;          // relative to its side; empty for a folder
  String kept;            // where the IDE's own file was kept, relative to the IDE root; empty: none
  std::optional<FileDigest> installed;  // the file as installed; none in a list of version 1
};

std::string EncodeInstalledList(const std::vector<InstalledEntry>& entries);

// Damaged: a line changed, cut short or not an entry. Untrusted: intact, but
// an entry leads where a switch never installs or keeps a file (outside the
// IDE root, outside the places of Confinement.h) or reads from outside its
// side. Either way no entries are given.
enum class InstalledListState { Absent, Read, Damaged, Untrusted };
// True when the entry leads only where a switch installs, keeps and reads.
bool IsConfinedEntry(const InstalledEntry& entry);
// Reads the list of the IDE's tool folder into entries.
InstalledListState ReadInstalledList(const InstallContext& context, std::vector<InstalledEntry>& entries);

// True when the installed file of the entry (file or extra) is no longer what
// the switch put there: its digest differs from the recorded one, or, with
// none recorded, from its source's. A file or source that cannot be read
// counts as changed: the restore then keeps it rather than delete it.
bool InstalledFileChanged(const InstallContext& context, const InstalledEntry& entry);

// What an earlier version's switch installed, as entries, for a restore by
// the earlier rules that keeps everything else: the pack's .chs files that
// are in the IDE's bin folder (a file of the same name in the marker is the
// IDE's own), the files of "ObjRepos\chs" that "ObjRepos\en" has, the files
// of the welcome-page folders that the pack has, and those folders.
std::vector<InstalledEntry> EarlierVersionEntries(const InstallContext& context);

// A file that the pack put into a Chinese IDE, for a check against the pack.
struct InstalledFile {
  String path;    // in the IDE
  String source;  // where it came from (below the tool folder or the IDE root)
  bool removedByRestore;
  std::optional<FileDigest> installed;  // as the list recorded it; else compare with source
};
// What the switch installed: from the list, or, for an IDE switched by an
// earlier version of the tool (no list), what that switch copied: the pack's
// .chs files, ObjRepos\en as ObjRepos\chs, the welcome-page folders and the
// pack's style sheets, as far as they are there. Empty for an English IDE.
std::vector<InstalledFile> InstalledFiles(const InstallContext& context);
