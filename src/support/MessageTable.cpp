/*
 * Formats a numbered message by loading its text, then filling its placeholders.
 */
#include "MessageTable.h"

String FormatMessageText(int id, std::initializer_list<std::wstring_view> args) {
  return FormatText(LoadMessageText(id), args);
}
