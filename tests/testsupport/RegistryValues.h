// Values of the kinds the programs never write (numbers, expandable text,
// bytes), stored through the facility's raw write for tests that need them in
// the registry. The type codes are the Windows ones.
#pragma once

#include <cstdint>
#include <vector>

#include "Registry.h"

namespace registry_values {

constexpr std::uint32_t kText = 1;            // REG_SZ
constexpr std::uint32_t kExpandableText = 2;  // REG_EXPAND_SZ
constexpr std::uint32_t kBytes = 3;           // REG_BINARY
constexpr std::uint32_t kNumber = 4;          // REG_DWORD

inline void WriteNumber(TRegistry& r, const String& name, std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  r.WriteRawValue(name, kNumber,
                  {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u >> 16),
                   static_cast<std::uint8_t>(u >> 24)});
}

// The text with its terminating null, as the registry keeps text.
inline void WriteExpandableText(TRegistry& r, const String& name, const String& text) {
  std::vector<std::uint8_t> bytes;
  for (const wchar_t c : text + L'\0') {
    const auto u = static_cast<std::uint16_t>(c);
    bytes.push_back(static_cast<std::uint8_t>(u));
    bytes.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  r.WriteRawValue(name, kExpandableText, bytes);
}

inline void WriteBytes(TRegistry& r, const String& name, const std::vector<std::uint8_t>& bytes) {
  r.WriteRawValue(name, kBytes, bytes);
}

// The value's type code, or 0 when it is missing.
inline std::uint32_t TypeOf(TRegistry& r, const String& name) {
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
  return r.ReadRawValue(name, type, data) ? type : 0;
}

}  // namespace registry_values
