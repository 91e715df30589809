// Feeds arbitrary bytes to the PE version reader. The sanitizers catch any
// read outside the input; the checks below catch results that contradict it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "PeVersionReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const PeVersionBlock block = FindPeVersionBlock(data, size);
  if (block.outcome == PeVersionOutcome::Found) {
    // The block found must lie inside the input.
    if (block.offset > size || block.size > size - block.offset) std::abort();
    // Reading any prefix of it (the 16-bit kept size) stays inside as well.
    ReadVersionBlock(data + block.offset, block.size & 0xFFFFu);
  }
  const PeVersionInfo info = ReadPeFileVersion(data, size);
  if ((info.outcome == PeVersionOutcome::Found) != (block.outcome == PeVersionOutcome::Found &&
                                                    ReadVersionBlock(data + block.offset, block.size).outcome ==
                                                        PeVersionOutcome::Found)) {
    std::abort();
  }
  // The raw input as a version block on its own.
  ReadVersionBlock(data, size);
  return 0;
}
