# Fails unless the executable's DllCharacteristics carry the hardening flags
# (address-space layout randomisation, data execution prevention, terminal
# server awareness, no SEH), and unless its code registers no SEH frame, which
# is what the NO_SEH flag promises: no instruction writes the thread's
# exception-registration head at %fs:0 (i686 mingw-w64 unwinds C++ exceptions
# with DWARF-2 tables, not with SEH frames).
#   cmake -DOBJDUMP=<objdump> -DEXE=<file> -P CheckImageFlags.cmake
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND "${OBJDUMP}" -p "${EXE}" OUTPUT_VARIABLE headers RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${EXE}")
endif()
if(NOT headers MATCHES "DllCharacteristics[ \t]+([0-9a-fA-F]+)")
  message(FATAL_ERROR "no DllCharacteristics in ${EXE}")
endif()
math(EXPR flags "0x${CMAKE_MATCH_1}" OUTPUT_FORMAT DECIMAL)
message(STATUS "DllCharacteristics 0x${CMAKE_MATCH_1}")
set(missing)
foreach(flag "DYNAMIC_BASE=64" "NX_COMPAT=256" "NO_SEH=1024" "TERMINAL_SERVER_AWARE=32768")
  string(REPLACE "=" ";" flag "${flag}")
  list(GET flag 0 name)
  list(GET flag 1 bit)
  math(EXPR set "${flags} & ${bit}")
  if(set EQUAL 0)
    list(APPEND missing "${name}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "${EXE} lacks ${missing}")
endif()

execute_process(COMMAND "${OBJDUMP}" -d "${EXE}" OUTPUT_VARIABLE code RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump -d failed on ${EXE}")
endif()
string(REGEX MATCHALL "[^\n]*,%fs:0x0[^\n]*" registrations "${code}")
if(registrations)
  list(JOIN registrations "\n" shown)
  message(FATAL_ERROR "${EXE} is marked NO_SEH but its code writes %fs:0 (registers an SEH frame):\n${shown}")
endif()
message(STATUS "no instruction writes %fs:0")
