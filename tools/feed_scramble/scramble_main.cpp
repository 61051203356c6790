// orvane-scramble: the studio's side of the scrambled hexadecimal texts.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "base/number.h"
#include "feed_document.h"
#include "gbk_conversion.h"
#include "startup/feed_hex_text.h"
#include "startup/feed_rules.h"
#include "tool_arguments.h"
#include "tool_files.h"

namespace {

using namespace orvane;

// These are exit codes 0 and 1 from the usage text; main passes usage errors to tools::UsageError
// instead.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;

constexpr const char* kUsage =
    R"(usage: orvane-scramble encode [--key HEX | --key-length N] [--feed] [--raw] [-i FILE] [-o FILE]
       orvane-scramble decode [--feed] [--raw] [-i FILE] [-o FILE]

Scrambles a text into the hexadecimal form the wizard descrambles (the
update feed's payload, or a special-edition parameter list), or back.

  encode          read a plain text, write its scrambled form
  decode          read a scrambled form, write the plain text
  --key HEX       the key digits, 1 to 254 hexadecimal digits
  --key-length N  a random key of N digits (default 8 when --key is absent)
  --feed          encode: write a whole feed document, the scrambled text
                  between two "$Orvane$" markers; decode: read the payload
                  from between the first two markers of a feed document
  --raw           take and give bytes as they are; without it the plain
                  text is UTF-8 here and GBK inside the scrambled form
  -i FILE         input (default "-", standard input)
  -o FILE         output (default "-", standard output)

A plain text read as text loses one trailing line break; a scrambled text
loses surrounding blanks and line breaks. Exit codes: 0 done, 1 the input
cannot be carried or read, 2 usage error.
)";

// Holds the parsed command line. key and keyLength stay empty unless given, and "-" for input or
// output means the standard stream.
struct Options {
  std::string command;
  std::optional<std::string> key;
  std::optional<size_t> keyLength;
  bool feed = false;
  bool raw = false;
  std::string input = "-";
  std::string output = "-";
};

int Fail(const std::string& message, int code = kExitFailed) {
  std::cerr << "orvane-scramble: " << message << "\n";
  return code;
}

// Walks the arguments once, in order, and the first bad one stops parsing with its reason in
// error. A repeated option overwrites the earlier one, except encode/decode, which may appear only
// once.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Consumes the next argument as the current option's value and moves i past it. When no
    // argument is left, it records which option lacks its value.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return std::nullopt;
      }
      return args[++i];
    };
    if (a == "encode" || a == "decode") {
      if (!o.command.empty()) {
        error = "only one of encode and decode";
        return std::nullopt;
      }
      o.command = a;
    } else if (a == "--key") {
      if (!(o.key = value())) return std::nullopt;
    } else if (a == "--key-length") {
      const auto v = value();
      if (!v) return std::nullopt;
      // Checks the form only: at least one digit, nothing but digits, and at most three of them,
      // so stoul cannot overflow. For example, "12a" and "1000" are rejected here.
      if (v->empty() || v->find_first_not_of("0123456789") != std::string::npos || v->size() > 3) {
        error = "--key-length needs a number from 1 to " + std::to_string(kMaxKeyDigits);
        return std::nullopt;
      }
      o.keyLength = std::stoul(*v);
    } else if (a == "--feed") {
      o.feed = true;
    } else if (a == "--raw") {
      o.raw = true;
    } else if (a == "-i") {
      const auto v = value();
      if (!v) return std::nullopt;
      o.input = *v;
    } else if (a == "-o") {
      const auto v = value();
      if (!v) return std::nullopt;
      o.output = *v;
    } else {
      error = "unknown argument " + a;
      return std::nullopt;
    }
  }
  // This is checked after the loop, so the command may follow its options, as in "--feed encode".
  if (o.command.empty()) {
    error = "say encode or decode";
    return std::nullopt;
  }
  if (o.key && o.keyLength) {
    error = "--key and --key-length exclude each other";
    return std::nullopt;
  }
  return o;
}

// Strips spaces, tabs, CR and LF at both ends only; blanks inside the text are kept.
std::string_view TrimSpace(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

int Encode(const Options& o, std::string plain) {
  if (!o.raw) {
    // Drops exactly one trailing line break, checking CRLF before LF, so "ab\r\n\r\n" keeps
    // "ab\r\n".
    if (plain.ends_with("\r\n")) {
      plain.resize(plain.size() - 2);
    } else if (plain.ends_with("\n")) {
      plain.pop_back();
    }
    const auto gbk = tools::Utf8ToGbk(plain);
    if (!gbk) return Fail("the input is not UTF-8 text that GBK can carry (use --raw for bytes)");
    plain = *gbk;
  }
  // An explicit key wins. Otherwise the key is random, with --key-length digits or
  // kDefaultScrambleKeyDigits when that is absent too; ParseOptions has already refused both
  // options together.
  const size_t length = o.keyLength.value_or(tools::kDefaultScrambleKeyDigits);
  const std::string key = o.key ? *o.key : tools::RandomScrambleKey(length);
  const ScrambleResult result = ScrambleHexText(plain, key);
  if (!result.error.empty()) return Fail(result.error);
  // Without --feed, the scrambled text ends in one line break; with it, FeedDocument adds the
  // markers and the break.
  const std::string out = o.feed ? tools::FeedDocument(result.text) : result.text + "\n";
  if (!tools::WriteWholeFile(o.output, out)) return Fail("cannot write " + o.output);
  return kExitOk;
}

// Non-hexadecimal characters and too-short input only draw warnings. Only a missing feed payload,
// a result that is not GBK, or a failed write ends with exit code 1.
int Decode(const Options& o, const std::string& input) {
  std::string_view scrambled = input;
  if (o.feed) {
    const auto payload = FeedPayload(input);
    if (!payload) return Fail("no payload between two \"$Orvane$\" markers");
    scrambled = *payload;
  }
  scrambled = TrimSpace(scrambled);
  // Warns at most once, at the first non-hexadecimal character, and decoding still goes ahead.
  for (char c : scrambled) {
    if (HexDigitValue(c) < 0) {
      // The wizard reads such a character as 0; the studio wants to know.
      std::cerr << "orvane-scramble: warning: non-hexadecimal character in the input, read as 0\n";
      break;
    }
  }
  // Empty input is exempt. Non-empty input shorter than kMinScrambledLength gets a warning but is
  // decoded anyway.
  if (!scrambled.empty() && scrambled.size() < kMinScrambledLength) {
    std::cerr << "orvane-scramble: warning: fewer than " << kMinScrambledLength
              << " characters read back as nothing\n";
  }
  std::string plain = DecodeHexText(scrambled);
  if (!o.raw) {
    const auto utf8 = tools::GbkToUtf8(plain);
    if (!utf8) return Fail("the plain text is not GBK text (use --raw for bytes)");
    // Restores the one line break that Encode removes, so a text ending in a single LF comes back
    // unchanged in text mode.
    plain = *utf8 + "\n";
  }
  if (!tools::WriteWholeFile(o.output, plain)) return Fail("cannot write " + o.output);
  return kExitOk;
}

}  // namespace

// Help is checked before parsing, and the input is read whole before either command runs. The
// parsed command then picks Encode or Decode.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (tools::PrintedHelp(args, kUsage)) return kExitOk;
  std::string error;
  const auto options = ParseOptions(args, error);
  if (!options) return tools::UsageError("orvane-scramble", error, kUsage);
  const auto input = tools::ReadWholeFile(options->input);
  if (!input) return Fail("cannot read " + options->input);
  return options->command == "encode" ? Encode(*options, *input) : Decode(*options, *input);
}
