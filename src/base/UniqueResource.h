// The one ownership vocabulary for system resources: a move-only owner over a
// close function (a general scope exit is in ScopeExit.h). Header-only and
// free of system headers; the handle kinds themselves are described next to the code that
// knows them (src/platform/UniqueHandle.h for kernel, registry, file-search
// and POSIX handles, src/ui/GdiScopes.h for GDI objects and painting).
//
// A kind is described by a traits class:
//
//   struct Traits {
//     using Handle = ...;                     // the raw handle type
//     static Handle Empty() noexcept;         // the value that owns nothing
//     static bool Close(Handle h) noexcept;   // releases h; false on failure
//   };
//
// Empty() is the policy for "no handle": APIs disagree whether that is null
// (OpenProcess, RegOpenKeyExW, GDI) or a special invalid value (CreateFileW,
// FindFirstFileExW: INVALID_HANDLE_VALUE; open(): -1), and the owner closes
// exactly the values that differ from it.
#pragma once

#include <utility>

template <class Traits>
class UniqueResource {
 public:
  using Handle = typename Traits::Handle;

  UniqueResource() noexcept : handle_(Traits::Empty()) {}
  explicit UniqueResource(Handle handle) noexcept : handle_(handle) {}
  ~UniqueResource() { Close(); }
  UniqueResource(UniqueResource&& other) noexcept : handle_(other.Release()) {}
  UniqueResource& operator=(UniqueResource&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueResource(const UniqueResource&) = delete;
  UniqueResource& operator=(const UniqueResource&) = delete;

  bool Valid() const noexcept { return handle_ != Traits::Empty(); }
  explicit operator bool() const noexcept { return Valid(); }
  Handle Get() const noexcept { return handle_; }

  // Closes the handle now; false when the close function reported a failure
  // (the handle is given up either way). Nothing held counts as success.
  bool Close() noexcept {
    if (!Valid()) return true;
    return Traits::Close(std::exchange(handle_, Traits::Empty()));
  }
  // Closes what is held and takes handle instead.
  void Reset(Handle handle = Traits::Empty()) noexcept {
    Close();
    handle_ = handle;
  }
  // Hands the handle to the caller, who closes it from now on.
  [[nodiscard]] Handle Release() noexcept { return std::exchange(handle_, Traits::Empty()); }
  // Closes what is held and gives the address of the empty slot, for APIs
  // that return a new handle through a pointer (RegOpenKeyExW and the like).
  Handle* Put() noexcept {
    Close();
    return &handle_;
  }

 private:
  Handle handle_;
};
