/*
 * Reads facts about a Windows library file from its bytes. ReadLibraryFacts checks the "MZ" start,
 * follows the header offset at 0x3C to "PE\0\0", and takes the machine field that follows.
 * FindFileVersion then scans for the version record's fixed part. All multi-byte fields are
 * little-endian, read through Little32. FormatFileVersion and MachineName turn the results into
 * text for messages.
 */
#include "library_file.h"

#include <cstring>

namespace orvane::tools {

namespace {

// The caller must make sure at + 4 <= bytes.size(). For example, BD 04 EF FE gives 0xFEEF04BD.
uint32_t Little32(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value |= uint32_t{static_cast<uint8_t>(bytes[at + i])} << (8 * i);
  return value;
}

// The fixed part of a version record follows its key "VS_VERSION_INFO"
// (UTF-16, NUL-ended) and padding to four bytes, and opens with this
// signature (VS_FIXEDFILEINFO.dwSignature).
constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr char16_t kVersionKey[] = u"VS_VERSION_INFO";

std::optional<FileVersion> FindFileVersion(std::string_view bytes) {
  std::string key;
  // Builds the key as UTF-16LE bytes, 16 characters with the NUL, so 32 bytes.
  for (char16_t c : kVersionKey) {  // the NUL included
    key += static_cast<char>(c & 0xFF);
    key += static_cast<char>(c >> 8);
  }
  // Every occurrence is tried, since the text may also appear outside a version record. The first
  // one followed by the signature after 0 to 3 padding bytes wins.
  for (size_t at = bytes.find(key); at != bytes.npos; at = bytes.find(key, at + 1)) {
    const size_t after = at + key.size();
    for (size_t pad = 0; pad < 4; ++pad) {
      const size_t fixed = after + pad;
      if (fixed + 16 > bytes.size() || Little32(bytes, fixed) != kFixedInfoSignature) continue;
      const uint32_t high = Little32(bytes, fixed + 8);
      const uint32_t low = Little32(bytes, fixed + 12);
      // High dword 0x00010002 and low dword 0x00030004 give 1.2.3.4.
      return FileVersion{static_cast<uint16_t>(high >> 16), static_cast<uint16_t>(high),
                         static_cast<uint16_t>(low >> 16), static_cast<uint16_t>(low)};
    }
  }
  return std::nullopt;
}

}  // namespace

LibraryFacts ReadLibraryFacts(std::string_view bytes) {
  LibraryFacts facts;
  // At least 0x40 bytes, so the offset at 0x3C can be read.
  if (bytes.size() < 0x40 || !bytes.starts_with("MZ")) return facts;
  const uint32_t header = Little32(bytes, 0x3C);
  // `header` must leave room for the 4-byte "PE\0\0" and the 2-byte machine field. bytes.size() -
  // 6 cannot wrap, because size is at least 0x40.
  if (header > bytes.size() - 6 || bytes.substr(header, 4) != std::string_view("PE\0\0", 4)) {
    return facts;
  }
  facts.isPe = true;
  facts.machine = static_cast<uint16_t>(static_cast<uint8_t>(bytes[header + 4]) |
                                        static_cast<uint8_t>(bytes[header + 5]) << 8);
  facts.version = FindFileVersion(bytes);
  return facts;
}

std::string FormatFileVersion(const FileVersion& v) {
  return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
         std::to_string(v[3]);
}

std::string MachineName(uint16_t machine) {
  if (machine == kMachineX86) return "32-bit";
  if (machine == 0x8664) return "64-bit";
  return "machine " + std::to_string(machine);
}

}  // namespace orvane::tools
