// Where the console companion writes: standard output as the user sees it.
// In a console window text goes out as wide characters, so Chinese reads right
// whatever the console's code page; redirected to a file or a pipe it is
// UTF-8. Errors go to standard error the same way.
#pragma once

#include "Strings.h"

class ICompanionOutput {
 public:
  virtual ~ICompanionOutput() = default;
  // Writes text as it stands (callers add "\n" for a line).
  virtual void Out(const String& text) = 0;
  virtual void Err(const String& text) = 0;
};

// The process's own standard output and error.
ICompanionOutput& ProcessOutput();
