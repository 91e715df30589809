/*
 * Keeps the process-wide fault state behind a function-local static: a call counter per kind, the
 * list of armed faults and the names given with the last failed call. Arming appends to the list,
 * Hit counts each call and walks the list so that every matching fault counts down and at most one
 * whose countdown has reached zero fires, and Reset replaces the whole state at once.
 */
#include "FaultInjection.h"

#include <array>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

#ifdef _WIN32
const int SystemError::DiskFull = ERROR_DISK_FULL;
const int SystemError::AccessDenied = ERROR_ACCESS_DENIED;
const int SystemError::SharingViolation = ERROR_SHARING_VIOLATION;
#else
const int SystemError::DiskFull = ENOSPC;
const int SystemError::AccessDenied = EACCES;
const int SystemError::SharingViolation = EBUSY;
#endif

namespace FaultInjection {

namespace {

// One counter per kind with Any included, which works because Any is the last enumerator.
constexpr std::size_t kKinds = static_cast<std::size_t>(FaultKind::Any) + 1;

struct Armed {
  bool active = false;
  bool kill = false;
  FaultKind kind = FaultKind::Any;
  int remaining = 0;  // calls of kind still to pass before the armed one
  int error = 0;
};

struct State {
  std::array<int, kKinds> counts{};
  std::vector<Armed> armed;
  std::vector<String> lastFailed;
};

State& TheState() {
  static State state;
  return state;
}

int ErrorFor(FaultKind kind) {
  switch (kind) {
    case FaultKind::Copy:
    case FaultKind::CreateFolder:
    case FaultKind::Write:
      return SystemError::DiskFull;
    case FaultKind::Move:
      return SystemError::SharingViolation;
    default:
      return SystemError::AccessDenied;
  }
}

// n counts from 1, so remaining is n - 1: with n = 3 two matching calls pass and the third fires,
// while n of 0 or less arms nothing.
void Arm(FaultKind kind, int n, int error, bool kill) {
  if (n > 0) TheState().armed.push_back(Armed{true, kill, kind, n - 1, error});
}

}  // namespace

void FailNth(FaultKind kind, int n, int error) { Arm(kind, n, error, false); }

void KillAtNth(FaultKind kind, int n) { Arm(kind, n, 0, true); }

void Reset() { TheState() = State(); }

int Count(FaultKind kind) { return TheState().counts[static_cast<std::size_t>(kind)]; }

int Hit(FaultKind kind) {
  State& s = TheState();
  ++s.counts[static_cast<std::size_t>(kind)];
  ++s.counts[static_cast<std::size_t>(FaultKind::Any)];
  Armed* firing = nullptr;
  // A matching fault that does not fire still counts this call down, even when another fault fires
  // on it; a second fault already at zero stays armed and fires on a later call.
  for (Armed& a : s.armed) {
    if (!a.active || (a.kind != kind && a.kind != FaultKind::Any)) continue;
    if (a.remaining > 0) {
      --a.remaining;
    } else if (firing == nullptr) {
      firing = &a;
    }
  }
  if (firing == nullptr) return 0;
  // Disarmed before any throw, so a caught kill or a reported failure never fires again; spent
  // entries stay in the list until Reset.
  firing->active = false;
  if (firing->kill) throw SimulatedKill{};
  return firing->error != 0 ? firing->error : ErrorFor(kind);
}

int Failed(int code, std::initializer_list<String> names) {
  // Replaces the names of any earlier failure rather than adding to them.
  TheState().lastFailed.assign(names.begin(), names.end());
  return code;
}

const std::vector<String>& LastFailedNames() { return TheState().lastFailed; }

}  // namespace FaultInjection
