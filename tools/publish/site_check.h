// orvane-publish check: the site as every wizard will see it. One line per
// finding; a failure is what would make a wizard fail, a warning what a
// studio should look at.
#pragma once

#include <filesystem>
#include <vector>

#include "signature_commands.h"

namespace orvane::tools {

// Prints the findings; the exit code is 0 when no wizard would fail and
// kSiteFails otherwise.
inline constexpr int kSiteFails = 1;
int CheckSite(const std::filesystem::path& site, const std::vector<TrustedKey>& keys);

}  // namespace orvane::tools
