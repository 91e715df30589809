#include "MessageTable.h"

namespace {

struct MessageText {
  int id;
  const wchar_t* text;
};

// Generated from resources/MessageTable.txt at build time.
constexpr MessageText kMessageTexts[] = {
#include "MessageTableTexts.inc"
};

}  // namespace

String LoadMessageText(int id) {
  for (const MessageText& m : kMessageTexts) {
    if (m.id == id) return m.text;
  }
  return String();
}
