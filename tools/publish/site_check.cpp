/*
 * Checks a published site the way wizards will meet it, printing one line per finding and counting
 * failures and warnings in Findings. CheckSite first decodes cu.txt through CheckFeed. For each
 * usable record it derives the package location from the product number, and CheckPackage checks
 * that package's block, version and signature. It then checks the archiver library, warns about
 * publish leftovers at the site's top level, and checks the signature of every other regular file
 * under dowfile/. That last sweep skips each path already in the set of checked paths, which
 * starts with the library's; the exit code is 0 only when no failure was recorded.
 */
#include "site_check.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <set>
#include <string>

#include "gbk_conversion.h"
#include "install/archive_library_version.h"
#include "library_file.h"
#include "package/package_file.h"
#include "server_rules.h"
#include "site_feed.h"
#include "site_files.h"
#include "startup/feed_hex_text.h"
#include "startup/feed_rules.h"
#include "startup/feed_version.h"
#include "tool_files.h"

namespace orvane::tools {

namespace fs = std::filesystem;

namespace {

constexpr char kLibraryPath[] = "dowfile/7-zip32.dll";

// Counts what it prints: failures decide CheckSite's exit code, while warnings only appear in the
// closing summary line.
class Findings {
 public:
  void Ok(const std::string& text) { std::cout << "ok: " << text << "\n"; }
  void Warn(const std::string& text) {
    ++warnings_;
    std::cout << "warning: " << text << "\n";
  }
  void Fail(const std::string& text) {
    ++failures_;
    std::cout << "FAILED: " << text << "\n";
  }
  int failures() const { return failures_; }
  int warnings() const { return warnings_; }

 private:
  int failures_ = 0;
  int warnings_ = 0;
};

std::string Utf8(std::string_view gbk) {
  // Turns GBK bytes from the feed or a package block into UTF-8 for printing; text that does not
  // convert is shown as a placeholder instead of dropping the finding.
  return GbkToUtf8(gbk).value_or("(not GBK text)");
}

std::string NumberText(double number) {
  // Whole numbers below 1e15 in magnitude print as integers, which keeps the cast within int64_t:
  // 12.0 gives "12", while 12.5 or 1e20 go through %g.
  if (number == std::floor(number) && std::fabs(number) < 1e15) {
    return std::to_string(static_cast<int64_t>(number));
  }
  char text[32];
  std::snprintf(text, sizeof text, "%g", number);
  return text;
}

// Whose key a signature holds for, for the finding's text.
std::string SignatureText(const SignatureCheck& check, size_t keyCount) {
  // The cases run in order: unreadable, then unsigned, then signed but held by none of the given
  // keys.
  if (!check.readable) return "cannot be read";
  if (!check.present) return "is not signed (no " + std::string(check.kind) + ")";
  if (!check.heldBy) return "carries a " + std::string(check.kind) + " that holds for no key given";
  // heldBy counts keys from 0 and the text from 1: a heldBy of 0 with three keys reads "signed
  // with key 1 of 3".
  return "signed with key " + std::to_string(*check.heldBy + 1) + " of " + std::to_string(keyCount);
}

// The feed text, or none after a failure.
std::optional<std::string> CheckFeed(const fs::path& site, Findings& findings) {
  const auto document = ReadWholeFile((site / "cu.txt").string());
  if (!document) {
    findings.Fail("cu.txt is missing: every wizard shows the no-network page");
    return std::nullopt;
  }
  const auto payload = FeedPayload(*document);
  if (!payload) {
    findings.Fail(
        "cu.txt has no payload between two \"$Orvane$\" markers: every wizard shows "
        "the no-network page");
    return std::nullopt;
  }
  // Any empty decode result counts as a failure, whatever the payload held.
  std::string text = DecodeHexText(*payload);
  if (text.empty()) {
    findings.Fail("cu.txt does not decode: no wizard finds its product");
    return std::nullopt;
  }
  // Text that is not GBK throughout still goes on to be listed; only a warning is recorded.
  if (!GbkToUtf8(text)) findings.Warn("the feed text is not GBK text throughout");
  return text;
}

// The package of one listed product: present, its block the product's,
// its version the announced one, its signature good.
void CheckPackage(const fs::path& site, const FeedListing& listing,
                  const std::vector<TrustedKey>& keys, const std::string& location,
                  Findings& findings) {
  // The caller has already required a whole product number from 11 to 998, so this cast is exact.
  const int32_t id = static_cast<int32_t>(listing.product);
  const std::string what = "product " + std::to_string(id) + " (" + location + ")";
  const fs::path path = site / location;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    findings.Fail(what + ": the package is missing; wizards cannot download it");
    return;
  }
  const auto record = ReadPackageRecord(path.string());
  if (!record) {
    findings.Fail(what + ": no information block; wizards ask to download it again and again");
    return;
  }
  // good keeps the closing ok line from appearing once any failure was recorded; a version that
  // differs without being older warns but leaves good set.
  bool good = true;
  if (record->id != id) {
    findings.Fail(what + ": the block's ID is " + std::to_string(record->id) +
                  ", not the product's number");
    good = false;
  }
  // The caller skips records without a version, so the version is present here.
  const std::string& announced = *listing.version;
  // A true result from CompareVersions is reported as the package being older than the announced
  // version.
  if (CompareVersions(record->version, announced)) {
    findings.Fail(what + ": the package carries version " + Utf8(record->version) +
                  ", older than the " + Utf8(announced) + " the feed announces");
    good = false;
  } else if (record->version != announced) {
    findings.Warn(what + ": the package carries version " + Utf8(record->version) +
                  ", the feed announces " + Utf8(announced) +
                  " (a publish that stopped before its feed?)");
  }
  // The signature is checked even after earlier failures, so one package can give several failure
  // lines.
  const SignatureCheck signature = CheckSignature(path.string(), keys);
  if (!signature.heldBy) {
    findings.Fail(what + ": the package " + SignatureText(signature, keys.size()) +
                  "; signed wizards refuse it");
    good = false;
  }
  if (good) {
    findings.Ok(what + ": " + Utf8(record->name) + " " + Utf8(record->version) + ", " +
                SignatureText(signature, keys.size()));
  }
}

void CheckLibrary(const fs::path& site, const std::vector<TrustedKey>& keys, Findings& findings) {
  const fs::path path = site / kLibraryPath;
  const auto bytes = ReadWholeFile(path.string());
  if (!bytes) {
    findings.Fail(std::string(kLibraryPath) +
                  " is missing: a wizard without the library cannot unpack anything");
    return;
  }
  const LibraryFacts facts = ReadLibraryFacts(*bytes);
  const SignatureCheck signature = CheckSignature(path.string(), keys);
  // Only the first problem is reported: not a Windows library, then no held signature, then a
  // missing or too old version.
  if (!facts.isPe) {
    findings.Fail(std::string(kLibraryPath) + " is not a Windows library");
  } else if (!signature.heldBy) {
    findings.Fail(std::string(kLibraryPath) + " " + SignatureText(signature, keys.size()) +
                  "; signed wizards refuse it");
  } else if (!facts.version || *facts.version < kOldestUsableArchiveLibrary) {
    findings.Fail(std::string(kLibraryPath) + " is version " +
                  (facts.version ? FormatFileVersion(*facts.version) : "(none)") +
                  ": signed wizards use " + FormatFileVersion(kOldestUsableArchiveLibrary) +
                  " or later, and cannot unpack a package with an older one");
  } else {
    findings.Ok(std::string(kLibraryPath) + ": version " +
                (facts.version ? FormatFileVersion(*facts.version) : "(none)") + ", " +
                MachineName(facts.machine) + ", " + SignatureText(signature, keys.size()));
  }
}

}  // namespace

