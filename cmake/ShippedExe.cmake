# lumivar_shipped_exe(<target>): makes an executable target a shipped program
# of the release build: no symbols (stripped at link time), sections that
# nothing references dropped by the linker, a terminate handler that does not
# need libstdc++'s demangler (src/app/TerminateHandler.cpp), and throw helpers
# that do not bring in the old std::string (src/app/StandardThrows.cpp). Call
# it on every program that ships (Lumivar.exe, the console companion); test and
# helper programs keep the defaults. Outside the win32 build it does nothing.
#
# Every object of the win32 build is compiled with one section per function
# and per datum (top-level CMakeLists.txt), so --gc-sections can drop unused
# functions of our own libraries as well as of the static run-time libraries.
include_guard(GLOBAL)

set(LUMIVAR_TERMINATE_HANDLER_SOURCE "${CMAKE_CURRENT_LIST_DIR}/../src/app/TerminateHandler.cpp" CACHE INTERNAL "")
set(LUMIVAR_STANDARD_THROWS_SOURCE "${CMAKE_CURRENT_LIST_DIR}/../src/app/StandardThrows.cpp" CACHE INTERNAL "")
set(LUMIVAR_THREAD_PRIMITIVES_SOURCE "${CMAKE_CURRENT_LIST_DIR}/../src/app/ThreadPrimitives.cpp" CACHE INTERNAL "")

function(lumivar_shipped_exe target)
  if(NOT WIN32 OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  # Sources of the program itself, so that the linker meets their definitions
  # of the terminate handler and of the library's throw helpers before the C++
  # run-time library's.
  target_sources(${target} PRIVATE "${LUMIVAR_TERMINATE_HANDLER_SOURCE}" "${LUMIVAR_STANDARD_THROWS_SOURCE}")
  target_link_options(${target} PRIVATE
    "$<$<NOT:$<CONFIG:Debug>>:-s>"
    "-Wl,--gc-sections")
  # No link time in the PE header, so that the same commit gives the same bytes.
  target_link_options(${target} PRIVATE "-Wl,--no-insert-timestamp")
  # Hardened image, beyond the linker's defaults (DYNAMIC_BASE, NX_COMPAT):
  # terminal-server aware, and NO_SEH, for the code registers no SEH frame
  # (i686 mingw-w64 unwinds with DWARF-2 tables); CheckImageFlags.cmake checks
  # both. The stack protector is a compile option of the whole win32 build.
  target_link_options(${target} PRIVATE "-Wl,--tsaware" "-Wl,--no-seh")
  # The C++ run time's few thread functions over the system's primitives, in
  # place of the winpthread library (src/app/ThreadPrimitives.cpp).
  target_sources(${target} PRIVATE "${LUMIVAR_THREAD_PRIMITIVES_SOURCE}")
endfunction()
