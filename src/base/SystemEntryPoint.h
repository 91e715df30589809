// Run-time look-up of a system function, for the few that cannot be imported:
// functions newer than the oldest supported Windows (7), and those the design
// binds at run time on purpose. Everything else is imported normally.
#pragma once

#ifdef _WIN32

#include <windows.h>

// The function name exported by module, as the typed pointer Fn; null when
// the module is null or does not export it.
template <class Fn>
Fn SystemEntryPoint(HMODULE module, const char* name) noexcept {
  if (module == nullptr) return nullptr;
  // GetProcAddress returns a generic function pointer; the cast goes through
  // void* so that the compiler accepts the change of signature.
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

#endif  // _WIN32
