// A signed build installs only the package it was asked for: the product
// the command line numbered, in a version not older than the one the feed
// announced for it. Without such a request anything signed is taken.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "package/package_info.h"

namespace orvane {

struct PackageRequest {
  // N of a "yf"/"zf" N command line.
  std::optional<int32_t> number;
  // The version the feed lists for N, when a feed check ran and found one.
  std::optional<std::string> announcedVersion;
};

// What the wizard's command line asked for; written once by LoadPackage.
extern PackageRequest RequestedPackage;

enum class RequestVerdict {
  kMatches,
  kOtherProduct,  // the block's ID is not N
  kOlderVersion,  // the block's version is older than the announced one
};

// The ID must equal N exactly (a block without an ID line has 0); the
// version must not be older than the announced one by the feed's own
// comparison (four numeric parts, missing ones 0).
RequestVerdict JudgeAgainstRequest(const PackageRecord& record, const PackageRequest& request);

}  // namespace orvane
