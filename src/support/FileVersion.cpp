#include "FileVersion.h"

#include <string>

#include "PeVersionReader.h"

String VersionText(std::uint32_t fileVersionMS, std::uint32_t fileVersionLS) {
  return DecimalText(fileVersionMS >> 16) + L"." + DecimalText(fileVersionMS & 0xFFFFu) + L"." +
         DecimalText(fileVersionLS >> 16) + L"." + DecimalText(fileVersionLS & 0xFFFFu);
}

String ApplicationEx::GetFileVersion(const String& fileName) {
  // A longer name cannot pass the 256-unit buffer whole, so it has no version
  // rather than a cut-off name's.
  if (fileName.size() > kMaxVersionFileName) return String();
  const String name(fileName.c_str());  // up to its first null
  if (name.empty()) return String();

  std::vector<std::uint8_t> image;
  try {
    // A file that cannot be read has no version.
    if (!ReadExecutableImage(name, image)) return String();
  } catch (...) {
    return L"-1";
  }
  // The block is read at its full size: a file without a sound version
  // resource, or whose block holds no fixed file information, has none.
  const PeVersionInfo info = ReadPeFileVersion(image.data(), image.size());
  if (info.outcome != PeVersionOutcome::Found) return String();
  return VersionText(info.fileVersionMS, info.fileVersionLS);
}
