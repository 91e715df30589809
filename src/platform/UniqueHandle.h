// Owners of the operating system's handles, all on the one template of
// UniqueResource.h. Each kind says which value means "no handle":
// CreateFileW, CreateToolhelp32Snapshot and FindFirstFileExW return
// INVALID_HANDLE_VALUE, OpenProcess and CreateProcessW return null, the
// registry hands out null, open() returns -1 and opendir() null. An owner
// closes exactly the values that differ from its kind's empty value.
#pragma once

#include "UniqueResource.h"

#ifdef _WIN32

#include <windows.h>

enum class HandleNullValue { Null, InvalidHandleValue };

// A kernel object handle (process, thread, file, snapshot), closed with CloseHandle.
template <HandleNullValue EmptyValue>
struct KernelHandleTraits {
  using Handle = HANDLE;
  static Handle Empty() noexcept { return EmptyValue == HandleNullValue::Null ? nullptr : INVALID_HANDLE_VALUE; }
  static bool Close(Handle h) noexcept { return ::CloseHandle(h) != FALSE; }
};

// OpenProcess, CreateProcessW, CreateThread...: null means none.
using NullableHandle = UniqueResource<KernelHandleTraits<HandleNullValue::Null>>;
// CreateFileW, CreateToolhelp32Snapshot: INVALID_HANDLE_VALUE means none.
using FileHandle = UniqueResource<KernelHandleTraits<HandleNullValue::InvalidHandleValue>>;

// A file search of FindFirstFileW/FindFirstFileExW, ended with FindClose.
struct FindHandleTraits {
  using Handle = HANDLE;
  static Handle Empty() noexcept { return INVALID_HANDLE_VALUE; }
  static bool Close(Handle h) noexcept { return ::FindClose(h) != FALSE; }
};
using FindHandle = UniqueResource<FindHandleTraits>;

// An opened registry key, closed with RegCloseKey. Predefined hive handles
// (HKEY_CURRENT_USER ...) are never put into one.
struct RegKeyTraits {
  using Handle = HKEY;
  static Handle Empty() noexcept { return nullptr; }
  static bool Close(Handle h) noexcept { return ::RegCloseKey(h) == ERROR_SUCCESS; }
};
using RegKey = UniqueResource<RegKeyTraits>;

// A security identifier of AllocateAndInitializeSid, released with FreeSid.
struct SidTraits {
  using Handle = PSID;
  static Handle Empty() noexcept { return nullptr; }
  static bool Close(Handle sid) noexcept { return ::FreeSid(sid) == nullptr; }
};
using UniqueSid = UniqueResource<SidTraits>;

// Memory the system allocated for the caller with LocalAlloc
// (FormatMessageW with FORMAT_MESSAGE_ALLOCATE_BUFFER), freed with LocalFree.
template <class T>
struct LocalMemoryTraits {
  using Handle = T*;
  static Handle Empty() noexcept { return nullptr; }
  static bool Close(Handle h) noexcept { return ::LocalFree(h) == nullptr; }
};
template <class T>
using LocalMemory = UniqueResource<LocalMemoryTraits<T>>;

#else  // POSIX

#include <dirent.h>
#include <unistd.h>

// A file descriptor of open(), closed with close(); -1 means none.
struct FileDescriptorTraits {
  using Handle = int;
  static Handle Empty() noexcept { return -1; }
  static bool Close(Handle fd) noexcept { return ::close(fd) == 0; }
};
using UniqueFd = UniqueResource<FileDescriptorTraits>;

// A folder listing of opendir(), closed with closedir().
struct DirectoryStreamTraits {
  using Handle = DIR*;
  static Handle Empty() noexcept { return nullptr; }
  static bool Close(Handle dir) noexcept { return ::closedir(dir) == 0; }
};
using UniqueDir = UniqueResource<DirectoryStreamTraits>;

#endif  // _WIN32
