// The test seam of the file-system and registry facilities: fail the Nth call
// of a kind of change with a realistic system error, or end the operation at
// that call as if the process had been killed. The facilities ask Hit() at the
// start of every call that changes something; in normal runs nothing is armed
// and Hit() only counts.
//
// The counters are process-wide and not synchronised: the facilities run on
// the user-interface thread only.
#pragma once

#include <initializer_list>
#include <vector>

#include "Strings.h"

enum class FaultKind {
  Copy,            // a file copy (single file or inside a tree)
  Move,            // a rename or move of a file or folder
  Delete,          // deleting a file
  CreateFolder,    // creating a folder
  RemoveFolder,    // removing an empty folder
  Write,           // writing or flushing a file of the tool's own (journal, list)
  RegistryWrite,   // writing a registry value
  RegistryDelete,  // deleting a registry value or key
  Any,             // every call of the kinds above, counted together
};

// The system error codes a fault reports, in the platform's own numbering
// (Win32 error codes on Windows, errno values on POSIX).
namespace SystemError {
extern const int DiskFull;
extern const int AccessDenied;
extern const int SharingViolation;
}  // namespace SystemError

namespace FaultInjection {

// Raised instead of a failure when the armed call is to end the operation as
// a killed process would: nothing after it runs, no rollback included. Only
// tests arm it. It is deliberately not a std::exception: an operation takes
// back only errors and lets anything else through untouched, and no error
// report takes it.
struct SimulatedKill {};

// Arms a fault: the nth call (1 = the next one) of kind, counted from now,
// fails with error. With kind Any, calls of every kind count and the fault
// takes the error that fits the call (see Hit). Faults armed earlier stay
// armed; each fires once.
void FailNth(FaultKind kind, int n, int error = 0);
// Arms a simulated kill at the nth call of kind, counted from now.
void KillAtNth(FaultKind kind, int n);
// Disarms and sets every counter to zero.
void Reset();
// Calls of kind seen since the last Reset.
int Count(FaultKind kind);

// Called by the facilities first in every changing call of kind. Returns 0 to
// go on, or the system error code the call must fail with (for an armed Any
// fault without an explicit error: disk full for copies, folder creation and
// writes, a sharing violation for moves, access denied otherwise). Raises
// SimulatedKill at an armed kill.
int Hit(FaultKind kind);

// Called by a facility whose call Hit failed, with the paths (or registry
// names) the call was about; returns code. Tests read them back to see that
// the error they get names the file that failed.
int Failed(int code, std::initializer_list<String> names);
// The names given with the last failed call since the last Reset.
const std::vector<String>& LastFailedNames();

}  // namespace FaultInjection
