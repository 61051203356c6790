/*
 * Checks JudgeAgainstRequest, which compares a package record's ID and version with what was asked
 * for, across a table of cases that each name themselves when they fail.
 */
#include "package/request_binding.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

struct BindingCase {
  const char* what;
  PackageRequest request;
  int32_t id;
  const char* version;
  RequestVerdict verdict;
};

TEST(JudgeAgainstRequest, IdMustBeTheNumberAndVersionNotOlderThanAnnounced) {
  const PackageRequest asked{123, "1.2.0"};
  const BindingCase cases[] = {
      {"the announced package", asked, 123, "1.2.0", RequestVerdict::kMatches},
      {"a newer one", asked, 123, "1.3", RequestVerdict::kMatches},
      {"the same version written longer", asked, 123, "1.2.0.0", RequestVerdict::kMatches},
      {"an older one", asked, 123, "1.0.0", RequestVerdict::kOlderVersion},
      {"older in the fourth part", {123, "1.2.0.1"}, 123, "1.2.0", RequestVerdict::kOlderVersion},
      {"compared as numbers, not text", {123, "1.9"}, 123, "1.10", RequestVerdict::kMatches},
      {"no version line reads as 0.0.0.0", asked, 123, "", RequestVerdict::kOlderVersion},
      {"another product", asked, 124, "1.2.0", RequestVerdict::kOtherProduct},
      {"another product, older too", asked, 124, "1.0", RequestVerdict::kOtherProduct},
      {"no ID line reads as 0", asked, 0, "1.2.0", RequestVerdict::kOtherProduct},
      {"number only: any version", {123, std::nullopt}, 123, "0.1", RequestVerdict::kMatches},
      {"announced version only", {std::nullopt, "2.0"}, 7, "1.9", RequestVerdict::kOlderVersion},
      {"an empty announced version", {123, ""}, 123, "", RequestVerdict::kMatches},
      {"nothing asked", {}, 9, "0", RequestVerdict::kMatches},
  };
  for (const BindingCase& c : cases) {
    // Only id and version are set; the rest of the record stays default.
    PackageRecord record;
    record.id = c.id;
    record.version = c.version;
    EXPECT_EQ(JudgeAgainstRequest(record, c.request), c.verdict) << c.what;
  }
}

}  // namespace
}  // namespace orvane
