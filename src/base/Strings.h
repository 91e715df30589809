// Text helpers shared by every layer. All user-visible and system texts are
// held as std::wstring (UTF-16 on Windows, UTF-32 on Linux); conversions to
// and from UTF-8 are our own so they do not depend on the C locale.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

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

// The decimal text of a whole number, as std::to_wstring writes it. Our own,
// so that a program does not need the C library's formatted printing, with
// its floating-point conversions, only to write numbers.
template <std::integral Integer>
String DecimalText(Integer value) {
  bool negative = false;
  // The magnitude, computed in unsigned arithmetic so the smallest value fits.
  std::uint64_t magnitude = static_cast<std::uint64_t>(value);
  if constexpr (std::is_signed_v<Integer>) {
    negative = value < 0;
    if (negative) magnitude = ~magnitude + 1;
  }
  wchar_t digits[24];
  wchar_t* end = digits + sizeof digits / sizeof digits[0];
  wchar_t* first = end;
  do {
    *--first = static_cast<wchar_t>(L'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) *--first = L'-';
  return String(first, end);
}

// Removes characters with a code up to U+0020 from both ends.
String TrimControlAndBlank(std::wstring_view s);
