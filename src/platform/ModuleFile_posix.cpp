/*
 * Reads the running executable's path as the target of /proc/self/exe.
 */
#include "ModuleFile.h"

#include <unistd.h>

#include <vector>

std::optional<String> QueryModuleFileName() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n <= 0) return std::nullopt;
    // Only a result shorter than the buffer is certainly whole, since readlink cuts silently.
    if (static_cast<std::size_t>(n) < buffer.size()) return Utf8ToWide(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    buffer.resize(buffer.size() * 2);
  }
}
