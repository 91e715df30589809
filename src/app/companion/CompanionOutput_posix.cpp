/*
 * Writes both streams as UTF-8 bytes through stdio, flushing after each write so text appears in
 * the order it was written. ProcessOutput returns one shared instance.
 */
#include "CompanionOutput.h"

#include <cstdio>

namespace {

class StreamOutput : public ICompanionOutput {
 public:
  void Out(const String& text) override { Write(stdout, text); }
  void Err(const String& text) override { Write(stderr, text); }

 private:
  static void Write(std::FILE* stream, const String& text) {
    const std::string bytes = WideToUtf8(text);
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
  }
};

}  // namespace

ICompanionOutput& ProcessOutput() {
  static StreamOutput output;
  return output;
}
