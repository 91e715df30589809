// A move-only owner of a Windows handle. Kernel APIs disagree about the value
// that means "no handle": CreateFileW and CreateToolhelp32Snapshot return
// INVALID_HANDLE_VALUE, OpenProcess and CreateProcessW return null. Each owner
// is told which of the two its source uses, so neither is ever closed.
#pragma once

#ifdef _WIN32

#include <windows.h>

#include <utility>

enum class HandleNullValue { Null, InvalidHandleValue };

template <HandleNullValue Empty>
class UniqueHandle {
 public:
  static HANDLE EmptyValue() { return Empty == HandleNullValue::Null ? nullptr : INVALID_HANDLE_VALUE; }

  UniqueHandle() noexcept : handle_(EmptyValue()) {}
  explicit UniqueHandle(HANDLE h) noexcept : handle_(h) {}
  ~UniqueHandle() { Reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, EmptyValue())) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, EmptyValue());
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  bool Valid() const noexcept { return handle_ != EmptyValue(); }
  explicit operator bool() const noexcept { return Valid(); }
  HANDLE Get() const noexcept { return handle_; }
  // Closes the handle; false when CloseHandle reported a failure.
  bool Close() noexcept {
    if (!Valid()) return true;
    const BOOL ok = ::CloseHandle(std::exchange(handle_, EmptyValue()));
    return ok != FALSE;
  }
  void Reset() noexcept { Close(); }
  HANDLE Release() noexcept { return std::exchange(handle_, EmptyValue()); }

 private:
  HANDLE handle_;
};

// OpenProcess, CreateProcessW, CreateThread...: null means none.
using NullableHandle = UniqueHandle<HandleNullValue::Null>;
// CreateFileW, CreateToolhelp32Snapshot: INVALID_HANDLE_VALUE means none.
using FileHandle = UniqueHandle<HandleNullValue::InvalidHandleValue>;

#endif  // _WIN32
