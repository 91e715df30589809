// The message table: the numbered texts that the program shows or uses as
// settings (edition tag, release, tool name, credit line, IDE build, IDE
// registry key, the message templates and every other user text). Their one
// source is resources/MessageTable.txt; the code names them by TextId, which
// the build generates from it (MessageIds.h).
//
// On Windows a text is fetched by number from the string-table resource of the
// running executable each time it is asked for; nothing is cached. The
// portable build has no executable resources and reads a compiled copy of the
// same table.
#pragma once

#include <initializer_list>
#include <string_view>

#include "MessageIds.h"
#include "Strings.h"

// The text with that number; "" for a number the table does not hold.
String LoadMessageText(int id);
inline String LoadMessageText(TextId id) { return LoadMessageText(static_cast<int>(id)); }

// The text with that number, each "%s" filled with the next argument.
String FormatMessageText(int id, std::initializer_list<std::wstring_view> args);
inline String FormatMessageText(TextId id, std::initializer_list<std::wstring_view> args) {
  return FormatMessageText(static_cast<int>(id), args);
}
