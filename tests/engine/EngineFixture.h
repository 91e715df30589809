// Helpers for the engine tests: files and folders in Windows-form paths, links,
// a recording engine host and a small IDE + language pack layout.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "EngineHost.h"
#include "InstallContext.h"
#include "Strings.h"
#include "TempDir.h"

// Writes (replacing) a file with the given text; parents are created.
void WriteTextFile(const String& path, const std::string& text);
// The file's bytes; "<missing>" when it cannot be read.
std::string ReadTextFile(const String& path);
bool PathExists(const String& path);  // any entry, links not followed
void MakeDirs(const String& path);
void SetReadOnly(const String& path, bool readOnly);
bool IsReadOnly(const String& path);
// The relative paths of every file below root ("sub\\name"), sorted; links are
// not entered. Folders appear with a trailing backslash.
std::vector<String> TreeListing(const String& root);
// Makes link point at the folder target: a symbolic link on POSIX; on Windows
// a junction, else a directory symbolic link, else (Wine 8 makes neither) a
// Unix symbolic link, which Wine reports as a reparse point. False when none
// could be made.
bool MakeFolderLink(const String& link, const String& target);
// Makes link point at the file target: a symbolic link (under Wine a Unix one,
// which Wine shows as the file it leads to, not as a reparse point). False
// when none could be made.
bool MakeFileLink(const String& link, const String& target);

// True when the Windows build runs under Wine. Wine 8 shows a Unix symbolic
// link as a reparse point but cannot remove it through the Windows API.
bool RunningUnderWine();
// Removes a link left by a test, so the temp folder can go (under Wine via rm).
void RemoveLinkForCleanup(const String& link);

// What an operation said when it failed: its message, and whether it took
// every change back. An operation that does not fail is a test failure.
struct OperationFailure {
  String message;
  bool undone = false;
};
OperationFailure FailureOf(const std::function<void()>& operation);

// The message of an operation that refuses before its first change. An
// operation that does not refuse is a test failure.
String RefusalOf(const std::function<void()>& operation);

// Records what the engine tells its host, in order: "pos N" and "process".
class RecordingHost : public IEngineHost {
 public:
  void SetProgressPosition(int position) override;
  void ProcessMessages() override;

  std::vector<std::string> events;
  std::vector<std::string> Positions() const;  // the "pos N" events only
};

// An IDE installation and a language pack side by side in a temp folder.
// Context() names them as the tool folder and the IDE root (with a trailing
// backslash).
struct EngineLayout {
  TempDir temp;
  String tool;  // the tool folder
  String ide;   // the IDE root

  EngineLayout();
  InstallContext Context() const { return InstallContext{tool, ide, false}; }
  // The English IDE: bin\bds.exe and bin\other.dll, ObjRepos\en with a
  // nested file, Welcomepage\css with bdshome.css, yapp.css and site.css.
  void MakeIde();
  // The pack, made by MakePackAt at tool.
  void MakePack(const std::vector<String>& binFiles);
};

// A language pack with every part the switch copies at tool (a folder path
// ending in a separator): the given ".chs" files in bin (an empty list makes
// no bin folder), the welcome pages and the style sheets.
void MakePackAt(const String& tool, const std::vector<String>& binFiles);

// Everything an operation may touch, to compare before and after: every
// entry below the IDE root and the tool folder with its bytes and read-only
// state, and the tree of "\Software\Embarcadero" with its values and types.
struct WorldState {
  std::vector<std::string> files;
  std::vector<String> registry;
  bool operator==(const WorldState&) const = default;
};
WorldState CaptureState(const EngineLayout& l);
// Shows a state line by line when a comparison fails.
void PrintTo(const WorldState& state, std::ostream* os);

// Registry helpers over the current user's hive (the real one under Wine).
void ClearIdeRegistry();
void SetLocaleValue(const String& name, const String& data);
String LocaleValue(const String& name);  // "<missing>" when absent
std::vector<String> LocaleValueNames();
bool KeyExists(const String& path);
bool ValueExists(const String& key, const String& name);
// Writes a string value, creating the key (key paths start with a backslash).
void SetValue(const String& key, const String& name, const String& data);
void MakeKey(const String& key);
