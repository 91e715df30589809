// The process-wide assertion mechanism. LUMIVAR_ASSERT(condition, message)
// checks the condition in every build; when it fails, the installed hook is
// called with the message, the source file, the line and the code address just
// after the failed assertion call in the asserting routine.
//
// A hook is expected not to return (it raises). Without a hook, or when a hook
// does return, the failure raises EAssertionFailed, so the statement after a
// failed assertion never runs.
#pragma once

#include <cstdint>

#include "Exceptions.h"
#include "Strings.h"

using AssertionHook = void (*)(const String& message, const String& fileName, std::int32_t lineNumber,
                               const void* errorAddress);

// Installs hook (nullptr removes it) for every thread; returns the previous one.
AssertionHook SetAssertionHook(AssertionHook hook);
AssertionHook GetAssertionHook();

// Raised for a failed assertion when no hook handles it:
// "<message> (<file>, line <n>)".
class EAssertionFailed : public Exception {
 public:
  using Exception::Exception;
};

// Called by LUMIVAR_ASSERT on failure; it always raises. It is never inlined,
// so the return address it reads lies in the asserting routine, and it is not
// declared [[noreturn]], so the compiler keeps code after the call and that
// address stays inside the asserting routine rather than at whatever follows it.
void AssertionFailed(std::wstring_view message, const char* fileName, int lineNumber);

#define LUMIVAR_ASSERT(condition, message)                               \
  do {                                                                   \
    if (!(condition)) ::AssertionFailed((message), __FILE__, __LINE__);  \
  } while (0)
