// A package as the wizard holds it (net/held_file.h): its tail read through
// the hold, and whether it is the package the command line asked for.
#pragma once

#include <optional>
#include <string>

#include "package/package_file.h"

namespace orvane {

// Through the wizard's own hold when it has one (a held download admits no
// other opener that does not share writing), else by the path.
std::optional<PackageTail> ReadHeldPackageTail(const std::string& path);

// True in an unsigned build; in a signed one, when the block of the
// package at `path` answers RequestedPackage (request_binding.h).
bool PackageAnswersRequest(const std::string& path);

}  // namespace orvane
