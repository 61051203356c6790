#include "package/request_binding.h"

#include "startup/feed_version.h"

namespace orvane {

PackageRequest RequestedPackage;

RequestVerdict JudgeAgainstRequest(const PackageRecord& record, const PackageRequest& request) {
  // The number is judged first, so a wrong ID is reported as another product even when its version
  // is also older.
  if (request.number && record.id != *request.number) return RequestVerdict::kOtherProduct;
  if (request.announcedVersion && CompareVersions(record.version, *request.announcedVersion)) {
    return RequestVerdict::kOlderVersion;
  }
  return RequestVerdict::kMatches;
}

}  // namespace orvane
