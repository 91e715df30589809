# Fails unless every DLL that the executable imports is a Windows system DLL,
# so the program runs without the compiler's run-time DLLs beside it, and
# when it imports one of the DLLs listed in LOADED_ON_DEMAND (';'-separated),
# which the program loads only when a rarely used command needs them, so that
# start-up does not pay for them.
#   cmake -DOBJDUMP=<objdump> -DEXE=<file> [-DLOADED_ON_DEMAND=<dlls>] -P CheckImports.cmake
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND "${OBJDUMP}" -p "${EXE}" OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${EXE}")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${dump}")
if(NOT lines)
  message(FATAL_ERROR "no imported DLLs found in ${EXE}")
endif()
set(system_dlls
  kernel32.dll user32.dll gdi32.dll advapi32.dll shell32.dll comctl32.dll comdlg32.dll
  version.dll msvcrt.dll ole32.dll oleaut32.dll uxtheme.dll imm32.dll msimg32.dll
  shlwapi.dll dwmapi.dll ntdll.dll gdiplus.dll windowscodecs.dll)
set(bad)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^DLL Name: *" "" dll "${line}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" lower)
  message(STATUS "imports ${dll}")
  if(NOT lower IN_LIST system_dlls AND NOT lower MATCHES "^api-ms-win-")
    list(APPEND bad "${dll}")
  endif()
  if(lower IN_LIST LOADED_ON_DEMAND)
    list(APPEND eager "${dll}")
  endif()
endforeach()
if(eager)
  message(FATAL_ERROR "imports DLLs that it should load only on demand: ${eager}")
endif()
if(bad)
  message(FATAL_ERROR "imports DLLs that are not Windows system DLLs: ${bad}")
endif()
