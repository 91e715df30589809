// A small writer of one JSON document, built up in order: objects, arrays,
// named members and values. Strings are escaped as JSON requires; the result
// is wide text that the output turns into UTF-8.
#pragma once

#include <cstdint>
#include <vector>

#include "Strings.h"

class JsonWriter {
 public:
  JsonWriter& BeginObject(const wchar_t* name = nullptr);
  JsonWriter& EndObject();
  JsonWriter& BeginArray(const wchar_t* name = nullptr);
  JsonWriter& EndArray();
  JsonWriter& Value(const wchar_t* name, const String& text);
  JsonWriter& Value(const wchar_t* name, const wchar_t* text) { return Value(name, String(text)); }
  JsonWriter& Value(const wchar_t* name, bool flag);
  JsonWriter& Value(const wchar_t* name, std::uint64_t number);
  JsonWriter& Null(const wchar_t* name);
  // An array element (no name).
  JsonWriter& Element(const String& text) { return Value(nullptr, text); }

  // The document; complete once every object and array is ended.
  const String& Text() const { return text_; }

 private:
  void Name(const wchar_t* name);
  String text_;
  std::vector<bool> first_;  // per open container: no member written yet
};

// text as a JSON string literal, quotes included.
String JsonQuote(const String& text);
