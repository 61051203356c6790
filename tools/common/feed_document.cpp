/*
 * Builds feed documents. A random key of hexadecimal digits scrambles the GBK text through
 * ScrambleHexText, and only a result without an error is wrapped between two kFeedMarker copies,
 * followed by one line break.
 */
#include "feed_document.h"

#include <random>

#include "startup/feed_rules.h"

namespace orvane::tools {

std::string RandomScrambleKey(size_t length) {
  std::random_device device;
  std::uniform_int_distribution<int> digit(0, 15);
  std::string key;
  for (size_t i = 0; i < length; ++i) key.push_back("0123456789ABCDEF"[digit(device)]);
  return key;
}

std::string FeedDocument(std::string_view scrambled) {
  return std::string(kFeedMarker) + std::string(scrambled) + std::string(kFeedMarker) + "\n";
}

ScrambleResult EncodeFeedDocument(std::string_view gbkText) {
  ScrambleResult result = ScrambleHexText(gbkText, RandomScrambleKey());
  if (result.error.empty()) result.text = FeedDocument(result.text);
  return result;
}

}  // namespace orvane::tools
