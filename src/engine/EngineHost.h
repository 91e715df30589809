// What the localization engine needs of the main window: the status-bar
// progress bar and "process pending window messages once". The window
// implements it; tests record what it receives.
#pragma once

class IEngineHost {
 public:
  virtual ~IEngineHost() = default;

  // Creates the process-wide progress bar when there is none (a bar left
  // behind is reused), sets range 0..100, step 1, position 0 and places it
  // over status panel 0.
  virtual void AttachProgressBar() = 0;
  // True while the process-wide progress bar exists.
  virtual bool HasProgressBar() const = 0;
  // Moves the existing bar to a position in 0..100.
  virtual void SetProgressPosition(int position) = 0;
  // Clears the process-wide reference first, then frees the bar. No-op when none.
  virtual void ReleaseProgressBar() = 0;
  // Handles the pending window messages once (repaint, input) and returns.
  virtual void ProcessMessages() = 0;
};
