/*
 * Runs the publish tool as a separate process against a scratch folder and checks what it leaves
 * on the site: the package under dowfile/, the 7-zip32.dll library beside it and the encoded
 * cu.txt feed. The fixture builds a product folder and three fake Windows libraries, and Publish
 * assembles the common command line that each test extends. Snapshot and FeedText turn a site into
 * values that can be compared, so tests assert on the exit code and message and also on whether
 * the site's bytes changed. The check subcommand is run after publishes to confirm that a site is
 * still consistent.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>

#include "package/package_file.h"
#include "startup/feed_hex_text.h"
#include "startup/feed_rules.h"
#include "tool_runner.h"

namespace orvane::tools_test {
namespace {

namespace fs = std::filesystem;

// Tool and key-folder paths come from preprocessor macros; publish, stamp and scramble all run as
// child processes through RunTool.
const std::string kTool = ORVANE_PUBLISH_TOOL;
const std::string kStamp = ORVANE_STAMP_TOOL;
const std::string kScramble = ORVANE_SCRAMBLE_TOOL;
const std::string kKeys = ORVANE_TEST_KEYS;

// Lets UTF-8 literals go into std::string arguments and file contents byte for byte; the cast
// changes only the pointer type.
const char* Utf8(const char8_t* text) {
  return reinterpret_cast<const char*>(text);
}

// Bytes 7-Zip cannot squeeze, so every package is longer than the 2500
// bytes a wizard asks of it.
std::string Noise(size_t size, unsigned seed) {
  // A fixed seed gives the same bytes on every run, so the tests repeat exactly; each char keeps
  // the low byte of one 32-bit draw.
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// The least a Windows library needs for the tool: "MZ", the PE header with
// the x86 machine, and a version record.
// A 32-bit library whose version record says 1.MINOR.PATCH.BUILD.
std::string Library(uint16_t patch, uint16_t build, uint16_t minor = 1) {
  // "MZ" plus 0x3A zeros brings the offset to 0x3C, where the 4-byte little-endian value 0x40
  // points just past these 0x40 bytes, where the PE signature is appended next.
  std::string bytes = "MZ" + std::string(0x3A, '\0') + std::string("\x40\0\0\0", 4);
  bytes += std::string("PE\0\0\x4c\x01", 6) + std::string(50, '\0');
  bytes += std::string("\0\0\x34\0\0\0", 6);
  // A string_view of 16 chars takes in the terminating NUL, so the key is written as UTF-16LE with
  // its terminator.
  for (char c : std::string_view("VS_VERSION_INFO", 16)) bytes += std::string{c, '\0'};
  bytes += std::string(2, '\0');
  // The fixed version block holds its signature, a structure version, then the file version as two
  // words: major and minor high, patch and build low. Library(3, 7) gives 0x00010001 and
  // 0x00030007, read as 1.1.3.7.
  const uint32_t words[] = {0xFEEF04BD, 0x10000, 0x10000u | minor, uint32_t{patch} << 16 | build};
  for (uint32_t w : words) {
    // Each word is written little-endian, low byte first.
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(w >> (8 * i));
  }
  return bytes + Noise(3000, build);
}

// Every file below `root` with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  // Keys are paths relative to root, so a site and its copy compare equal. Directories, empty ones
  // included, are left out.
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream file(entry.path(), std::ios::binary);
    files[fs::relative(entry.path(), root).string()] =
        std::string(std::istreambuf_iterator<char>(file), {});
  }
  return files;
}

// The feed text of a site, in GBK.
std::string FeedText(const ScratchFolder& scratch, const std::string& site) {
  // Reads the raw cu.txt, extracts the payload between its markers and decodes it to the feed's
  // text.
  const std::string document = scratch.Read(site + "/cu.txt");
  return DecodeHexText(FeedPayload(document).value_or(""));
}

class PublishTool : public ::testing::Test {
 protected:
  PublishTool() {
    scratch_.Write("product/Tool.exe", Noise(6000, 1));
    scratch_.Write(Utf8(u8"product/资料/说明.txt"), Utf8(u8"示例\r\n"));
    fs::create_directories(scratch_.path() / "product/empty");
    scratch_.Write("lib-1.1.3.7.dll", Library(3, 7));
    scratch_.Write("lib-1.1.3.8.dll", Library(3, 8));
    scratch_.Write("lib-1.0.9.9.dll", Library(9, 9, 0));
    fs::create_directories(scratch_.path() / "site");
  }

  // orvane-publish into `site` (below the scratch folder) of product 123
  // from product/, signed with the test key; `extra` adds or overrides.
  // The first publish into a site needs a library: FirstPublish.
  ToolRun Publish(const std::string& site, const std::string& version,
                  std::vector<std::string> extra = {}) {
    // The date is pinned, so every expected feed line starts with 2026-12-08. The tool's arguments
    // are the fixed list followed by `extra`.
    std::vector<std::string> args = {"--site",
                                     scratch_.File(site),
                                     "--folder",
                                     scratch_.File("product"),
                                     "--id",
                                     "123",
                                     "--name",
                                     Utf8(u8"示例软件"),
                                     "--file-name",
                                     "Tool.exe",
                                     "--version",
                                     version,
                                     "--date",
                                     "2026-12-08",
                                     "--sign-key",
                                     kKeys + "/test-signing-key.pem",
                                     "--public-key-file",
                                     kKeys + "/test-signing-key.pub"};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunTool(kTool, args);
  }

  ToolRun FirstPublish(const std::string& site, std::vector<std::string> extra = {}) {
    // --library goes in front of whatever the caller passed. The version 1.2.0 is what the later
    // tests treat as the site's current release.
    extra.insert(extra.begin(), {"--library", scratch_.File("lib-1.1.3.7.dll")});
    return Publish(site, "1.2.0", extra);
  }

  // check verifies an existing site against the test public key. The tests expect exit code 0 when
  // it passes and 1 with FAILED lines when it does not.
  ToolRun Check(const std::string& site) {
    return RunTool(kTool, {"check", scratch_.File(site), "--public-key-file",
                           kKeys + "/test-signing-key.pub"});
  }

  // A copy of `from` as `to`, both below the scratch folder.
  void CopySite(const std::string& from, const std::string& to) {
    // Removing the target first keeps files from an earlier copy out of it, because the loops
    // reuse one name.
    fs::remove_all(scratch_.path() / to);
    fs::copy(scratch_.path() / from, scratch_.path() / to, fs::copy_options::recursive);
  }

  ScratchFolder scratch_;
};

// Takes one site through a first publish, updates with and without a library, and a second product
// added beside a hand-written record.
TEST_F(PublishTool, FirstReleaseSecondVersionAndASecondProduct) {
  const auto first = FirstPublish("site");
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_NE(first.out.find("2 files unpacked by our reader"), std::string::npos) << first.out;
  const auto record = ReadPackageRecord(scratch_.File("site/dowfile/123.rar"));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->id, 123);
  EXPECT_EQ(record->name, "示例软件");
  EXPECT_EQ(record->version, "1.2.0");
  EXPECT_EQ(FeedText(scratch_, "site"), "2026-12-08|123|示例软件_1.2.0");
  // Only the leading bytes are compared, because the published copy may be longer than the library
  // that was given.
  EXPECT_EQ(scratch_.Read("site/dowfile/7-zip32.dll").substr(0, Library(3, 7).size()),
            Library(3, 7));
  const auto checked = Check("site");
  EXPECT_EQ(checked.exitCode, 0) << checked.out;
  // Exactly three files: the feed, the package and the library.
  EXPECT_EQ(Snapshot(scratch_.path() / "site").size(), 3u);

  // The same library stays as it is; a newer one replaces it.
  const std::string library = scratch_.Read("site/dowfile/7-zip32.dll");
  // No --library here, so the site's library must come out byte-equal.
  ASSERT_EQ(Publish("site", "1.3.0").exitCode, 0);
  EXPECT_EQ(ReadPackageRecord(scratch_.File("site/dowfile/123.rar"))->version, "1.3.0");
  EXPECT_EQ(FeedText(scratch_, "site"), "2026-12-08|123|示例软件_1.3.0");
  EXPECT_EQ(scratch_.Read("site/dowfile/7-zip32.dll"), library);
  ASSERT_EQ(Publish("site", "1.3.1", {"--library", scratch_.File("lib-1.1.3.8.dll")}).exitCode, 0);
  EXPECT_NE(scratch_.Read("site/dowfile/7-zip32.dll"), library);
  // ... and an older one does not.
  const std::string newer = scratch_.Read("site/dowfile/7-zip32.dll");
  ASSERT_EQ(Publish("site", "1.3.2").exitCode, 0);
  EXPECT_EQ(scratch_.Read("site/dowfile/7-zip32.dll"), newer);

  // A second product beside the first, and a record the studio wrote by
  // hand before it: both kept as they were, in their order.
  const auto before = Snapshot(scratch_.path() / "site");
  const std::string feedBefore = FeedText(scratch_, "site");
  // Feed records are joined with '@'. The hand record has a fourth field, and the expectation
  // below wants it kept verbatim.
  const std::string withHand = feedBefore + "@2020-01-01|45|My_Tool_1.10|extra";
  scratch_.Write("feed.txt", withHand);
  // encode --feed --raw writes this text back as site/cu.txt, so the site now lists product 45,
  // whose package was never published.
  ASSERT_EQ(RunTool(kScramble, {"encode", "--feed", "--raw", "-i", scratch_.File("feed.txt"), "-o",
                                scratch_.File("site/cu.txt")})
                .exitCode,
            0);
  // id and name are overridden with 124 and Other_Tool, and a values file is passed; Write returns
  // the path it wrote, which becomes the argument.
  const auto second = Publish("site", "2.0",
                              {"--id", "124", "--name", "Other_Tool", "--values",
                               scratch_.Write("124.txt", "description=x\n")});
  ASSERT_EQ(second.exitCode, 0) << second.err;
  // The new record is appended after everything already there, the hand record included.
  EXPECT_EQ(FeedText(scratch_, "site"), withHand + "@2026-12-08|124|Other_Tool_2.0");
  const auto after = Snapshot(scratch_.path() / "site");
  EXPECT_EQ(after.at("dowfile/123.rar"), before.at("dowfile/123.rar"));
  EXPECT_EQ(after.at("dowfile/7-zip32.dll"), before.at("dowfile/7-zip32.dll"));
  EXPECT_EQ(ReadPackageRecord(scratch_.File("site/dowfile/124.rar"))->id, 124);
  // The hand-written record's package was never put there.
  const auto check = Check("site");
  EXPECT_EQ(check.exitCode, 1);
  // Both positions being equal means the first FAILED line is the one about product 45, the
  // package listed only by hand.
  EXPECT_EQ(check.out.find("FAILED: "), check.out.find("FAILED: product 45 ")) << check.out;
}

// Each row must make the tool refuse: exit code 1, the row's text on stderr, and the site's files
// byte for byte unchanged.
TEST_F(PublishTool, RefusesWithNothingChanged) {
  ASSERT_EQ(FirstPublish("site").exitCode, 0);
  // bare holds only a text file, so it lacks Tool.exe and can also serve as a "library" that is
  // not a Windows library.
  scratch_.Write("bare/Readme.txt", Noise(4000, 2));
  CopySite("site", "unreadable");
  // The copied site keeps its package and library but gets a feed whose markers wrap a payload
  // that does not decode.
  scratch_.Write("unreadable/cu.txt", "$Orvane$0A12$Orvane$\n");
  // A site with no feed and no library, for the rows where --library is required.
  fs::create_directories(scratch_.path() / "empty-site");
  // "1.2" counts as the same version as the current 1.2.0. The long name has fifteen CJK
  // characters, two GBK bytes each, so 30 bytes, one over the 29 allowed. Id 5 falls outside 11 to
  // 998.
  const struct {
    const char* what;
    std::string site;
    std::string version;
    std::vector<std::string> extra;
    const char* says;
  } rows[] = {
      {"an older version", "site", "1.1.9", {}, "not newer than 1.2.0"},
      {"the same version", "site", "1.2", {}, "--allow-same-version"},
      {"a name over 29 GBK bytes",
       "site",
       "1.3",
       {"--name", Utf8(u8"一二三四五六七八九十一二三四五")},
       "its field holds at most 29"},
      {"a version with text", "site", "1.3-beta", {}, "one to four whole numbers"},
      {"a name that splits the feed", "site", "1.3", {"--name", "A|B"}, "separator"},
      {"a number no wizard asks for", "site", "1.3", {"--id", "5"}, "11 to 998"},
      {"a folder without its main program",
       "site",
       "1.3",
       {"--folder", scratch_.File("bare")},
       "no main program Tool.exe"},
      {"a key the wizards do not trust",
       "site",
       "1.3",
       {"--sign-key", kKeys + "/other-signing-key.pem"},
       "none of the public keys"},
      {"a first site without a library", "empty-site", "1.3", {}, "give --library"},
      {"a library that is none",
       "empty-site",
       "1.3",
       {"--library", scratch_.File("bare/Readme.txt")},
       "not a Windows library"},
      {"a library older than signed wizards use",
       "empty-site",
       "1.3",
       {"--library", scratch_.File("lib-1.0.9.9.dll")},
       "use 1.1.0.0 or later"},
      {"a site whose feed does not decode", "unreadable", "1.3", {}, "no wizard can read it"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Each row takes its own site's snapshot, since the rows use three different sites.
    const auto before = Snapshot(scratch_.path() / row.site);
    const auto run = Publish(row.site, row.version, row.extra);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(row.says), std::string::npos) << run.err;
    EXPECT_EQ(Snapshot(scratch_.path() / row.site), before);
  }
  // With --allow-same-version the same 1.2 publish succeeds, so the earlier refusal came from the
  // version alone.
  EXPECT_EQ(Publish("site", "1.2", {"--allow-same-version"}).exitCode, 0);
}

// Through ORVANE_PUBLISH_TEST_KILL_AT, the tool is killed at the named step. Each step is tried on
// a fresh copy of the published site.
TEST_F(PublishTool, KilledAtAnyStepTheSiteStillServesWhatWorks) {
  ASSERT_EQ(FirstPublish("site").exitCode, 0);
  // Until the first rename the site is as it was; between the renames only
  // the package (and library) are new, which every wizard installs.
  const struct {
    const char* step;
    bool untouched;
    const char* listed;  // the feed's version afterwards
  } steps[] = {{"lock", true, "1.2.0"},           {"pack", true, "1.2.0"},
               {"stamp", true, "1.2.0"},          {"verify", true, "1.2.0"},
               {"unpack", true, "1.2.0"},         {"library", true, "1.2.0"},
               {"feed", true, "1.2.0"},           {"place-package", true, "1.2.0"},
               {"place-library", false, "1.2.0"}, {"place-feed", false, "1.2.0"},
               {"settle", false, "1.3.0"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.step);
    // A fresh copy for each step keeps one step's leftovers out of the next.
    CopySite("site", "killed");
    const auto before = Snapshot(scratch_.path() / "killed");
    // The variable is set only around this publish, so the check and the recovery publish below
    // run to completion.
    setenv("ORVANE_PUBLISH_TEST_KILL_AT", step.step, 1);
    const auto killed = Publish("killed", "1.3.0", {"--library", scratch_.File("lib-1.1.3.8.dll")});
    unsetenv("ORVANE_PUBLISH_TEST_KILL_AT");
    // The shell reports the kill as 128 + 9, or passes the signal on.
    EXPECT_TRUE(killed.exitCode == 128 + 9 || killed.exitCode == -1) << killed.exitCode;
    const auto after = Snapshot(scratch_.path() / "killed");
    const auto check = Check("killed");
    EXPECT_EQ(check.exitCode, 0) << check.out;
    EXPECT_EQ(FeedText(scratch_, "killed"), std::string("2026-12-08|123|示例软件_") + step.listed);
    if (step.untouched) {
      // Leftovers aside, byte for byte what it was.
      auto served = after;
      // Paths containing .publish- are what the killed run left. Without them, what remains is
      // what the site serves.
      std::erase_if(served,
                    [](const auto& f) { return f.first.find(".publish-") != f.first.npos; });
      EXPECT_EQ(served, before);
    }
    // The next publish clears what the killed one left and completes.
    const auto again = Publish("killed", "1.3.0", {"--allow-same-version"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    const auto clean = Check("killed");
    EXPECT_EQ(clean.exitCode, 0) << clean.out;
    // No warning after the recovery publish shows that the killed run's leftovers were cleared.
    EXPECT_EQ(clean.out.find("warning:"), std::string::npos) << clean.out;
  }
}

// Each row breaks a fresh copy of a good site in one way. check must then exit 1 with a FAILED
// line and the row's text.
TEST_F(PublishTool, CheckFindsEveryKindOfBrokenSite) {
  ASSERT_EQ(FirstPublish("site").exitCode, 0);
  fs::create_directories(scratch_.path() / "other");
  // A second site, for product 124, supplies a package made the same way but carrying another ID.
  ASSERT_EQ(FirstPublish("other", {"--id", "124"}).exitCode, 0);
  const std::string package = scratch_.Read("site/dowfile/123.rar");
  const std::string library = scratch_.Read("site/dowfile/7-zip32.dll");
  // Writes a feed that lists product 123 at `version` into the broken copy. Unlike the hand-record
  // test, it is encoded without --raw.
  const auto feedListing = [&](const std::string& version) {
    scratch_.Write("feed.txt", "2026-12-08|123|Tool_" + version);
    RunTool(kScramble, {"encode", "--feed", "-i", scratch_.File("feed.txt"), "-o",
                        scratch_.File("broken/cu.txt")});
  };
  const struct {
    const char* what;
    std::function<void()> breakIt;
    const char* says;
  } rows[] = {
      {"an unsigned package",
       [&] { scratch_.Write("broken/dowfile/123.rar", package.substr(0, package.size() - 136)); },
       "is not signed"},
      {"another product's package",
       [&] {
         // The other site's package was made the same way, so only its ID, 124, differs from what
         // check expects.
         fs::copy_file(scratch_.path() / "other/dowfile/124.rar",
                       scratch_.path() / "broken/dowfile/123.rar",
                       fs::copy_options::overwrite_existing);
       },
       "the block's ID is 124"},
      {"a feed announcing a version the package does not carry", [&] { feedListing("1.3.0"); },
       "older than the 1.3.0 the feed announces"},
      {"a missing package", [&] { fs::remove(scratch_.path() / "broken/dowfile/123.rar"); },
       "the package is missing"},
      {"a missing library", [&] { fs::remove(scratch_.path() / "broken/dowfile/7-zip32.dll"); },
       "7-zip32.dll is missing"},
      {"an unsigned library",
       [&] {
         // The library's last 80 bytes are cut off, as the package's last 136 are above, and check
         // is expected to call it unsigned.
         scratch_.Write("broken/dowfile/7-zip32.dll", library.substr(0, library.size() - 80));
       },
       "7-zip32.dll is not signed"},
      {"a library older than signed wizards use",
       [&] {
         const std::string old = scratch_.Write("broken/dowfile/7-zip32.dll", Library(9, 9, 0));
         RunTool(kStamp, {"sign", old, "--key", kKeys + "/test-signing-key.pem"});
       },
       "is version 1.0.9.9"},
      {"an unsigned game package",
       [&] { scratch_.Write("broken/dowfile/pipei/game.jpg", Noise(3000, 3)); },
       "dowfile/pipei/game.jpg is not signed"},
      {"a feed without markers", [&] { scratch_.Write("broken/cu.txt", "<html>moved</html>"); },
       "no payload"},
      {"a feed that does not decode",
       [&] { scratch_.Write("broken/cu.txt", "$Orvane$0A$Orvane$"); }, "does not decode"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    CopySite("site", "broken");
    // The copy must pass before it is broken, so the failure can be laid to breakIt alone.
    ASSERT_EQ(Check("broken").exitCode, 0);
    row.breakIt();
    const auto check = Check("broken");
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_NE(check.out.find("FAILED: "), std::string::npos) << check.out;
    EXPECT_NE(check.out.find(row.says), std::string::npos) << check.out;
  }
}

}  // namespace
}  // namespace orvane::tools_test
