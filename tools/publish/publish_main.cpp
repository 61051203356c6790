// orvane-publish: the studio publishes a release with one command, and
// audits a site as every wizard will see it.
#include <iostream>
#include <string>
#include <vector>

#include "package_stamping.h"
#include "publish_release.h"
#include "signature_commands.h"
#include "site_check.h"
#include "tool_arguments.h"

namespace {

using namespace orvane;

// UTF-8 for the terminal, whatever the execution character set of narrow
// literals (GBK in this build).
constexpr const char8_t* kUsageText =
    u8R"(usage: orvane-publish --site SITE --folder PRODUCT_FOLDER [--values FILE]
                      [--id N] [--name TEXT] [--file-name TEXT] [--version TEXT]
                      [--date TEXT] [--description TEXT]
                      --sign-key PRIVATE_KEY_FILE
                      (--public-key HEX[,HEX...] | --public-key-file FILE)
                      [--library 7-zip32.dll] [--allow-same-version] [--dry-run]
       orvane-publish check SITE (--public-key HEX[,HEX...] | --public-key-file FILE)

Publishes one version of one product into the site folder SITE, the folder
the update server (or nginx, scripts/studio-site.sh) serves:
  1. packs PRODUCT_FOLDER with 7zz into a 7z archive;
  2. stamps its information block (the values below) and signs it with the
     private key, which must be one of the public keys given;
  3. reads the block back, checks the signature against the public keys,
     unpacks the package with our own 7z reader (the one in 7-zip32.dll)
     and compares it with PRODUCT_FOLDER file by file;
  4. writes it as dowfile/N.rar, the name the wizard asks for N.7z under;
  5. publishes the archiver library (--library, signed here when it is not
     yet) when the site has none, an older version (by its version record),
     or one the keys do not hold for;
  6. replaces the product's record in the feed cu.txt, or adds it at the
     end, keeping every other record and their order, and scrambles it.
Every file is made complete under a temporary name in its own folder and
then renamed into place, the feed last: a wizard that is downloading keeps
the file it began with, and a publish that fails or is stopped leaves the
site serving what it served. One publish at a time per site.

Values (UTF-8, stored in GBK; a values file holds "key=value" lines with
the keys id, name, file-name, version, date and description; options win):
  --id N            the product number, 11 to 998 (the wizard's "yfN")
  --name TEXT       the name, up to 29 GBK bytes; also the feed's title
  --file-name TEXT  the main program in the folder, up to 99 bytes
                    ("解压缩": the package is only unpacked, into the folder
                    the description names)
  --version TEXT    one to four numbers separated by dots, up to 29 bytes;
                    it must be newer than the version the feed lists
  --date TEXT       the release date, up to 19 bytes (default: today)
  --description TEXT  up to 199 bytes
Refused, with nothing changed: a value that does not fit its field or would
break the feed ("@", "|"; "_" in the version), a version not newer than
the listed one (unless --allow-same-version and equal), a folder without
the main program, a signing key that is none of the public keys, a site
without a library and no --library, a site feed no wizard can read.
--dry-run does all the work in a scratch folder and prints what would
change.

check  audits SITE as every wizard sees it: the feed decodes; each product
       it lists has its package dowfile/N.rar, whose block carries the
       product's number as ID and the announced version, signed by one of
       the keys; dowfile/7-zip32.dll is there and signed; every other file
       in dowfile/ is signed. One line per finding ("ok:", "warning:",
       "FAILED:"), then a count.

Exit codes: 0 done (check: no wizard would fail), 1 refused or failed
(check: some wizard would fail), 2 usage error.
)";
// Reinterprets the char8_t text so the UTF-8 bytes can go through ordinary narrow streams.
const char* const kUsage = reinterpret_cast<const char*>(kUsageText);

int Usage(const std::string& message) {
  return tools::UsageError("orvane-publish", message, kUsage);
}

// --public-key or --public-key-file, as the build constant's text.
bool TakeKeys(const std::string& option, const std::string& value, std::string& keys,
              std::string& error) {
  if (option == "--public-key") {
    keys = value;
    return true;
  }
  const auto text = tools::ReadPublicKeyFile(value);
  if (!text) error = "cannot read " + value;
  if (text) keys = *text;
  return text.has_value();
}

int Check(const std::vector<std::string>& args) {
  // check takes exactly SITE, one key option and its value; anything else exits 2.
  if (args.size() != 4 || (args[2] != "--public-key" && args[2] != "--public-key-file")) {
    return Usage("check takes SITE and --public-key or --public-key-file");
  }
  // A key file that cannot be read exits with 1, as a failure, not 2 as a usage error.
  std::string keysText, error;
  if (!TakeKeys(args[2], args[3], keysText, error)) {
    std::cerr << "orvane-publish: " << error << "\n";
    return 1;
  }
  // Key text that does not parse stops the run here, before CheckSite looks at the site.
  const auto keys = tools::ParseTrustedKeys(keysText, error);
  if (!keys) {
    std::cerr << "orvane-publish: " << error << "\n";
    return 1;
  }
  // CheckSite's result is the process exit code: 0 when no wizard would fail, 1 otherwise.
  return tools::CheckSite(args[1], *keys);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (tools::PrintedHelp(args, kUsage)) return 0;
  // "check" is recognised only as the first argument; anywhere else it falls to "unknown option".
  if (!args.empty() && args[0] == "check") return Check(args);

  tools::PublishRequest request;
  tools::TextValues fromFile, fromOptions;
  std::string error;
  // The publish form has no command word, so parsing starts at index 0.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The two flags take no value and are handled before the value check.
    if (a == "--dry-run") {
      request.dryRun = true;
      continue;
    }
    if (a == "--allow-same-version") {
      request.allowSameVersion = true;
      continue;
    }
    // Every other option takes a value. An unknown option at the very end therefore reports "needs
    // a value" instead of "unknown option".
    if (i + 1 >= args.size()) return Usage(a + " needs a value");
    const std::string& value = args[++i];
    // A repeated option keeps its last value.
    if (a == "--site") {
      request.site = value;
    } else if (a == "--folder") {
      request.folder = value;
    } else if (a == "--sign-key") {
      request.signKeyPath = value;
    } else if (a == "--library") {
      request.library = value;
    } else if (a == "--public-key" || a == "--public-key-file") {
      // A later --public-key or --public-key-file replaces the keys an earlier one gave, because
      // TakeKeys assigns.
      if (!TakeKeys(a, value, request.publicKeys, error)) {
        std::cerr << "orvane-publish: " << error << "\n";
        return 1;
      }
    } else if (a == "--values") {
      // A values file that cannot be read or parsed stops the run with exit 1.
      if (!tools::ReadValuesFile(value, fromFile, error)) {
        std::cerr << "orvane-publish: " << error << "\n";
        return 1;
      }
    } else if (auto* slot = a.starts_with("--")
                                ? tools::ValueFor(fromOptions, std::string_view(a).substr(2))
                                : nullptr) {
      *slot = value;
    } else {
      return Usage("unknown option " + a);
    }
  }
  // Required options are checked after parsing, so their order is free. Missing product values are
  // left for Publish to refuse.
  if (request.site.empty()) return Usage("--site is required");
  if (request.folder.empty()) return Usage("--folder is required");
  if (request.signKeyPath.empty()) return Usage("--sign-key is required");
  if (request.publicKeys.empty()) return Usage("--public-key or --public-key-file is required");
  // Command-line values overlay the values file's.
  request.values = tools::Overlaid(fromFile, fromOptions);
  // Publish's return value becomes the exit code.
  return tools::Publish(request);
}
