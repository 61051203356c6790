// The update feed document as the studio writes it: the scrambled feed text
// between two "$Orvane$" markers. orvane-scramble and orvane-publish write
// feeds the same way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "startup/feed_hex_text.h"

namespace orvane::tools {

// Length of the random key a feed gets unless told otherwise.
inline constexpr size_t kDefaultScrambleKeyDigits = 8;

// `length` random hexadecimal key digits.
std::string RandomScrambleKey(size_t length = kDefaultScrambleKeyDigits);

// The whole document for a scrambled text: marker, text, marker, line break.
std::string FeedDocument(std::string_view scrambled);

// Scrambles the GBK feed text with a random key into a whole document; the
// error of ScrambleHexText when it cannot.
ScrambleResult EncodeFeedDocument(std::string_view gbkText);

}  // namespace orvane::tools
