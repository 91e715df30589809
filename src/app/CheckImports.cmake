# Fails unless the executable imports exactly the DLLs listed in ALLOWED
# (','-separated, compared case-insensitively), and each of them is one of the
# system's KnownDLLs. Whatever a program imports is loaded, with the imports of
# those DLLs, before its first statement, and Windows looks for a DLL that is
# not a KnownDLL in the program's own folder first; the programs lie in a
# downloaded folder, so they import KnownDLLs only and bind every other DLL at
# run time from the system folder (src/base/SystemFunctions.h). No compiler
# run-time DLL may be imported either. With ABSENT (','-separated function
# names), it also fails when any of those functions is imported.
#   cmake -DOBJDUMP=<objdump> -DEXE=<file> -DALLOWED=<dlls> [-DABSENT=<functions>] -P CheckImports.cmake
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND "${OBJDUMP}" -p "${EXE}" OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${EXE}")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${dump}")
if(NOT lines)
  message(FATAL_ERROR "no imported DLLs found in ${EXE}")
endif()
# The KnownDLLs of Windows 7, the oldest supported system (the list grew later;
# a DLL that is known only on newer systems would be looked for in the
# program's folder on Windows 7).
set(known_dlls
  advapi32.dll clbcatq.dll comdlg32.dll difxapi.dll gdi32.dll iertutil.dll imagehlp.dll imm32.dll
  kernel32.dll lpk.dll msctf.dll msvcrt.dll normaliz.dll nsi.dll ole32.dll oleaut32.dll psapi.dll
  rpcrt4.dll sechost.dll setupapi.dll shell32.dll shlwapi.dll urlmon.dll user32.dll usp10.dll
  wininet.dll wldap32.dll ws2_32.dll)
string(TOLOWER "${ALLOWED}" allowed)
string(REPLACE "," ";" allowed "${allowed}")
set(imported)
set(unexpected)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^DLL Name: *" "" dll "${line}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" lower)
  message(STATUS "imports ${dll}")
  list(APPEND imported "${lower}")
  if(NOT lower IN_LIST allowed)
    list(APPEND unexpected "${dll}")
  endif()
endforeach()
set(missing)
set(unknown)
foreach(dll IN LISTS allowed)
  if(NOT dll IN_LIST imported)
    list(APPEND missing "${dll}")
  endif()
  if(NOT dll IN_LIST known_dlls)
    list(APPEND unknown "${dll}")
  endif()
endforeach()
if(unknown)
  message(FATAL_ERROR "the allowed list names DLLs that are not KnownDLLs: ${unknown}")
endif()
if(unexpected)
  message(FATAL_ERROR "imports DLLs outside its allowed list (bind them at run time instead): ${unexpected}")
endif()
if(missing)
  message(FATAL_ERROR "no longer imports ${missing}: take it off the allowed list")
endif()
string(REPLACE "," ";" absent "${ABSENT}")
set(present)
foreach(function IN LISTS absent)
  if(dump MATCHES "[ \t]${function}[\r\n]")
    list(APPEND present "${function}")
  endif()
endforeach()
if(present)
  message(FATAL_ERROR "imports ${present}")
endif()
