// What the site's archiver library is: a Windows DLL, for which processor,
// and which version its version record names. The version decides whether
// a publish replaces the site's library.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::tools {

// The four parts of a file version (FILEVERSION a,b,c,d).
using FileVersion = std::array<uint16_t, 4>;

struct LibraryFacts {
  bool isPe = false;     // "MZ", then "PE\0\0" where the header points
  uint16_t machine = 0;  // IMAGE_FILE_HEADER.Machine: 0x14C x86, 0x8664 x64
  std::optional<FileVersion> version;
};

// `bytes`: the whole file (a signature trailer at its end does no harm).
LibraryFacts ReadLibraryFacts(std::string_view bytes);

std::string FormatFileVersion(const FileVersion& version);

// "32-bit", "64-bit" or the machine number.
std::string MachineName(uint16_t machine);

inline constexpr uint16_t kMachineX86 = 0x14C;

}  // namespace orvane::tools