int CheckSite(const fs::path& site, const std::vector<TrustedKey>& keys) {
  Findings findings;
  std::set<std::string> checked = {kLibraryPath};
  if (const auto text = CheckFeed(site, findings)) {
    const auto listings = ListedRecords(*text);
    findings.Ok("cu.txt decodes: " + std::to_string(listings.size()) + " records");
    std::set<double> seen;
    for (const FeedListing& listing : listings) {
      const std::string where = "record " + std::to_string(listing.record + 1);
      // Duplicates are found by the raw number before the range check, so a second record for
      // product 12 is warned about and never reaches CheckPackage.
      if (!seen.insert(listing.product).second) {
        findings.Warn(where + " lists product " + NumberText(listing.product) +
                      " again; wizards read only its first record");
        continue;
      }
      const double number = listing.product;
      // A product must be a whole number from 11 to 998; 12.5 or 999 only warn and are skipped.
      if (number != std::floor(number) || number < 11 || number > 998) {
        findings.Warn(where + ": product number " + NumberText(number) +
                      " names no package a wizard started with \"yfN\" fetches (11 to 998)");
        continue;
      }
      if (!listing.version) {
        findings.Fail(where +
                      ": the title field has no \"_\" before a version; wizards of "
                      "product " +
                      std::to_string(static_cast<int>(number)) + " find none");
        continue;
      }
      // The site-relative location comes from the product's "N.7z" name through the server's
      // mapping; recording it lets the dowfile sweep pass over it.
      const std::string location = server::DownloadLocation(
          server::MappedDownloadName(std::to_string(static_cast<int>(number)) + ".7z"));
      checked.insert(location);
      CheckPackage(site, listing, keys, location, findings);
    }
  }
  CheckLibrary(site, keys, findings);

  std::error_code ec;
  // Only the site's top level is scanned here; leftovers inside dowfile/ are caught by the sweep
  // below. A folder that cannot be read leaves ec set and yields no entries.
  for (const auto& entry : fs::directory_iterator(site, ec)) {
    if (IsPublishLeftover(entry.path().filename().string())) {
      findings.Warn(entry.path().filename().string() +
                    " was left by a publish that was stopped; the next publish removes it");
    }
  }
  // Whatever else dowfile/ serves must be signed too: game packages, files
  // put there by hand.
  for (auto it = fs::recursive_directory_iterator(site / "dowfile", ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Directories and other non-regular entries are passed over, though the iterator still
    // descends into subfolders.
    if (!it->is_regular_file()) continue;
    const std::string relative = fs::relative(it->path(), site).string();
    // The library and each listed package were checked above and are not checked again.
    if (checked.contains(relative)) continue;
    if (IsPublishLeftover(it->path().filename().string())) {
      findings.Warn(relative +
                    " was left by a publish that was stopped; the next publish "
                    "removes it");
      continue;
    }
    const SignatureCheck signature = CheckSignature(it->path().string(), keys);
    if (signature.heldBy) {
      findings.Ok(relative + ": " + SignatureText(signature, keys.size()));
    } else {
      findings.Fail(relative + " " + SignatureText(signature, keys.size()) +
                    "; signed wizards refuse it");
    }
  }
  std::cout << site.string() << ": " << findings.failures() << " problems that make wizards fail, "
            << findings.warnings() << " warnings\n";
  // Warnings never change the exit code.
  return findings.failures() == 0 ? 0 : kSiteFails;
}

}  // namespace orvane::tools
