// orvane-stamp: appends the information block the wizard reads at the end
// of a package, shows the block of an existing package, and signs and
// checks what the studio publishes.
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "gbk_conversion.h"
#include "package/info_block.h"
#include "package/package_file.h"
#include "package_stamping.h"
#include "signature_commands.h"
#include "tool_arguments.h"
#include "tool_files.h"

namespace {

using namespace orvane;
using tools::Fail;
using tools::kExitNoBlock;
using tools::kExitOk;

// UTF-8 for the terminal, whatever the execution character set of narrow
// literals (GBK in this build).
constexpr const char8_t* kUsageText =
    u8R"(usage: orvane-stamp write PACKAGE [--values FILE] [--id N] [--name TEXT]
                           [--file-name TEXT] [--version TEXT] [--date TEXT]
                           [--description TEXT] [--sign-key PRIVATE_KEY_FILE]
       orvane-stamp read PACKAGE [--raw]
       orvane-stamp keygen PRIVATE_KEY_FILE
       orvane-stamp public-key PRIVATE_KEY_FILE
       orvane-stamp sign FILE --key PRIVATE_KEY_FILE
       orvane-stamp verify FILE (--public-key HEX[,HEX...] | --public-key-file F)

write  appends the information block to PACKAGE (any file, usually the
       product's 7z archive). Only the values given are written. Texts are
       UTF-8 and are stored in GBK; each must fit its field: name 29 bytes,
       file name 99, version 29, date 19, description 199 (GBK bytes; a
       Chinese character takes two). The stamped file must be longer than
       2500 bytes, and a file that already carries a block is refused.
       --values FILE reads "key=value" lines (UTF-8) with the keys id, name,
       file-name, version, date and description; options given on the
       command line win over the file.
       A file name of "解压缩" makes the wizard only unpack the package into
       the folder named by the description.
       --sign-key ends the block with a signature line ("SIG=" and 128 hex
       digits) over every byte before it.
read   prints the block of PACKAGE, one "key=value" line each, in UTF-8
       (--raw: the block's lines as GBK bytes).
keygen makes an ECDSA P-256 key pair: the private key goes to a new file
       (PEM, PKCS#8, readable by its owner only; an existing file is never
       replaced), the public key is printed as 128 hex digits, the form the
       wizard's build takes (ORVANE_PACKAGE_PUBLIC_KEYS).
public-key
       prints the public key of a private key file, the same way.
sign   appends a signature trailer (64 bytes and "OrvaneSignature1") to a
       file that is not a package: the archiver library, a game package.
verify checks the signature line of a file with an information block, or
       else its trailer, against the keys given (the build constant's form;
       --public-key-file reads it from a file, one key a line allowed), and
       prints what it found and which key holds.

Exit codes: 0 done (verify: valid), 1 refused or failed, 2 usage error,
3 (read) no block, 4 (verify) unsigned, or signed by none of the keys.
)";
const char* const kUsage = reinterpret_cast<const char*>(kUsageText);

// Values are converted and checked by BlockValuesFrom before any key file is opened, so a bad
// value fails without reading the key. Without --sign-key, `key` stays empty: StampPackage then
// gets a null key, and the message leaves out the signature line.
int Write(const std::string& package, const tools::TextValues& text,
          const std::optional<std::string>& signKeyPath) {
  std::string error;
  const auto values = tools::BlockValuesFrom(text, error);
  if (!values) return Fail(error);
  tools::Pkey key;
  if (signKeyPath) {
    key = tools::ReadPrivateKeyFile(*signKeyPath, error);
    if (!key) return Fail(error);
  }
  uint64_t appended = 0;
  if (!tools::StampPackage(package, *values, key.get(), appended, error)) return Fail(error);
  // With an error_code, a failing size lookup after a successful stamp reports through `ec`
  // instead of throwing.
  std::error_code ec;
  std::cout << "stamped " << package << ": " << appended << " bytes of block"
            << (key ? " with its signature line, " : ", ")
            << std::filesystem::file_size(package, ec) << " bytes in all\n";
  return kExitOk;
}

// Only the package's tail is read. LocateInfoBlock gets the whole file's size with those bytes. A
// missing block exits with kExitNoBlock (3), so a script can tell it apart from an unreadable file
// (1).
int Read(const std::string& package, bool raw) {
  const auto tail = ReadPackageTail(package);
  if (!tail) return Fail("cannot read " + package);
  const auto block = LocateInfoBlock(tail->fileSize, tail->bytes);
  if (!block) return Fail(package + " carries no information block", kExitNoBlock);
  // --raw prints the block's bytes unchanged, still in GBK.
  if (raw) {
    std::cout.write(block->data(), static_cast<std::streamsize>(block->size()));
    return kExitOk;
  }
  PackageRecord record;
  // ParseInfoBlock's result is not checked; whatever it put into `record` is printed.
  ParseInfoBlock(*block, record);
  // A field that is not valid GBK prints as "(not GBK text)" instead of stopping the listing.
  auto show = [](std::string_view gbk) { return tools::GbkToUtf8(gbk).value_or("(not GBK text)"); };
  std::cout << "id=" << record.id << "\nname=" << show(record.name)
            << "\nfile-name=" << show(record.fileName) << "\nversion=" << show(record.version)
            << "\ndate=" << show(record.date) << "\ndescription=" << show(record.description)
            << "\n";
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // --help is honoured before the command word is looked at.
  if (tools::PrintedHelp(args, kUsage)) return kExitOk;
  auto usage = [](const std::string& message) {
    return tools::UsageError("orvane-stamp", message, kUsage);
  };
  const std::string command = args.empty() ? "" : args[0];
  // Every command needs its file, so two arguments are the least: "orvane-stamp read" alone is a
  // usage error (exit 2), as is an unknown command.
  if (args.size() < 2 || (command != "write" && command != "read" && command != "keygen" &&
                          command != "public-key" && command != "sign" && command != "verify")) {
    return usage("say write, read, keygen, public-key, sign or verify, and the file");
  }
  // args[1] is the package for write and read, the private key file for keygen and public-key, and
  // the file for sign and verify.
  const std::string& package = args[1];
  if (command == "read") {
    if (args.size() == 2) return Read(package, false);
    if (args.size() == 3 && args[2] == "--raw") return Read(package, true);
    return usage("read takes only --raw");
  }
  if (command == "keygen" || command == "public-key") {
    if (args.size() != 2) return usage(command + " takes only the private key file");
    return command == "keygen" ? tools::MakeKey(package) : tools::ShowPublicKey(package);
  }
  if (command == "sign") {
    if (args.size() != 4 || args[2] != "--key") return usage("sign takes FILE --key KEY_FILE");
    return tools::SignWithTrailer(package, args[3]);
  }
  if (command == "verify") {
    // verify takes exactly FILE, one key option and its value.
    if (args.size() != 4) return usage("verify takes FILE and --public-key or --public-key-file");
    if (args[2] == "--public-key") return tools::Verify(package, args[3]);
    if (args[2] != "--public-key-file") return usage("unknown option " + args[2]);
    // The file's text goes to Verify in the same form that --public-key gives on the command line.
    const auto keys = tools::ReadPublicKeyFile(args[3]);
    if (!keys) return Fail("cannot read " + args[3]);
    return tools::Verify(package, *keys);
  }

  // File values and command-line values are gathered apart and merged once by Overlaid, so the
  // command line wins whatever the order. With "--name A --values f", where f says name=B, the
  // name is A.
  tools::TextValues fromFile, fromOptions;
  std::optional<std::string> signKey;
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Every write option takes a value, so an option at the very end is a usage error.
    if (i + 1 >= args.size()) return usage(a + " needs a value");
    const std::string& value = args[++i];
    if (a == "--values") {
      std::string error;
      if (!tools::ReadValuesFile(value, fromFile, error)) return Fail(error);
      continue;
    }
    // The key file is only remembered here; Write reads it after the values have passed their
    // checks.
    if (a == "--sign-key") {
      signKey = value;
      continue;
    }
    // ValueFor maps the name after "--" to its field, for example "--file-name" to the file-name
    // slot. It returns null for an unknown name, and an argument without "--" also gets null, so
    // both end in "unknown option".
    auto* slot =
        a.starts_with("--") ? tools::ValueFor(fromOptions, std::string_view(a).substr(2)) : nullptr;
    if (!slot) return usage("unknown option " + a);
    *slot = value;
  }
  return Write(package, tools::Overlaid(fromFile, fromOptions), signKey);
}
