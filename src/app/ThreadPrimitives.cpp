// The shipped programs' definitions of the few POSIX thread functions that
// the C++ run time calls: the DWARF-2 unwinder (pthread_once, a mutex over its
// frame tables), the exception allocator's emergency pool (a mutex) and the
// emulated thread-local storage of the exception globals (pthread_once, a
// mutex, one key). With the posix thread model those calls bring in the
// winpthread library, about 32 KB of code and unwind tables (threads,
// condition variables, read-write locks, scheduling), although the programs
// start no thread. Here they are the system's own primitives: an SRW lock
// held in the mutex's slot, one-time initialisation, and a TLS index.
//
// Like the throw helpers, this object is given to the linker directly, before
// the run-time libraries (lumivar_shipped_exe, cmake/ShippedExe.cmake): the
// linker then takes no winpthread member for these names. Should a run-time
// part come to need another winpthread function, the linker would take that
// member and mix the two; lumivar_imports and lumivarcli_imports fail then, for
// winpthread's members import functions (semaphores, events, thread contexts)
// that nothing else in the programs does.
#include <windows.h>

#include <cerrno>
#include <cstdint>

namespace {

// winpthread's types: pthread_once_t is a long, pthread_mutex_t a pointer-sized
// integer (-1 for PTHREAD_MUTEX_INITIALIZER), pthread_key_t an unsigned.
using OnceFlag = long;
using MutexSlot = std::intptr_t;
using Key = unsigned;

static_assert(sizeof(OnceFlag) == sizeof(INIT_ONCE), "PTHREAD_ONCE_INIT (0) is INIT_ONCE_STATIC_INIT");
static_assert(sizeof(MutexSlot) == sizeof(SRWLOCK), "an SRW lock fits the mutex's slot");

constexpr MutexSlot kStaticInitializer = -1;

BOOL CALLBACK RunOnce(PINIT_ONCE, PVOID routine, PVOID*) {
  reinterpret_cast<void (*)()>(routine)();
  return TRUE;
}

PSRWLOCK LockOf(MutexSlot* mutex) {
  // A statically initialised mutex becomes an unlocked SRW lock (0) on its
  // first use; whichever thread gets there first makes the change.
  InterlockedCompareExchange(reinterpret_cast<volatile LONG*>(mutex), 0, static_cast<LONG>(kStaticInitializer));
  return reinterpret_cast<PSRWLOCK>(mutex);
}

}  // namespace

extern "C" {

int pthread_once(OnceFlag* once, void (*routine)()) {
  return InitOnceExecuteOnce(reinterpret_cast<PINIT_ONCE>(once), RunOnce, reinterpret_cast<PVOID>(routine), nullptr)
             ? 0
             : EINVAL;
}

int pthread_mutex_init(MutexSlot* mutex, const void* /*attributes*/) {
  InitializeSRWLock(reinterpret_cast<PSRWLOCK>(mutex));
  return 0;
}

int pthread_mutex_destroy(MutexSlot* /*mutex*/) { return 0; }

int pthread_mutex_lock(MutexSlot* mutex) {
  AcquireSRWLockExclusive(LockOf(mutex));
  return 0;
}

int pthread_mutex_unlock(MutexSlot* mutex) {
  ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(mutex));
  return 0;
}

// The key's destructor is not kept: it would free a thread's emulated TLS
// block when that thread ends, and the programs end no thread of their own.
int pthread_key_create(Key* key, void (*/*destructor*/)(void*)) {
  const DWORD index = TlsAlloc();
  if (index == TLS_OUT_OF_INDEXES) return EAGAIN;
  *key = index;
  return 0;
}

void* pthread_getspecific(Key key) { return TlsGetValue(key); }

int pthread_setspecific(Key key, const void* value) { return TlsSetValue(key, const_cast<void*>(value)) ? 0 : EINVAL; }

}  // extern "C"
