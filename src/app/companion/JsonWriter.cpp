/*
 * Builds JSON by appending to text_. first_ holds one flag per open container, and Name writes the
 * comma before every member except the first, then the quoted name if there is one. Each End pops
 * its container's flag, so every Begin needs its matching End before Text is complete.
 */
#include "JsonWriter.h"

String JsonQuote(const String& text) {
  static const wchar_t kHex[] = L"0123456789abcdef";
  String out = L"\"";
  for (const wchar_t c : text) {
    switch (c) {
      case L'"': out += L"\\\""; break;
      case L'\\': out += L"\\\\"; break;
      case L'\n': out += L"\\n"; break;
      case L'\r': out += L"\\r"; break;
      case L'\t': out += L"\\t"; break;
      default:
        if (static_cast<unsigned>(c) < 0x20) {
          out += L"\\u00";
          out += kHex[(c >> 4) & 0xF];
          out += kHex[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  return out + L"\"";
}

void JsonWriter::Name(const wchar_t* name) {
  // With no container open, such as before the first BeginObject, no comma bookkeeping is done.
  if (!first_.empty()) {
    if (!first_.back()) text_ += L",";
    first_.back() = false;
  }
  // A null name writes a bare value, used for array elements and the outermost container.
  if (name) text_ += JsonQuote(name) + L":";
}

JsonWriter& JsonWriter::BeginObject(const wchar_t* name) {
  Name(name);
  text_ += L"{";
  first_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  text_ += L"}";
  first_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::BeginArray(const wchar_t* name) {
  Name(name);
  text_ += L"[";
  first_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  text_ += L"]";
  first_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::Value(const wchar_t* name, const String& text) {
  Name(name);
  text_ += JsonQuote(text);
  return *this;
}

JsonWriter& JsonWriter::Value(const wchar_t* name, bool flag) {
  Name(name);
  text_ += flag ? L"true" : L"false";
  return *this;
}

JsonWriter& JsonWriter::Value(const wchar_t* name, std::uint64_t number) {
  Name(name);
  text_ += DecimalText(number);
  return *this;
}

JsonWriter& JsonWriter::Null(const wchar_t* name) {
  Name(name);
  text_ += L"null";
  return *this;
}
