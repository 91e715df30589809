// What the localization engine needs of whoever runs it: a progress position
// in 0..100 and "process pending window messages once". The window implements
// it over its status-bar progress bar; tests record what it receives.
#pragma once

class IEngineHost {
 public:
  virtual ~IEngineHost() = default;

  // Moves the progress to a position in 0..100.
  virtual void SetProgressPosition(int position) = 0;
  // Handles the pending window messages once (repaint, input) and returns.
  virtual void ProcessMessages() = 0;
};
