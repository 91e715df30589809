// Opening a link as the signed-in user, not as the elevated window: the
// desktop's shell window (Explorer, running unelevated) is asked to open it
// through its IShellDispatch2::ShellExecute. A per-user URL handler
// (HKCU\Software\Classes, writable without rights) then runs with the user's
// own rights, never with the administrator's.
#pragma once

#include "Strings.h"

// Hands the link to the desktop's shell window with the verb "open". False
// when there is no such window (no Explorer shell, e.g. under Wine) or it
// cannot be reached; then nothing was started.
bool OpenInDesktopShell(const String& link);
