#include <windows.h>

#include "MessageTable.h"

String LoadMessageText(int id) {
  if (id < 0 || id > 0xFFFF) return String();
  // With a buffer size of 0, LoadStringW hands back a pointer to the text
  // inside the loaded resource and its length (the texts are not
  // null-terminated there), so no fixed buffer limits a text's length.
  const wchar_t* text = nullptr;
  const int length = ::LoadStringW(::GetModuleHandleW(nullptr), static_cast<UINT>(id),
                                   reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || text == nullptr) return String();
  return String(text, static_cast<std::size_t>(length));
}
