// Stamping a package: the values of its information block, read from the
// command line or a values file, checked, and appended (and signed) at the
// end of the archive. orvane-stamp and orvane-publish both stamp this way.
#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "package/info_block_writer.h"

namespace orvane::tools {

// The block's values as the studio writes them: UTF-8 text, any may be
// missing.
struct TextValues {
  std::optional<std::string> id, name, fileName, version, date, description;
};

// The value keys of a values file and of the options ("--" + key).
inline constexpr std::string_view kValueKeys[] = {"id",      "name", "file-name",
                                                  "version", "date", "description"};

// The slot of `key` ("id", "name", "file-name", ...); none for another key.
std::optional<std::string>* ValueFor(TextValues& values, std::string_view key);
const std::optional<std::string>* ValueFor(const TextValues& values, std::string_view key);

// Reads "key=value" lines (UTF-8; "#" starts a comment line) into `values`.
bool ReadValuesFile(const std::string& path, TextValues& values, std::string& error);

// `base` with every value `over` holds put in its place.
TextValues Overlaid(TextValues base, const TextValues& over);

// The block's values in GBK, each checked against its field: none, with the
// reason in `error`, when a value cannot be stored as the wizard reads it.
std::optional<InfoBlockValues> BlockValuesFrom(const TextValues& text, std::string& error);

// Appends the block of `values` to `package` and, with a key, the signature
// line over everything before it; the block must read back. On failure the
// package is left as it was and the reason is in `error`. `appended` gets
// the number of bytes added.
bool StampPackage(const std::string& package, const InfoBlockValues& values, EVP_PKEY* key,
                  uint64_t& appended, std::string& error);

}  // namespace orvane::tools
