// Text helpers shared by every layer. All user-visible and system texts are
// held as std::wstring (UTF-16 on Windows, UTF-32 on Linux); conversions to
// and from UTF-8 are our own so they do not depend on the C locale.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

using String = std::wstring;

// UTF-8 <-> wide. Invalid input bytes become U+FFFD; never throws.
String Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);

// Case folding that maps only the letters a-z / A-Z; every other character stays.
String AsciiUpperCase(std::wstring_view s);
String AsciiLowerCase(std::wstring_view s);

// Fills each "%s" of fmt, left to right, with the next argument ("%%" gives "%").
// Missing arguments leave the placeholder empty; extra arguments are ignored.
String FormatText(std::wstring_view fmt, std::initializer_list<std::wstring_view> args);

// Removes characters with a code up to U+0020 from both ends.
String TrimControlAndBlank(std::wstring_view s);
