# The message table: generated from resources/MessageTable.txt into a
# string-table resource (Windows) and a compiled table (portable build), and
# the header of named ids (MessageIds.h) on both.
#
# On Windows the resource object is handed to every executable that links
# lumivar_support (through its link interface), so test programs and
# Lumivar.exe carry the table and LoadStringW finds it in their own module.
# A static library member with no referenced symbols would be dropped by the
# linker, hence the object library. The application's own resource script
# must not define a string table of language 2052 for the blocks the table
# uses (ids 0-15, 16-31, ...): the linker would reject the duplicate.
find_program(LUMIVAR_PYTHON3 NAMES python3 REQUIRED)

set(LUMIVAR_MESSAGES_SOURCE "${CMAKE_SOURCE_DIR}/resources/MessageTable.txt")
set(LUMIVAR_MESSAGES_GENERATOR "${CMAKE_SOURCE_DIR}/resources/make_message_table.py")
set(LUMIVAR_MESSAGES_DIR "${CMAKE_BINARY_DIR}/generated/messages")

add_custom_command(
  OUTPUT "${LUMIVAR_MESSAGES_DIR}/MessageTable.rc" "${LUMIVAR_MESSAGES_DIR}/MessageTableTexts.inc"
         "${LUMIVAR_MESSAGES_DIR}/MessageIds.h"
  COMMAND "${LUMIVAR_PYTHON3}" "${LUMIVAR_MESSAGES_GENERATOR}" "${LUMIVAR_MESSAGES_SOURCE}" "${LUMIVAR_MESSAGES_DIR}"
  DEPENDS "${LUMIVAR_MESSAGES_SOURCE}" "${LUMIVAR_MESSAGES_GENERATOR}"
  COMMENT "Generating the message table"
  VERBATIM)

# The named ids (MessageIds.h) are part of the support library's interface.
add_custom_target(lumivar_message_ids DEPENDS "${LUMIVAR_MESSAGES_DIR}/MessageIds.h")
add_dependencies(lumivar_support lumivar_message_ids)
target_include_directories(lumivar_support PUBLIC "${LUMIVAR_MESSAGES_DIR}")

if(WIN32)
  add_library(lumivar_messages OBJECT "${LUMIVAR_MESSAGES_DIR}/MessageTable.rc")
  target_link_libraries(lumivar_support INTERFACE $<TARGET_OBJECTS:lumivar_messages>)
  add_dependencies(lumivar_support lumivar_messages)
else()
  target_sources(lumivar_support PRIVATE "${LUMIVAR_MESSAGES_DIR}/MessageTableTexts.inc")
endif()
