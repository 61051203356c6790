/*
 * Reads a package's tail through the wizard's own hold when one exists for the path. It also
 * judges whether that package's information block answers the request recorded in
 * RequestedPackage.
 */
#include "package/held_package.h"

#include "net/held_file.h"
#include "package/info_block.h"
#include "package/request_binding.h"
#include "package/signature_check.h"

namespace orvane {

std::optional<PackageTail> ReadHeldPackageTail(const std::string& path) {
  const HeldFile* held = FindHeld(path);
  if (!held) return ReadPackageTail(path);
  return ReadPackageTail(held->Size(), [held](uint64_t offset, char* buffer, size_t size) {
    return held->ReadAt(offset, buffer, static_cast<uint32_t>(size));
  });
}

bool PackageAnswersRequest(const std::string& path) {
  // With no keys, or with neither a number nor an announced version requested, there is nothing to
  // check against. Otherwise an unreadable tail or a missing block counts as no match.
  if (!SignedBuild() || (!RequestedPackage.number && !RequestedPackage.announcedVersion)) {
    return true;
  }
  const auto tail = ReadHeldPackageTail(path);
  const auto block = tail ? LocateInfoBlock(tail->fileSize, tail->bytes) : std::nullopt;
  if (!block) return false;
  PackageRecord record;
  ParseInfoBlock(*block, record);
  return JudgeAgainstRequest(record, RequestedPackage) == RequestVerdict::kMatches;
}

}  // namespace orvane
