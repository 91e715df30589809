// The two localization operations: install the Simplified-Chinese language
// pack that lies below ToolDir into the IDE below IdeRootDir, and take it out
// again. Both drive the host's progress bar, process window messages only
// after each resource file, catch no errors and return true when every step
// ran. Both refuse to run, before changing anything, when ToolDir and
// IdeRootDir name the same folder.
#pragma once

#include "EngineHost.h"
#include "Strings.h"

// Raised when the language pack lies in the IDE's own root folder.
extern const wchar_t* const kSameFolderRefusal;

bool SwitchToChinese(IEngineHost& host);
bool RestoreEnglish(IEngineHost& host);
