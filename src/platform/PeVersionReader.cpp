#include "PeVersionReader.h"

#include <algorithm>

namespace {

constexpr std::uint16_t kResourceTypeVersion = 16;  // RT_VERSION
constexpr std::uint16_t kVersionResourceName = 1;   // VS_VERSION_INFO
constexpr std::uint32_t kSubdirectoryFlag = 0x80000000u;
constexpr std::uint32_t kNamedEntryFlag = 0x80000000u;
constexpr std::size_t kDirectoryHeaderSize = 16;
constexpr std::size_t kDirectoryEntrySize = 8;
constexpr std::size_t kDataEntrySize = 16;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kResourceDirectoryIndex = 2;

// A bounds-checked little-endian view of the bytes. Every accessor is only
// called after Has() approved the range; offsets are 64-bit so that sums of
// two 32-bit values taken from the file cannot wrap.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Has(std::uint64_t offset, std::uint64_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }
  std::uint16_t U16(std::uint64_t offset) const {
    const std::uint8_t* p = data_ + offset;
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
  }
  std::uint32_t U32(std::uint64_t offset) const {
    const std::uint8_t* p = data_ + offset;
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

class PeImage {
 public:
  explicit PeImage(Bytes bytes) : bytes_(bytes) {}

  // Reads the headers; false when the image is not a sound PE image.
  bool Parse() {
    if (!bytes_.Has(0, 64) || bytes_.U16(0) != 0x5A4D) return false;  // "MZ"
    const std::uint64_t pe = bytes_.U32(0x3C);
    if (!bytes_.Has(pe, 24) || bytes_.U32(pe) != 0x00004550) return false;  // "PE\0\0"
    sectionCount_ = bytes_.U16(pe + 6);
    const std::uint16_t optionalSize = bytes_.U16(pe + 20);
    const std::uint64_t optional = pe + 24;
    if (!bytes_.Has(optional, optionalSize) || optionalSize < 2) return false;

    std::uint64_t countField = 0;
    switch (bytes_.U16(optional)) {
      case 0x10B: countField = 92; break;   // PE32
      case 0x20B: countField = 108; break;  // PE32+
      default: return false;
    }
    const std::uint64_t directories = countField + 4;
    if (optionalSize < directories) return false;
    const std::uint32_t directoryCount = bytes_.U32(optional + countField);
    const std::uint64_t resourceField = directories + kResourceDirectoryIndex * 8;
    if (directoryCount > kResourceDirectoryIndex && resourceField + 8 <= optionalSize) {
      resourceRva_ = bytes_.U32(optional + resourceField);
      resourceSize_ = bytes_.U32(optional + resourceField + 4);
    }

    sections_ = optional + optionalSize;
    return bytes_.Has(sections_, static_cast<std::uint64_t>(sectionCount_) * kSectionHeaderSize);
  }

  bool HasResources() const { return resourceRva_ != 0 && resourceSize_ != 0; }
  std::uint32_t ResourceRva() const { return resourceRva_; }

  // The file offset of length bytes at the relative virtual address, when they
  // all lie within the file data of one section.
  bool MapRva(std::uint64_t rva, std::uint64_t length, std::uint64_t& offset) const {
    for (std::uint32_t i = 0; i < sectionCount_; ++i) {
      const std::uint64_t header = sections_ + static_cast<std::uint64_t>(i) * kSectionHeaderSize;
      const std::uint64_t address = bytes_.U32(header + 12);
      const std::uint64_t rawSize = bytes_.U32(header + 16);
      const std::uint64_t rawPointer = bytes_.U32(header + 20);
      if (rva < address || rva - address >= rawSize) continue;
      const std::uint64_t within = rva - address;
      if (length > rawSize - within) return false;
      offset = rawPointer + within;
      return bytes_.Has(offset, length);
    }
    return false;
  }

 private:
  Bytes bytes_;
  std::uint32_t sectionCount_ = 0;
  std::uint64_t sections_ = 0;
  std::uint32_t resourceRva_ = 0;
  std::uint32_t resourceSize_ = 0;
};

enum class Lookup { Found, Missing, Malformed };

// Looks in the resource directory at dirOffset (relative to the resource
// section) for the entry with the given id, or for the first entry when id is
// negative. The entry must lead to a subdirectory (wantDirectory) or to a
// data entry; its target offset, relative to the resource section, is
// returned in child.
Lookup FindEntry(const PeImage& image, const Bytes& bytes, std::uint32_t dirOffset, int id, bool wantDirectory,
                 std::uint32_t& child) {
  std::uint64_t header = 0;
  const std::uint64_t dirRva = static_cast<std::uint64_t>(image.ResourceRva()) + dirOffset;
  if (!image.MapRva(dirRva, kDirectoryHeaderSize, header)) return Lookup::Malformed;
  const std::uint64_t named = bytes.U16(header + 12);
  const std::uint64_t ids = bytes.U16(header + 14);
  const std::uint64_t count = named + ids;
  if (count == 0) return Lookup::Missing;
  std::uint64_t entries = 0;
  if (!image.MapRva(dirRva, kDirectoryHeaderSize + count * kDirectoryEntrySize, entries)) return Lookup::Malformed;
  entries += kDirectoryHeaderSize;

  for (std::uint64_t i = (id < 0 ? 0 : named); i < count; ++i) {
    const std::uint64_t entry = entries + i * kDirectoryEntrySize;
    const std::uint32_t name = bytes.U32(entry);
    const std::uint32_t target = bytes.U32(entry + 4);
    if (id >= 0 && ((name & kNamedEntryFlag) != 0 || name != static_cast<std::uint32_t>(id))) continue;
    if (((target & kSubdirectoryFlag) != 0) != wantDirectory) return Lookup::Malformed;
    child = target & ~kSubdirectoryFlag;
    return Lookup::Found;
  }
  return Lookup::Missing;
}

}  // namespace

PeVersionBlock FindPeVersionBlock(const std::uint8_t* image, std::size_t size) {
  PeVersionBlock result;
  if (image == nullptr) return result;
  const Bytes bytes(image, size);
  PeImage pe(bytes);
  if (!pe.Parse()) return result;
  if (!pe.HasResources()) {
    result.outcome = PeVersionOutcome::NoVersionResource;
    return result;
  }

  // Three fixed levels: type, name, language. Each step only moves to an
  // offset read from the file, and there is no fourth step, so even a
  // directory that points back at itself ends the walk.
  std::uint32_t typeDir = 0, nameDir = 0, dataEntry = 0;
  Lookup step = FindEntry(pe, bytes, 0, kResourceTypeVersion, true, typeDir);
  if (step == Lookup::Found) step = FindEntry(pe, bytes, typeDir, kVersionResourceName, true, nameDir);
  if (step == Lookup::Found) step = FindEntry(pe, bytes, nameDir, -1, false, dataEntry);
  if (step != Lookup::Found) {
    result.outcome = step == Lookup::Missing ? PeVersionOutcome::NoVersionResource : PeVersionOutcome::Malformed;
    return result;
  }

  std::uint64_t entry = 0;
  if (!pe.MapRva(static_cast<std::uint64_t>(pe.ResourceRva()) + dataEntry, kDataEntrySize, entry)) return result;
  const std::uint32_t dataRva = bytes.U32(entry);
  const std::uint32_t dataSize = bytes.U32(entry + 4);
  std::uint64_t data = 0;
  if (!pe.MapRva(dataRva, dataSize, data)) return result;

  result.outcome = PeVersionOutcome::Found;
  result.offset = static_cast<std::size_t>(data);
  result.size = dataSize;
  return result;
}

PeVersionInfo ReadVersionBlock(const std::uint8_t* block, std::size_t size) {
  PeVersionInfo result;
  result.outcome = PeVersionOutcome::NoFixedInfo;
  if (block == nullptr) return result;
  Bytes bytes(block, size);
  // wLength, wValueLength, wType, then the key.
  if (!bytes.Has(0, 6)) return result;
  const std::uint64_t limit = std::min<std::uint64_t>(size, bytes.U16(0));
  const std::uint64_t valueLength = bytes.U16(2);
  const Bytes inBlock(block, static_cast<std::size_t>(limit));

  std::uint64_t pos = 6;
  while (inBlock.Has(pos, 2) && inBlock.U16(pos) != 0) pos += 2;
  if (!inBlock.Has(pos, 2)) return result;
  pos = (pos + 2 + 3) & ~static_cast<std::uint64_t>(3);

  if (valueLength < kFixedFileInfoSize || !inBlock.Has(pos, kFixedFileInfoSize)) return result;
  result.outcome = PeVersionOutcome::Found;
  result.fileVersionMS = inBlock.U32(pos + 8);
  result.fileVersionLS = inBlock.U32(pos + 12);
  return result;
}

PeVersionInfo ReadPeFileVersion(const std::uint8_t* image, std::size_t size) {
  const PeVersionBlock block = FindPeVersionBlock(image, size);
  if (block.outcome != PeVersionOutcome::Found) {
    PeVersionInfo result;
    result.outcome = block.outcome;
    return result;
  }
  return ReadVersionBlock(image + block.offset, block.size);
}
