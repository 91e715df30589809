// Helpers shared by the resource tests: whole-file reads, little-endian
// fields and GBK decoding.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace restest {

using Bytes = std::vector<unsigned char>;

inline std::string ResourcePath(const std::string& relative) {
  // LUMIVAR_RESOURCES_DIR is a compile-time string; the relative path is joined to it with '/', as
  // in "art/MAINICON.ico".
  return std::string(LUMIVAR_RESOURCES_DIR) + "/" + relative;
}

inline Bytes ReadFileBytes(const std::string& relative) {
  // Binary mode keeps CR LF pairs as they are. A file that cannot be opened throws with the full
  // path instead of yielding empty bytes.
  std::ifstream in(ResourcePath(relative), std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + ResourcePath(relative));
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline uint32_t Le16(const Bytes& b, size_t at) {
  // Reading past the end throws std::out_of_range; bytes 34 12 at `at` give 0x1234.
  if (at + 2 > b.size()) throw std::out_of_range("16-bit field past the end");
  return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8);
}

inline uint32_t Le32(const Bytes& b, size_t at) {
  if (at + 4 > b.size()) throw std::out_of_range("32-bit field past the end");
  return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}

inline uint32_t Be32(const Bytes& b, size_t at) {
  // Big-endian, as PNG stores its numbers; bytes 00 00 01 00 give 256.
  if (at + 4 > b.size()) throw std::out_of_range("32-bit field past the end");
  return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | uint32_t(b[at + 3]);
}

// GBK (code page 936) bytes to UTF-8; throws on bytes that are not GBK.
inline std::string GbkToUtf8(const Bytes& gbk) {
  // Empty input returns at once, so a zero length is never passed to the converters below.
  if (gbk.empty()) return {};
#ifdef _WIN32
  const char* src = reinterpret_cast<const char*>(gbk.data());
  // The first call only measures the length. MB_ERR_INVALID_CHARS makes invalid bytes fail instead
  // of being replaced.
  int wide = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, src, int(gbk.size()), nullptr, 0);
  if (wide <= 0) throw std::runtime_error("not GBK");
  std::wstring w(size_t(wide), L'\0');
  MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, src, int(gbk.size()), w.data(), wide);
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, out.data(), n, nullptr, nullptr);
  return out;
#else
  iconv_t cd = iconv_open("UTF-8", "GBK");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no GBK converter");
  std::string in(gbk.begin(), gbk.end());
  // A GBK character of one or two bytes takes at most three UTF-8 bytes, so three times the input
  // size is enough.
  std::string out(gbk.size() * 3, '\0');
  char* inp = in.data();
  size_t inLeft = in.size();
  char* outp = out.data();
  size_t outLeft = out.size();
  size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
  iconv_close(cd);
  // Fails if iconv stopped on a bad or truncated sequence or left input unconverted; otherwise the
  // output is cut to what was written.
  if (r == size_t(-1) || inLeft != 0) throw std::runtime_error("not GBK");
  out.resize(out.size() - outLeft);
  return out;
#endif
}

}  // namespace restest
