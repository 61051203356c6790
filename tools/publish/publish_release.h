// One release of one product into the studio's site: checked values, the
// package packed, stamped, signed and checked against the product's folder,
// the archiver library when the site needs it, and the feed record, all
// made aside and then put in place, the feed last.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "package_stamping.h"

namespace orvane::tools {

struct PublishRequest {
  std::filesystem::path site;
  std::filesystem::path folder;                  // the product's files
  TextValues values;                             // UTF-8; the date is today's when missing
  std::string signKeyPath;                       // the studio's private key
  std::string publicKeys;                        // the wizards' keys, the build constant's form
  std::optional<std::filesystem::path> library;  // the build's 7-zip32.dll
  bool allowSameVersion = false;
  bool dryRun = false;
};

inline constexpr int kPublishRefused = 1;

// Publishes, printing what changed (or, on a dry run, what would); the exit
// code: 0 done, kPublishRefused when refused or failed, the site then
// serving what it served before.
int Publish(const PublishRequest& request);

}  // namespace orvane::tools
