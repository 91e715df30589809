// Where the tool's own records may lead. The journal and the installed list
// lie in a folder that other programs may have written, so what they say is
// input, not instruction: every path in them is relative to the IDE root and
// plain (no drive, no UNC or rooted form, no colon, no "." or ".." or empty
// component, no name Windows reserves), it lies in one of the places an
// operation changes, and registry records name only the IDE's own key and the
// locales key. A record that breaks a rule makes its whole file untrusted.
#pragma once

#include "Strings.h"

namespace Confinement {

// A relative path as the records hold it: components joined by single
// backslashes, none empty, "." or "..", none reserved (FileSystem::
// IsReservedName), no character paths may not hold, no colon, no slash.
bool IsPlainRelativePath(const String& path);

// The places below the IDE root that an operation changes, as relative
// paths; each is a folder with everything below it unless said otherwise.
enum class Place {
  Anywhere,        // any plain relative path
  ResourceFile,    // a ".chs" file directly in "bin"
  Bin,             // "bin"
  Marker,          // "bin\EN_bak"
  ChineseFolders,  // "ObjRepos\chs" and the three welcome-page folders
  StyleSheets,     // "Welcomepage\css"
  Kept,            // where replaced files wait for the restore: the marker,
                   // "Welcomepage\css\EN_bak" and "Lumivar.state\kept"
  State,           // "Lumivar.state", the tool's own folder
  InstalledList,   // "Lumivar.state\installed.txt" alone
  EditsKept,       // "Lumivar.kept", where the restore keeps changed installed files
};
// True when the plain relative path lies in the place (letters compared
// without case, as Windows names are).
bool IsIn(const String& relative, Place place);
bool IsInAny(const String& relative, std::initializer_list<Place> places);
// True for one of the layout's own folders ("bin", its marker, the Chinese
// folders, "Welcomepage\css" and its backup, "Lumivar.state" and its "kept"
// folder): a record of a single file never names one of them.
bool IsLayoutFolder(const String& relative);

// The journal's folder for files set aside: "Lumivar.state\aside", with a
// number after "aside" when an older one was still there.
bool IsAsideFolder(const String& relative);
// True when relative lies below the aside folder (not the folder itself).
bool IsBelow(const String& relative, const String& folder);

// The registry keys an operation snapshots and may put back: the IDE's key
// and its two layout keys whole (reset-layout), the locales key's values
// (set-locale). Key paths as the snapshots hold them ("\Software\...").
bool IsLayoutKey(const String& keyPath);
bool IsLocalesKey(const String& keyPath);

}  // namespace Confinement
