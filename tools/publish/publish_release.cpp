/*
 * Publishes one product version into a site folder in phases. First it checks the values, keys,
 * product folder and the site's current feed without touching the site. Then it takes SiteLock and
 * builds the package, the library when needed, and the new feed as StagedFile objects under the
 * site, or in a ScratchFolder for a dry run, verifying each. Only then are they placed, package
 * and library before the feed, while SignalsHeld defers polite signals. A failed placement undoes
 * the earlier ones, and each refusal goes through Refuse, which says nothing was changed.
 */
#include "publish_release.h"

#include <signal.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>

#include "base/text.h"
#include "feed_document.h"
#include "gbk_conversion.h"
#include "install/archive_library_version.h"
#include "library_file.h"
#include "package/package_file.h"
#include "package/package_info.h"
#include "product_folder.h"
#include "server_rules.h"
#include "signature_commands.h"
#include "signing.h"
#include "site_feed.h"
#include "site_files.h"
#include "startup/feed_hex_text.h"
#include "startup/feed_rules.h"
#include "startup/feed_version.h"
#include "tool_files.h"

namespace orvane::tools {

namespace fs = std::filesystem;

namespace {

// A wizard started with "yfN" fetches N.7z only for these numbers.
constexpr int32_t kFirstProduct = 11;
// Product numbers are checked against both bounds. For example, 10 and 999 are refused.
constexpr int32_t kLastProduct = 998;
// Both paths are relative to the site folder.
constexpr char kLibraryPath[] = "dowfile/7-zip32.dll";
constexpr char kFeedPath[] = "cu.txt";

// A test stops a publish dead at a named step, as a crash or kill -9 would,
// to see what the site serves then.
void Step(std::string_view name) {
  // Only an exact match of the variable with the step name acts; without the variable, Step does
  // nothing.
  const char* at = std::getenv("ORVANE_PUBLISH_TEST_KILL_AT");
  // SIGKILL cannot be caught or blocked, so no destructor or undo runs, just as after a crash.
  // SignalsHeld does not stop it either.
  if (at != nullptr && name == at) ::raise(SIGKILL);
}

int Refuse(const std::string& message) {
  std::cerr << "orvane-publish: " << message << "\norvane-publish: nothing was changed\n";
  // Every refusal prints the same closing line and returns kPublishRefused.
  return kPublishRefused;
}

// Ctrl-C, a hang-up or a polite kill wait until every file is in place,
// so that they cannot stop a publish between its renames.
class SignalsHeld {
 public:
  // The four signals are blocked and the previous mask is saved. A signal that arrives stays
  // pending and is delivered once the destructor restores the mask.
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, s);
    ::sigprocmask(SIG_BLOCK, &held, &old_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  // Not copyable, so the saved mask is restored exactly once.
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  // "YYYY-MM-DD" is ten characters plus the NUL, well within 16.
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

// Wizards compare versions part by part as numbers and ignore anything
// after a part's digits; a version is therefore nothing but those numbers.
bool IsVersionText(std::string_view version) {
  // At most four dot-separated parts, each 1 to 9 digits, so every part fits a 32-bit number.
  // "1.10.2" passes; "2.0-beta", "1..2" and "1.2.3.4.5" are refused.
  const auto parts = SplitAt(version, '.');
  if (parts.size() > 4) return false;
  for (const std::string& part : parts) {
    if (part.empty() || part.size() > 9 || part.find_first_not_of("0123456789") != part.npos) {
      return false;
    }
  }
  return true;
}

std::string Utf8(std::string_view gbk) {
  return GbkToUtf8(gbk).value_or("(not GBK text)");
}

bool WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing first means a write error that shows up when the buffer is flushed is also reported.
  file.close();
  return static_cast<bool>(file);
}

// The site's feed text: empty for a site without one; none when a feed is
// there but no wizard could read it.
std::optional<std::string> SiteFeedText(const fs::path& site, std::string& error) {
  std::error_code ec;
  // A site without cu.txt is a first publish; its feed is the empty text.
  if (!fs::exists(site / kFeedPath, ec)) return std::string();
  const auto document = ReadWholeFile((site / kFeedPath).string());
  const auto payload = document ? FeedPayload(*document) : std::nullopt;
  if (!payload) {
    error = "the site's cu.txt holds no feed between two \"$Orvane$\" markers";
  } else if (std::string text = DecodeHexText(*payload); !text.empty() || payload->empty()) {
    return text;
  } else {
    error = "the site's cu.txt does not decode";
  }
  error += ": no wizard can read it now; mend it (orvane-scramble) or remove it first";
  return std::nullopt;
}

// `publish` says whether the given library replaces the site's. `why` is the text printed for it.
// `givenSigned` tells whether the given file already has a signature, so no trailer is appended to
// it.
struct LibraryPlan {
  bool publish = false;
  std::string why;
  std::string given;  // the given file's bytes
  bool givenSigned = false;
  LibraryFacts facts;
};

// Whether the site needs the given library: it has none, an older one, or
// one its wizards would refuse.
std::optional<LibraryPlan> PlanLibrary(const PublishRequest& r, const std::vector<TrustedKey>& keys,
                                       std::string& error) {
  LibraryPlan plan;
  const fs::path onSite = r.site / kLibraryPath;
  std::error_code ec;
  const bool siteHasOne = fs::exists(onSite, ec);
  // The site's library is checked only if it exists; otherwise the check stays default, with no
  // key holding.
  const SignatureCheck siteCheck =
      siteHasOne ? CheckSignature(onSite.string(), keys) : SignatureCheck{};
  // Without --library the site's library is always kept. A library whose signature fails is kept
  // too, with a warning in `why`; only a missing one refuses.
  if (!r.library) {
    if (!siteHasOne) {
      error = "the site has no 7-zip32.dll, which wizards fetch when they lack it: give --library";
      return std::nullopt;
    }
    plan.why = siteCheck.heldBy ? "kept" : "kept, but its signature does not hold: give --library";
    return plan;
  }
  const auto given = ReadWholeFile(r.library->string());
  if (!given) {
    error = "cannot read " + r.library->string();
    return std::nullopt;
  }
  plan.given = *given;
  plan.facts = ReadLibraryFacts(*given);
  if (!plan.facts.isPe || !plan.facts.version) {
    error = r.library->string() + " is not a Windows library with a version record; give the " +
            "build's 7-zip32.dll";
    return std::nullopt;
  }
  if (*plan.facts.version < kOldestUsableArchiveLibrary) {
    error = r.library->string() + " is version " + FormatFileVersion(*plan.facts.version) +
            ": signed wizards use " + FormatFileVersion(kOldestUsableArchiveLibrary) +
            " or later (they hold packages open for writing, which older ones cannot read)";
    return std::nullopt;
  }
  const SignatureCheck givenCheck = CheckSignature(r.library->string(), keys);
  plan.givenSigned = givenCheck.present;
  // A given library signed by a foreign key is refused. An unsigned one is signed later with the
  // publish key.
  if (givenCheck.present && !givenCheck.heldBy) {
    error = r.library->string() + " is signed, but by none of the public keys given";
    return std::nullopt;
  }
  const std::string version = FormatFileVersion(*plan.facts.version);
  if (!siteHasOne) {
    plan.publish = true;
    plan.why = "the site had none";
    return plan;
  }
  const auto site = ReadWholeFile(onSite.string());
  const LibraryFacts siteFacts = ReadLibraryFacts(site.value_or(""));
  // The order of cases matters. A site library whose signature fails is replaced whatever its
  // version. Then a missing or older version is replaced. Equal and newer site versions are kept.
  if (!siteCheck.heldBy) {
    plan.publish = true;
    plan.why = "the site's one is not signed by the keys given";
  } else if (!siteFacts.version || *siteFacts.version < *plan.facts.version) {
    plan.publish = true;
    plan.why = "the site had version " +
               (siteFacts.version ? FormatFileVersion(*siteFacts.version) : "(none)");
  } else if (*siteFacts.version == *plan.facts.version) {
    // When a file carries a signature, only its first signedSize bytes are compared. The same DLL
    // signed on the site but unsigned as given counts as the same library.
    const auto content = [](const std::string& bytes, const SignatureCheck& check) {
      return std::string_view(bytes).substr(0, check.present ? check.signedSize : bytes.size());
    };
    plan.why = content(*site, siteCheck) == content(*given, givenCheck)
                   ? "kept: the site has the same library"
                   : "kept: the site's one has the same version " + version +
                         " but other bytes; raise the version to publish this one";
  } else {
    plan.why = "kept: the site has the newer version " + FormatFileVersion(*siteFacts.version);
  }
  return plan;
}

}  // namespace

int Publish(const PublishRequest& r) {
  // --- values, keys and folder: everything checked before the site is touched
  TextValues text = r.values;
  // The date defaults to today's local date. The description may stay absent.
  if (!text.date) text.date = Today();
  // Refuses while any of these four values is missing; ValueFor gives a pointer to the value's
  // optional.
  for (std::string_view key : {"id", "name", "file-name", "version"}) {
    if (!ValueFor(text, key)->has_value()) {
      return Refuse("give the product's " + std::string(key) + " (--" + std::string(key) +
                    " or a values file)");
    }
  }
  std::string error;
  const auto block = BlockValuesFrom(text, error);
  if (!block) return Refuse(error);
  // `id` is present here, because BlockValuesFrom succeeded after the id was found present.
  const int32_t id = *block->id;
  if (id < kFirstProduct || id > kLastProduct) {
    return Refuse(
        "product numbers run from 11 to 998: a wizard started with \"yfN\" fetches N.7z "
        "only for those");
  }
  if (!IsVersionText(*text.version)) {
    return Refuse("the version \"" + *text.version + "\" must be one to four whole numbers " +
                  "separated by dots: wizards compare versions part by part as numbers");
  }
  // The name and the date also appear in the feed record, so they must pass the feed's field
  // rules.
  for (const auto& [what, value] :
       {std::pair{"the name", &block->name}, std::pair{"the date", &block->date}}) {
    if (const std::string p = FeedFieldProblem(what, **value, false); !p.empty()) {
      return Refuse(p);
    }
  }

  const auto trusted = ParseTrustedKeys(r.publicKeys, error);
  if (!trusted) return Refuse(error);
  const Pkey key = ReadPrivateKeyFile(r.signKeyPath, error);
  const auto publicKey = key ? PublicKeyOf(*key, error) : std::nullopt;
  if (!publicKey) return Refuse(error);
  size_t keyNumber = 0;
  while (keyNumber < trusted->size() && (*trusted)[keyNumber].bytes != *publicKey) ++keyNumber;
  if (keyNumber == trusted->size()) {
    return Refuse("the signing key " + r.signKeyPath + " (public key " +
                  FormatPublicKey(*publicKey) + ") is none of the public keys given: wizards " +
                  "built with those would refuse everything it signs");
  }

  // An unpack-only package has no main program, so the folder only needs to hold a file.
  const bool unpackOnly = *block->fileName == kExtractOnlyFileName;
  if (const std::string p = ProductFolderProblem(r.folder, unpackOnly ? "" : *text.fileName);
      !p.empty()) {
    return Refuse(p);
  }

  std::error_code ec;
  if (!fs::is_directory(r.site, ec)) {
    return Refuse(r.site.string() + " is not a folder (make it first for a new site)");
  }
  // The lock is taken before the feed is read, so no other publish can change the feed between
  // this read and the placement.
  SiteLock lock(r.site);
  if (!lock.held()) return Refuse("another publish into " + r.site.string() + " is running");
  Step("lock");

  // --- what the site lists now
  const auto feedText = SiteFeedText(r.site, error);
  if (!feedText) return Refuse(error);
  const auto listed = ProductListing(*feedText, id);
  const std::string& version = *block->version;
  // The new version must be newer than the listed one. When neither compares older than the other,
  // they are equal, and only --allow-same-version lets an equal version through.
  if (listed && listed->version && !CompareVersions(*listed->version, version)) {
    const bool same = !CompareVersions(version, *listed->version);
    if (!same || !r.allowSameVersion) {
      return Refuse("version " + *text.version + " is not newer than " + Utf8(*listed->version) +
                    ", which the feed lists for product " + std::to_string(id) +
                    (same ? " (--allow-same-version publishes it again)" : ""));
    }
  }
  const auto library = PlanLibrary(r, *trusted, error);
  if (!library) return Refuse(error);

  // --- everything made aside: in the site's folders under temporary names,
  // or for a dry run in a scratch folder
  if (!r.dryRun) {
    // Temporary files left by an earlier stopped publish are removed only on a real run; a dry run
    // leaves the site untouched.
    RemoveLeftovers(r.site);
    RemoveLeftovers(r.site / "dowfile");
  }
  std::optional<ScratchFolder> scratch;
  if (r.dryRun) scratch.emplace();
  const fs::path stage = r.dryRun ? scratch->path() : r.site;
  // Recorded before the folder is created, so that MadeFolder removes only a dowfile/ that this
  // run made.
  const bool madeDowfile = !fs::exists(stage / "dowfile", ec);
  fs::create_directories(stage / "dowfile", ec);
  if (ec) return Refuse("cannot make " + (stage / "dowfile").string() + ": " + ec.message());
  // An empty dowfile/ that a failed first publish made is no change worth
  // keeping.
  struct MadeFolder {
    fs::path path;
    bool keep = false;
    ~MadeFolder() {
      std::error_code ignored;
      if (!path.empty() && !keep) fs::remove(path, ignored);
    }
  } madeFolder{madeDowfile && !r.dryRun ? r.site / "dowfile" : fs::path()};

  // The wizard asks for N.7z, and the server maps that name to the file kept under dowfile/.
  const std::string packageLocation =
      server::DownloadLocation(server::MappedDownloadName(std::to_string(id) + ".7z"));
  StagedFile package(stage / packageLocation);
  Step("pack");
  if (!PackFolder(r.folder, package.path(), error)) return Refuse(error);
  Step("stamp");
  uint64_t blockSize = 0;
  if (!StampPackage(package.path().string(), *block, key.get(), blockSize, error)) {
    return Refuse(error);
  }
  Step("verify");
  // The block is read back field by field; an absent description must read back as the empty text.
  const auto record = ReadPackageRecord(package.path().string());
  if (!record || record->id != id || record->name != *block->name ||
      record->fileName != *block->fileName || record->version != version ||
      record->date != *block->date || record->description != block->description.value_or("")) {
    return Refuse("the package's block does not read back as written");
  }
  // The signature is checked against the trusted keys even though the signing key matched one, so
  // a bad stamp is caught before anything is placed.
  const SignatureCheck packageSignature = CheckSignature(package.path().string(), *trusted);
  if (!packageSignature.heldBy) return Refuse("the package's signature does not hold");
  Step("unpack");
  size_t files = 0;
  // The package is unpacked with the same reader the wizard uses and compared with the folder.
  if (!MatchesFolder(package.path(), r.folder, files, error)) return Refuse(error);
  if (!package.Flush(error)) return Refuse(error);
  // The size is printed in the summary.
  const uint64_t packageSize = fs::file_size(package.path(), ec);

  std::optional<StagedFile> stagedLibrary;
  if (library->publish) {
    Step("library");
    stagedLibrary.emplace(stage / kLibraryPath);
    if (!WriteFile(stagedLibrary->path(), library->given)) {
      return Refuse("cannot write " + stagedLibrary->path().string());
    }
    // A trailer is appended only to an unsigned library, with the publish key. The signature is
    // checked afterwards either way.
    if (!library->givenSigned &&
        !AppendSignatureTrailer(stagedLibrary->path().string(), *key, error)) {
      return Refuse(error);
    }
    if (!CheckSignature(stagedLibrary->path().string(), *trusted).heldBy) {
      return Refuse("the library's signature does not hold");
    }
    if (!stagedLibrary->Flush(error)) return Refuse(error);
  }

  Step("feed");
  // WithProductRecord replaces this product's record or appends one, keeping the others in order.
  const std::string newFeed =
      WithProductRecord(*feedText, id, FeedRecord(*block->date, id, *block->name, version));
  const ScrambleResult document = EncodeFeedDocument(newFeed);
  if (!document.error.empty()) return Refuse(document.error);
  // Read back as a wizard reads it.
  const FeedEvaluation seen = EvaluateFeed(id, "", document.text);
  if (seen.title != *block->name || seen.versionText != VersionLine(version, *block->date)) {
    return Refuse("the new feed does not read back as written");
  }
  StagedFile feed(stage / kFeedPath);
  if (!WriteFile(feed.path(), document.text)) return Refuse("cannot write " + feed.path().string());
  if (!feed.Flush(error)) return Refuse(error);

  // --- what changes
  const auto changed = [&](const std::string& verb) {
    return r.dryRun ? "would be " + verb : verb;
  };
  std::cout << "product " << id << " " << *text.name << ", version " << *text.version
            << (listed && listed->version ? " (the feed listed " + Utf8(*listed->version) + ")"
                                          : " (new in the feed)")
            << "\n  package  " << packageLocation << ": "
            << changed(fs::exists(r.site / packageLocation, ec) ? "replaced" : "added") << ", "
            << packageSize << " bytes, " << files
            << " files unpacked by our reader and compared with the folder, signed with key "
            << keyNumber + 1 << " of " << trusted->size() << "\n  library  " << kLibraryPath << ": "
            << (library->publish ? changed("published") + ", version " +
                                       FormatFileVersion(*library->facts.version) + " (" +
                                       MachineName(library->facts.machine) + "): " + library->why
                                 : library->why)
            << "\n  feed     " << kFeedPath << ": the record of product " << id << " "
            << changed(listed ? "replaced" : "added") << ", " << ListedRecords(newFeed).size() - 1
            << " other records kept\n";
  // A non-x86 library is only warned about, not refused.
  if (library->publish && library->facts.machine != kMachineX86) {
    std::cout << "  warning: this library is " << MachineName(library->facts.machine)
              << "; 32-bit wizards cannot load it\n";
  }
  if (r.dryRun) {
    std::cout << "dry run: nothing in " << r.site.string() << " was changed\n";
    return 0;
  }

  // --- in place: the package and the library first, the feed that
  // announces them last; a failure puts back what was replaced
  {
    // Held from the first placement until all three files are settled; a deferred Ctrl-C arrives
    // at the end of the block.
    const SignalsHeld held;
    Step("place-package");
    // A failure here has placed nothing, so there is nothing to undo.
    if (!package.Place(error)) return Refuse(error);
    madeFolder.keep = true;
    Step("place-library");
    if (stagedLibrary && !stagedLibrary->Place(error)) {
      package.Undo();
      return Refuse(error);
    }
    Step("place-feed");
    if (!feed.Place(error)) {
      if (stagedLibrary) stagedLibrary->Undo();
      package.Undo();
      return Refuse(error);
    }
    // Both folders are flushed after all renames and before any Settle.
    FlushFolder(r.site / "dowfile");
    FlushFolder(r.site);
    Step("settle");
    package.Settle();
    if (stagedLibrary) stagedLibrary->Settle();
    feed.Settle();
  }
  std::cout << "published product " << id << " version " << *text.version << " into "
            << r.site.string() << "\n";
  return 0;
}

}  // namespace orvane::tools
