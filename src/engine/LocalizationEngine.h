// The two localization operations: install the Simplified-Chinese language
// pack that lies below the tool folder into the IDE below its root folder, and
// take it out again. Both report progress to the host, process window messages
// only after each resource file and catch no errors: a failure is raised out
// of the operation. Both refuse to run, before changing anything, when the
// tool folder and the IDE root name the same folder.
#pragma once

#include "EngineHost.h"
#include "InstallContext.h"
#include "Strings.h"

void SwitchToChinese(const InstallContext& context, IEngineHost& host);
void RestoreEnglish(const InstallContext& context, IEngineHost& host);
