// Finds the modal message windows of a process (the toolkit's message dialog,
// class "TMessageForm", and the system message box, class "#32770"), records
// their text and presses a button, until the process ends.
#pragma once

#include <windows.h>

#include <vector>

#include "Strings.h"

struct AnsweredWindow {
  String className;
  String caption;
  String text;
};

// Answers every message window of processId with OK (the system box: with the
// button id answer) while waiting at most timeoutMs for process to end. Returns
// the windows in the order seen; exitCode receives the process's exit code, or
// stays unset (STILL_ACTIVE) when it did not end in time.
std::vector<AnsweredWindow> AnswerUntilExit(HANDLE process, DWORD processId, int answer, int timeoutMs,
                                            DWORD& exitCode);

// Answers the message windows of processId that are not in answered yet (and
// adds them there), as AnswerUntilExit does on each pass; returns them.
std::vector<AnsweredWindow> AnswerMessageWindows(DWORD processId, int answer, std::vector<HWND>& answered);
// The visible top-level windows of the process.
std::vector<HWND> TopLevelWindowsOf(DWORD processId);
// A window's text.
String WindowTextOf(HWND w);
