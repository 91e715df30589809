// The full file name of the running executable.
#pragma once

#include <optional>

#include "Strings.h"

// Windows: GetModuleFileNameW into a 256-unit buffer, the text up to its first
// null (a longer path comes back cut as the system wrote it). Linux: the
// target of /proc/self/exe. Empty when the system reports nothing.
std::optional<String> QueryModuleFileName();
