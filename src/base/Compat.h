// Compiler-specific spellings, kept in one place so the rest of the code stays
// portable between GCC/Clang (mingw-w64, Linux) and MSVC.
#pragma once

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#pragma intrinsic(_ReturnAddress)
// The address at which the current function returns to its caller.
#define LUMIVAR_RETURN_ADDRESS() _ReturnAddress()
#define LUMIVAR_NOINLINE __declspec(noinline)
#else
#define LUMIVAR_RETURN_ADDRESS() __builtin_return_address(0)
#define LUMIVAR_NOINLINE __attribute__((noinline))
#endif
