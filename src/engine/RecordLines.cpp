/*
 * Turns records into escaped, tab-joined fields that end in a check sum, and reads a byte buffer
 * back line by line. Reading stops at the first line that lacks its break or fails its sum.
 * DecodeRecordLines collects through VisitRecordLines, so both judge torn and damaged lines the
 * same way.
 */
#include "RecordLines.h"

#include <cstdint>

namespace {

const char kHex[] = "0123456789abcdef";

// FNV-1a over the line's bytes: enough to tell an intact line from a torn one.
std::uint32_t CheckSum(const std::string& text) {
  std::uint32_t h = 2166136261u;
  for (const char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return h;
}

std::string HexOf(std::uint32_t v) {
  std::string out(8, '0');
  // Fills from the right, four bits per digit, so the result is always eight lowercase digits; 255
  // gives 000000ff.
  for (int i = 7; i >= 0; --i, v >>= 4) out[static_cast<std::size_t>(i)] = kHex[v & 0xF];
  return out;
}

std::string Escape(const String& field) {
  std::string out;
  for (const char byte : WideToUtf8(field)) {
    const auto c = static_cast<unsigned char>(byte);
    // Works per UTF-8 byte, so bytes of multi-byte characters pass unchanged; a tab becomes %09
    // and % becomes %25.
    if (c == '%' || c < 0x20) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += byte;
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Unescape(const std::string& field, String& out) {
  std::string bytes;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      bytes += field[i];
      continue;
    }
    // Two characters must follow the percent sign: a field ending in "%" or "%a" is rejected.
    if (i + 2 >= field.size()) return false;
    const int hi = HexDigit(field[i + 1]);
    const int lo = HexDigit(field[i + 2]);
    if (hi < 0 || lo < 0) return false;
    bytes += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  out = Utf8ToWide(bytes);
  return true;
}

// Splits an intact line (without its line break) into fields; false when the
// check sum does not match.
bool DecodeLine(const std::string& line, RecordFields& fields) {
  const std::size_t mark = line.rfind("\t#");
  // The last tab-# is the mark, since an escaped field holds no raw tab; exactly eight digits must
  // follow it, so the line ends at mark + 10.
  if (mark == std::string::npos || line.size() != mark + 10) return false;
  const std::string body = line.substr(0, mark);
  // Compared as text, so a sum in uppercase digits fails.
  if (HexOf(CheckSum(body)) != line.substr(mark + 2)) return false;
  fields.clear();
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = body.find('\t', start);
    String field;
    if (!Unescape(body.substr(start, end == std::string::npos ? std::string::npos : end - start), field)) return false;
    fields.push_back(std::move(field));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::string EncodeRecordLine(const RecordFields& fields) {
  std::string body;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) body += '\t';
    body += Escape(fields[i]);
  }
  return body + "\t#" + HexOf(CheckSum(body)) + "\n";
}

DecodedRecords DecodeRecordLines(const std::string& bytes) {
  std::vector<RecordFields> records;
  DecodedRecords out = VisitRecordLines(bytes, [&](RecordFields& fields) {
    records.push_back(std::move(fields));
    return true;
  });
  out.records = std::move(records);
  return out;
}

DecodedRecords VisitRecordLines(const std::string& bytes, const std::function<bool(RecordFields&)>& visit) {
  DecodedRecords out;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) {  // the last line lacks its line break
      out.tornTail = true;
      break;
    }
    RecordFields fields;
    if (!DecodeLine(bytes.substr(start, end - start), fields)) {
      // A bad line ending right at the buffer's end is a torn tail; with bytes after it the file
      // is damaged.
      if (end + 1 == bytes.size()) {
        out.tornTail = true;
      } else {
        out.damaged = true;
      }
      break;
    }
    if (!visit(fields)) break;
    start = end + 1;
  }
  return out;
}
