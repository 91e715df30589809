# The message table: generated from resources/MessageTable.txt into a
# string-table resource (Windows) and a compiled table (portable build).
#
# On Windows the resource object is handed to every executable that links
# lumivar_support (through its link interface), so test programs and
# Lumivar.exe carry the table and LoadStringW finds it in their own module.
# A static library member with no referenced symbols would be dropped by the
# linker, hence the object library. The application's own resource script
# must not define a string table of language 2052 for block 1 (ids 0-15):
# the linker would reject the duplicate.
find_program(LUMIVAR_PYTHON3 NAMES python3 REQUIRED)

set(LUMIVAR_MESSAGES_SOURCE "${CMAKE_SOURCE_DIR}/resources/MessageTable.txt")
set(LUMIVAR_MESSAGES_GENERATOR "${CMAKE_SOURCE_DIR}/resources/make_message_table.py")
set(LUMIVAR_MESSAGES_DIR "${CMAKE_BINARY_DIR}/generated/messages")

add_custom_command(
  OUTPUT "${LUMIVAR_MESSAGES_DIR}/MessageTable.rc" "${LUMIVAR_MESSAGES_DIR}/MessageTableTexts.inc"
  COMMAND "${LUMIVAR_PYTHON3}" "${LUMIVAR_MESSAGES_GENERATOR}" "${LUMIVAR_MESSAGES_SOURCE}" "${LUMIVAR_MESSAGES_DIR}"
  DEPENDS "${LUMIVAR_MESSAGES_SOURCE}" "${LUMIVAR_MESSAGES_GENERATOR}"
  COMMENT "Generating the message table"
  VERBATIM)

if(WIN32)
  add_library(lumivar_messages OBJECT "${LUMIVAR_MESSAGES_DIR}/MessageTable.rc")
  target_link_libraries(lumivar_support INTERFACE $<TARGET_OBJECTS:lumivar_messages>)
  add_dependencies(lumivar_support lumivar_messages)
else()
  target_sources(lumivar_support PRIVATE "${LUMIVAR_MESSAGES_DIR}/MessageTableTexts.inc")
  target_include_directories(lumivar_support PRIVATE "${LUMIVAR_MESSAGES_DIR}")
endif()
