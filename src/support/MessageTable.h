// The message table: the numbered texts 0 to 12 that the program shows or uses
// as settings (edition tag, release, tool name, credit line, IDE build, IDE
// registry key and the message templates). Their one source is
// resources/MessageTable.txt.
//
// On Windows a text is fetched by number from the string-table resource of the
// running executable each time it is asked for; nothing is cached. The
// portable build has no executable resources and reads a compiled copy of the
// same table.
#pragma once

#include <initializer_list>
#include <string_view>

#include "Strings.h"

// Highest text number of the table.
constexpr int kLastMessageText = 12;

// The text with that number; "" for a number the table does not hold.
String LoadMessageText(int id);

// The text with that number, each "%s" filled with the next argument.
String FormatMessageText(int id, std::initializer_list<std::wstring_view> args);
