/*
 * Turns UTF-8 values into a stamped package. Overlaid merges values from a file and from options,
 * and BlockValuesFrom converts them to GBK and pre-checks them. StampPackage then formats the
 * block, checks its placement, optionally signs the old bytes plus the block, appends both and
 * reads the record back. ValueFor maps key names to TextValues slots for both the file reader and
 * the overlay.
 */
#include "package_stamping.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

#include "base/text.h"
#include "gbk_conversion.h"
#include "package/info_block.h"
#include "package/package_file.h"
#include "signature_commands.h"
#include "signing.h"
#include "tool_files.h"

namespace orvane::tools {

namespace {

// Accepts only a whole decimal string that fits int32_t. A trailing-text check, errno and the
// range test each reject, so "12x", "" and "2147483648" give none.
std::optional<int32_t> ParseId(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < std::numeric_limits<int32_t>::min() ||
      v > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(v);
}

}  // namespace

std::optional<std::string>* ValueFor(TextValues& v, std::string_view key) {
  if (key == "id") return &v.id;
  if (key == "name") return &v.name;
  if (key == "file-name") return &v.fileName;
  if (key == "version") return &v.version;
  if (key == "date") return &v.date;
  if (key == "description") return &v.description;
  return nullptr;
}

// Reuses the non-const lookup; the result comes back as a pointer to const, so nothing is written
// through it.
const std::optional<std::string>* ValueFor(const TextValues& v, std::string_view key) {
  return ValueFor(const_cast<TextValues&>(v), key);
}

// A later line overwrites an earlier one with the same key. The key is trimmed, but the value is
// everything after the first "=", untrimmed. The first bad line stops reading, though slots filled
// before it stay set.
bool ReadValuesFile(const std::string& path, TextValues& values, std::string& error) {
  const auto text = ReadWholeFile(path);
  if (!text) {
    error = "cannot read " + path;
    return false;
  }
  int number = 0;
  for (std::string line : SplitAt(*text, '\n')) {
    ++number;
    if (line.ends_with('\r')) line.pop_back();
    if (TrimBlanks(line).empty() || line.starts_with('#')) continue;
    const size_t eq = line.find('=');
    auto* slot =
        eq == std::string::npos ? nullptr : ValueFor(values, TrimBlanks(line.substr(0, eq)));
    if (!slot) {
      error = path + ":" + std::to_string(number) + ": expected key=value with a known key";
      return false;
    }
    *slot = line.substr(eq + 1);
  }
  return true;
}

// Only values present in over replace those in base, and a missing value never clears one.
// kValueKeys lists every key ValueFor knows, so neither lookup returns null here.
TextValues Overlaid(TextValues base, const TextValues& over) {
  for (std::string_view key : kValueKeys) {
    const auto* value = ValueFor(over, key);
    if (value->has_value()) *ValueFor(base, key) = *value;
  }
  return base;
}

// Fails before any conversion when no value is given, then on the first bad id or text.
std::optional<InfoBlockValues> BlockValuesFrom(const TextValues& text, std::string& error) {
  if (!text.id && !text.name && !text.fileName && !text.version && !text.date &&
      !text.description) {
    error = "give at least one value to write";
    return std::nullopt;
  }
  InfoBlockValues values;
  if (text.id) {
    values.id = ParseId(*text.id);
    if (!values.id) {
      error = "the id must be a whole number from -2147483648 to 2147483647";
      return std::nullopt;
    }
  }
  const std::pair<const std::optional<std::string>*, std::optional<std::string>*> texts[] = {
      {&text.name, &values.name},
      {&text.fileName, &values.fileName},
      {&text.version, &values.version},
      {&text.date, &values.date},
      {&text.description, &values.description}};
  for (const auto& [from, to] : texts) {
    if (!*from) continue;
    *to = Utf8ToGbk(**from);
    if (!*to) {
      error = "\"" + **from + "\" is not UTF-8 text that GBK can carry";
      return std::nullopt;
    }
  }
  // Every field checked now, before any file is touched.
  const InfoBlockText block = FormatInfoBlock(values);
  if (!block.error.empty()) {
    error = block.error;
    return std::nullopt;
  }
  return values;
}

// No byte is written before both the format and placement checks pass. The hash covers exactly the
// old tail->size bytes plus the block.
bool StampPackage(const std::string& package, const InfoBlockValues& values, EVP_PKEY* key,
                  uint64_t& appendedSize, std::string& error) {
  const InfoBlockText block = FormatInfoBlock(values);
  if (!block.error.empty()) {
    error = block.error;
    return false;
  }
  const auto tail = ReadFileEnd(package, kInfoBlockTailSize);
  if (!tail) {
    error = "cannot read " + package;
    return false;
  }
  // The room checked includes the signature line when signing, because that line is appended
  // together with the block.
  error = CheckBlockPlacement(tail->size, tail->bytes,
                              block.block.size() + (key ? kSignatureLineSize : 0));
  if (!error.empty()) return false;

  std::string appended = block.block;
  if (key) {
    Sha256 hash;
    if (!hash.AddFile(package, tail->size)) {
      error = "cannot read " + package;
      return false;
    }
    hash.Add(block.block);
    const auto digest = hash.Finish();
    const auto signature = digest ? SignDigest(*key, *digest, error) : std::nullopt;
    if (!signature) {
      if (!digest) error = "cannot hash " + package;
      return false;
    }
    appended += FormatSignatureLine(*signature);
  }
  if (!AppendChecked(package, tail->size, appended, key, error)) return false;
  if (!ReadPackageRecord(package)) {
    error = "the block was written but does not read back";
    return false;
  }
  // appendedSize is left untouched on every failure path.
  appendedSize = appended.size();
  return true;
}

}  // namespace orvane::tools
