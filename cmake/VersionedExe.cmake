# lumivar_versioned_exe: builds a tiny, real 32-bit Windows program with a
# chosen version resource, using the mingw-w64 compiler and windres directly,
# so that both the host build (whose compiler is the native one) and the
# win32 build can make it. The program exits at once; given a number N as its
# first argument it sleeps N seconds first, so it can stand in for a running
# program (a stand-in bds.exe for the demo, fixtures for the version tests).
#
#   lumivar_versioned_exe(TARGET <target> OUTPUT <path.exe>
#                         [FILE_VERSION a.b.c.d] [PRODUCT_VERSION a.b.c.d]
#                         [DESCRIPTION <text>])
#
# Without FILE_VERSION the program carries no version resource at all.
# PRODUCT_VERSION defaults to FILE_VERSION. <target> is a custom target (built
# by default) that other targets can depend on.
include_guard(GLOBAL)

find_program(LUMIVAR_MINGW_GCC NAMES i686-w64-mingw32-gcc-posix i686-w64-mingw32-gcc REQUIRED)
find_program(LUMIVAR_MINGW_WINDRES NAMES i686-w64-mingw32-windres REQUIRED)
# Cached so that it stays visible in every folder, also after the include guard skips this file.
set(LUMIVAR_VERSIONED_EXE_STUB "${CMAKE_CURRENT_LIST_DIR}/VersionedExeStub.c" CACHE INTERNAL "")

function(lumivar_versioned_exe)
  cmake_parse_arguments(V "" "TARGET;OUTPUT;FILE_VERSION;PRODUCT_VERSION;DESCRIPTION" "" ${ARGN})
  if(NOT V_TARGET OR NOT V_OUTPUT)
    message(FATAL_ERROR "lumivar_versioned_exe: TARGET and OUTPUT are required")
  endif()
  set(work "${CMAKE_CURRENT_BINARY_DIR}/${V_TARGET}.dir")
  set(objects)
  set(depends "${LUMIVAR_VERSIONED_EXE_STUB}")

  if(V_FILE_VERSION)
    if(NOT V_PRODUCT_VERSION)
      set(V_PRODUCT_VERSION "${V_FILE_VERSION}")
    endif()
    if(NOT V_DESCRIPTION)
      set(V_DESCRIPTION "${V_TARGET}")
    endif()
    foreach(kind FILE PRODUCT)
      if(NOT V_${kind}_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
        message(FATAL_ERROR "lumivar_versioned_exe: ${kind}_VERSION must be a.b.c.d, not '${V_${kind}_VERSION}'")
      endif()
      string(REPLACE "." "," ${kind}_COMMAS "${V_${kind}_VERSION}")
    endforeach()
    set(rc "${work}/version.rc")
    file(WRITE "${rc}.in"
"#include <winver.h>
LANGUAGE 0x09, 0x01
1 VERSIONINFO
FILEVERSION ${FILE_COMMAS}
PRODUCTVERSION ${PRODUCT_COMMAS}
FILEFLAGSMASK 0x3F
FILEFLAGS 0
FILEOS VOS__WINDOWS32
FILETYPE VFT_APP
FILESUBTYPE 0
BEGIN
  BLOCK \"StringFileInfo\"
  BEGIN
    BLOCK \"040904E4\"
    BEGIN
      VALUE \"FileDescription\", \"${V_DESCRIPTION}\"
      VALUE \"FileVersion\", \"${V_FILE_VERSION}\"
      VALUE \"ProductVersion\", \"${V_PRODUCT_VERSION}\"
    END
  END
  BLOCK \"VarFileInfo\"
  BEGIN
    VALUE \"Translation\", 0x409, 1252
  END
END
")
    configure_file("${rc}.in" "${rc}" COPYONLY)
    add_custom_command(
      OUTPUT "${work}/version.o"
      COMMAND "${LUMIVAR_MINGW_WINDRES}" -O coff -i "${rc}" -o "${work}/version.o"
      DEPENDS "${rc}"
      VERBATIM)
    list(APPEND objects "${work}/version.o")
    list(APPEND depends "${work}/version.o")
  endif()

  # GUI subsystem, so no console window opens when it is started; it links
  # only the C run-time and kernel32.
  get_filename_component(outdir "${V_OUTPUT}" DIRECTORY)
  add_custom_command(
    OUTPUT "${V_OUTPUT}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${outdir}"
    COMMAND "${LUMIVAR_MINGW_GCC}" -Os -s -mwindows -o "${V_OUTPUT}" "${LUMIVAR_VERSIONED_EXE_STUB}" ${objects}
    DEPENDS ${depends}
    COMMENT "Building ${V_OUTPUT}"
    VERBATIM)
  add_custom_target(${V_TARGET} ALL DEPENDS "${V_OUTPUT}")
endfunction()
