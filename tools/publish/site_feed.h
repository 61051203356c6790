// The feed text's records as the studio edits them: GBK text, records
// separated by "@", fields by "|": release date, product number, and title
// and version joined by "_". A wizard reads only the first record of its
// product; every other record is kept byte for byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::tools {

// What one record lists, as a wizard reads it.
struct FeedListing {
  size_t record = 0;  // its place among the records, from 0
  double product = 0;
  std::string date;
  std::string title;
  std::optional<std::string> version;  // none without "_" in the title field
};

// Every record a wizard would consider (three fields or more), in order.
std::vector<FeedListing> ListedRecords(std::string_view feedText);

// The first record of `product`, the one wizards read.
std::optional<FeedListing> ProductListing(std::string_view feedText, int32_t product);

// "date|product|title_version".
std::string FeedRecord(std::string_view date, int32_t product, std::string_view title,
                       std::string_view version);

// The feed text with the first record of `product` replaced by `record`, or
// `record` added at the end when none lists it.
std::string WithProductRecord(std::string_view feedText, int32_t product, std::string_view record);

// Why a value cannot go into a record field (it would split the record or
// move the version); empty when it can. The version takes no "_" either.
std::string FeedFieldProblem(std::string_view what, std::string_view value, bool isVersion);

}  // namespace orvane::tools
