/*
 * Parses the feed text into records split at "@" and fields split at "|", and rebuilds it with one
 * product's record replaced or appended. ListedRecords keeps each record's index among all
 * records, skipped ones included, so WithProductRecord can replace that exact record and leave
 * every other one as it was.
 */
#include "site_feed.h"

#include "base/number.h"
#include "base/text.h"

namespace orvane::tools {

namespace {

constexpr size_t kDateField = 0;
constexpr size_t kProductField = 1;
constexpr size_t kTitleField = 2;

}  // namespace

std::vector<FeedListing> ListedRecords(std::string_view feedText) {
  std::vector<FeedListing> listed;
  const auto records = SplitAt(feedText, '@');
  for (size_t i = 0; i < records.size(); ++i) {
    const auto fields = SplitAt(records[i], '|');
    // Records with fewer than three fields are skipped, but i still counts them, so record stays
    // an index into the raw split.
    if (fields.size() <= kTitleField) continue;
    FeedListing listing;
    listing.record = i;
    listing.product = ReadNumber(fields[kProductField]);
    listing.date = fields[kDateField];
    const std::string& title = fields[kTitleField];
    // The last "_" separates the version: "Big_Game_1.2" gives title "Big_Game" and version "1.2";
    // without one, the whole field is the title.
    const size_t cut = title.rfind('_');
    listing.title = title.substr(0, cut);
    if (cut != std::string::npos) listing.version = title.substr(cut + 1);
    listed.push_back(std::move(listing));
  }
  return listed;
}

std::optional<FeedListing> ProductListing(std::string_view feedText, int32_t product) {
  for (FeedListing& listing : ListedRecords(feedText)) {
    // Compared as a double, so a record reading 12.5 never matches product 12.
    if (listing.product == static_cast<double>(product)) return std::move(listing);
  }
  return std::nullopt;
}

std::string FeedRecord(std::string_view date, int32_t product, std::string_view title,
                       std::string_view version) {
  return std::string(date) + "|" + std::to_string(product) + "|" + std::string(title) + "_" +
         std::string(version);
}

std::string WithProductRecord(std::string_view feedText, int32_t product, std::string_view record) {
  // An empty feed becomes just the new record.
  if (feedText.empty()) return std::string(record);
  auto records = SplitAt(feedText, '@');
  if (const auto listing = ProductListing(feedText, product)) {
    records[listing->record] = std::string(record);
  } else {
    records.emplace_back(record);
  }
  std::string text;
  for (size_t i = 0; i < records.size(); ++i) text += (i ? "@" : "") + records[i];
  return text;
}

std::string FeedFieldProblem(std::string_view what, std::string_view value, bool isVersion) {
  const std::string_view separators = isVersion ? "@|_" : "@|";
  // The wizard splits bytes: the second byte of a double-byte character
  // may be "@" (0x40), "_" (0x5F) or "|" (0x7C) too.
  for (size_t i = 0; i < value.size(); ++i) {
    // A GBK lead byte with a byte after it moves i to that trail byte, which is then tested; a
    // lead byte at the very end is tested itself.
    const bool trail = IsGbkLeadByte(static_cast<unsigned char>(value[i])) && i + 1 < value.size();
    if (trail) ++i;
    if (separators.find(value[i]) == separators.npos) continue;
    const std::string byte = std::string("\"") + value[i] + "\"";
    return std::string(what) +
           (trail ? " holds a character whose second GBK byte is " + byte
                  : " must not hold " + byte) +
           ", which the feed reads as a separator";
  }
  return {};
}

}  // namespace orvane::tools
