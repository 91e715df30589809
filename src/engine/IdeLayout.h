// The one model of the IDE as the engine knows it: its registry key and the
// settings read there, the locales key, the pieces of its saved window layout,
// the program whose build is checked, the install marker, the folders the
// language pack fills and the style-sheet backup, the tool's own folder, and
// the IDE's processes. Every other place asks here. Every path is the plain
// concatenation of the tool folder or the IDE root and a relative piece.
#pragma once

#include <functional>

#include "InstallContext.h"
#include "Strings.h"

namespace IdeLayout {

// The IDE's key in the current user's hive, relative to the hive and with its
// trailing backslash: "Software\Embarcadero\BDS\15.0\" (a setting of the
// message table, read here alone).
String IdeKey();
// A key below the IDE's key as an absolute path in the hive
// ("\Software\...\15.0\Toolbars"); "" gives the IDE's key itself, with its
// trailing backslash.
String IdeSubKey(const String& piece);
// The IDE's registration: both values under its key.
extern const wchar_t* const kProductVersionValue;  // "ProductVersion"
extern const wchar_t* const kRootDirValue;         // "RootDir"
// The key whose values name the IDE's user-interface language, absolute.
extern const wchar_t* const kLocalesKey;  // "\Software\Embarcadero\Locales"
// One piece of the IDE's saved window layout that both operations reset: a
// key below the IDE's key, deleted whole, or one value of it.
struct LayoutEntry {
  const wchar_t* key;    // below the IDE's key
  const wchar_t* value;  // nullptr: the whole key
};
// "Toolbars", the value "Collapsed Categories" of "ToolForm", and
// "ToolForm\Mapping", in the order they are reset. The keys directly below
// the IDE's key that hold them ("Toolbars", "ToolForm") are what an undo of
// the reset writes back whole.
extern const LayoutEntry kLayoutEntries[3];

// The IDE's program, relative to the IDE root, and the build of it the pack is
// made for (a setting of the message table, read here alone).
extern const wchar_t* const kIdeProgram;  // "bin\bds.exe"
String ExpectedBuild();

// The install marker, relative to the IDE root: a folder whose existence means
// that the Chinese pack is installed.
extern const wchar_t* const kInstallMarker;      // "bin\EN_bak"
extern const wchar_t* const kBinFolder;          // "bin"
extern const wchar_t* const kEnglishRepository;  // "ObjRepos\en"
extern const wchar_t* const kChineseRepository;  // "ObjRepos\chs"
extern const wchar_t* const kStyleSheetFolder;   // "Welcomepage\css"
extern const wchar_t* const kBackupFolderName;   // "EN_bak"
// The three Chinese welcome-page folders, in the order they are handled.
extern const wchar_t* const kWelcomePageFolders[3];
// The style sheets the switch always backs up.
extern const wchar_t* const kBackedUpStyleSheets[2];  // "bdshome.css", "yapp.css"

// The tool's own folder in the IDE root, the one place of its records: the
// journal of an operation under way, the list of what the switch installed,
// the IDE files the switch replaced outside the two backup folders, and the
// files an operation set aside until it ends.
extern const wchar_t* const kStateFolder;        // "Lumivar.state"
extern const wchar_t* const kJournalName;        // "journal.txt"
extern const wchar_t* const kInstalledListName;  // "installed.txt"
extern const wchar_t* const kKeptFolderName;     // "kept"
extern const wchar_t* const kAsideFolderName;    // "aside"
// Installed files that were changed after the switch: the restore moves them
// here, below a folder named after its date and time ("yyyymmdd-hhmmss"),
// with their paths relative to the IDE root. The folder stays after the restore.
extern const wchar_t* const kEditsKeptFolder;    // "Lumivar.kept"
// Appended to a name while a copy is written, before it is renamed into place.
extern const wchar_t* const kTemporarySuffix;    // ".lumivar-new"
// The name a copy of path is written under.
String Temporary(const String& path);

// The IDE's own programs, asked about in this order: a process of either
// means the IDE runs.
extern const wchar_t* const kIdePrograms[2];  // "bds.exe", "delphi32.exe"

}  // namespace IdeLayout

// The command-line compilers, ended together with the IDE.
extern const String CompilerExe32;  // "DCC32.exe"
extern const String CompilerExe64;  // "DCC64.exe"

// This IDE's processes, the one notion of them for the window and the
// companion: a process of the program name whose program file lies inside the
// IDE root (compared by identity, so another spelling, drive letter or link
// does not matter). Another installation's processes of the same names are not
// this IDE's; without a root, no process is.
bool IsIdeProcessRunning(const String& exeName, const String& ideRoot);
// Ends this IDE's processes of the program name, each checked and ended
// through one handle; true when one was ended. The calling process never.
bool EndIdeProcesses(const String& exeName, const String& ideRoot);

// Asks about, or acts on, the processes of one program name of an IDE
// (IsIdeProcessRunning, EndIdeProcesses, or a stand-in of them).
using IdeProcessAction = std::function<bool(const String& exeName, const String& ideRoot)>;

// True when this IDE runs: asks for "bds.exe" and, only when that is false,
// for "delphi32.exe". Without a root it asks nothing and is false.
bool IsIdeRunning(const String& ideRoot, const IdeProcessAction& isRunning = IsIdeProcessRunning);
// Ends this IDE with its compilers, without waiting for them: "DCC32.exe",
// "DCC64.exe" (only on 64-bit Windows), "bds.exe", "delphi32.exe", in this
// order. Without a root it ends nothing.
void KillIdeProcesses(bool win64, const String& ideRoot, const IdeProcessAction& end = EndIdeProcesses);

// The IDE's RootDir value as every path is built from it: a value without its
// trailing delimiter ("...\15.0") names the same folder, so one is added.
// Blank values stay blank.
String IdeRootFromRegistry(const String& rootDir);

// True when the install marker exists as a folder (a plain file of that name
// leaves the IDE English).
bool InstallMarkerExists(const InstallContext& context);

// The IDE's language as all the evidence shows it.
enum class IdeLanguage {
  English,
  // The install marker, the list of what the switch installed, or the
  // style-sheet backup is there (an IDE switched by an earlier version of the
  // tool may have only the marker and the backup, or only the backup).
  Chinese,
  // An operation's journal is there: it did not finish and must be undone first.
  Unfinished,
};
IdeLanguage InstalledLanguage(const InstallContext& context);

// Paths of the tool's own folder and records for an IDE.
String StateFolderPath(const InstallContext& context);
String JournalPath(const InstallContext& context);
String InstalledListPath(const InstallContext& context);
