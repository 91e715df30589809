#include "Assert.h"

#include <atomic>

#include "Compat.h"

namespace {

// Constant-initialised, so a hook installed by any module's start-up code is
// never overwritten by this variable's own initialisation.
std::atomic<AssertionHook> installedHook{nullptr};

}  // namespace

AssertionHook SetAssertionHook(AssertionHook hook) { return installedHook.exchange(hook); }

AssertionHook GetAssertionHook() { return installedHook.load(); }

LUMIVAR_NOINLINE void AssertionFailed(std::wstring_view message, const char* fileName, int lineNumber) {
  const void* errorAddress = LUMIVAR_RETURN_ADDRESS();
  const String text(message);
  const String file = Utf8ToWide(fileName ? fileName : "");
  if (AssertionHook hook = installedHook.load()) hook(text, file, static_cast<std::int32_t>(lineNumber), errorAddress);
  throw EAssertionFailed(text + L" (" + file + L", line " + DecimalText(lineNumber) + L")");
}
