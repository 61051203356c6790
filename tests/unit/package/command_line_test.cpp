/*
 * Tests how the command line is sorted into a route. An existing file is a package, or a parameter
 * file for .QGI; a leading dash ends the program; text over thirty bytes is a parameter list; the
 * yf and zf numbered forms and the game-hall form name a package beside the program; anything else
 * is a package path. Classify fixes the program folder and lets each test say whether the command
 * names an existing file and what the program is called.
 */
#include "package/command_line.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

constexpr std::string_view kFolder = "C:\\Apps\\";

// namesFile tells the classifier that the command names a file that exists; it defaults to false.
CommandDecision Classify(std::string_view command, bool namesFile = false,
                         std::string_view programName = "安装.exe") {
  return ClassifyCommandLine(command, CommandContext{kFolder, programName, namesFile});
}

TEST(ClassifyCommandLine, ExistingFileComesFirst) {
  // An existing .QGI file is routed as parameters rather than as a package.
  const auto qgi = Classify("D:\\x\\QQ1-2.QGI", true);
  EXPECT_EQ(qgi.route, CommandRoute::Parameters);
  // Even a long name, a "-" or a "yf" form: an existing file is a package.
  for (std::string_view name : {"-odd.7z", "yf123", "D:\\a very long folder name\\package.7z"}) {
    const auto package = Classify(name, true);
    EXPECT_EQ(package.route, CommandRoute::Package) << name;
    EXPECT_EQ(package.packagePath, name);
    EXPECT_FALSE(package.feedCheck);
    EXPECT_FALSE(package.stalePackage);
  }
}

TEST(ClassifyCommandLine, LeadingDashEndsTheProgram) {
  EXPECT_EQ(Classify("-x").route, CommandRoute::EndProgram);
  // Leading blanks and tabs are skipped before the dash is looked for.
  EXPECT_EQ(Classify(" \t-update").route, CommandRoute::EndProgram);
  // Forty dashes still end the program, so the dash rule comes before the length rule.
  EXPECT_EQ(Classify(std::string(40, '-')).route, CommandRoute::EndProgram);
}

TEST(ClassifyCommandLine, LongTextIsAParameterList) {
  // The limit is on total length: at 31 bytes even a numbered form becomes parameters.
  EXPECT_EQ(Classify(std::string(31, 'A')).route, CommandRoute::Parameters);
  EXPECT_EQ(Classify("yf123," + std::string(25, '1')).route, CommandRoute::Parameters);
  // Thirty bytes are still a numbered form.
  EXPECT_EQ(Classify("yf123," + std::string(24, '1')).route, CommandRoute::Package);
}

TEST(ClassifyCommandLine, NumberedFormWithoutVersionRefetchesThePackage) {
  // Without a version, the package sits in the program folder and is also marked stale, so the old
  // copy is fetched again.
  const auto d = Classify("yf123");
  EXPECT_EQ(d.route, CommandRoute::Package);
  EXPECT_EQ(d.packagePath, "C:\\Apps\\123.7z");
  EXPECT_EQ(d.stalePackage, "C:\\Apps\\123.7z");
  EXPECT_EQ(d.packageNumber, 123);
  EXPECT_FALSE(d.feedCheck);
}

TEST(ClassifyCommandLine, NumberedFormWithVersionAsksForTheFeedCheck) {
  // zf is numbered too; a version after the comma asks for a feed check with that product and
  // version.
  const auto d = Classify("zf123,2.0.0.1");
  EXPECT_EQ(d.packagePath, "C:\\Apps\\123.7z");
  ASSERT_TRUE(d.feedCheck);
  EXPECT_EQ(d.feedCheck->product, 123);
  EXPECT_EQ(d.feedCheck->version, "2.0.0.1");
  // A comma with nothing after it asks for no check.
  EXPECT_FALSE(Classify("yf123,").feedCheck);
}

TEST(ClassifyCommandLine, NumberIsReadLikeAnId) {
  EXPECT_EQ(Classify("yf0123").packagePath, "C:\\Apps\\123.7z");
  // Leading blanks are skipped, the fraction is rounded (45.6 gives 46) and trailing text is
  // dropped.
  EXPECT_EQ(Classify("yf 45.6x,1").packagePath, "C:\\Apps\\46.7z");
  EXPECT_EQ(Classify("yf998").packagePath, "C:\\Apps\\998.7z");
}

TEST(ClassifyCommandLine, NumberOutOfRangeKeepsTheHeadAsName) {
  // The numbers 5 and 999 fall outside the accepted range, so the whole head is kept as the file
  // name.
  const auto d = Classify("yf5");
  EXPECT_EQ(d.packagePath, "C:\\Apps\\yf5.7z");
  EXPECT_FALSE(d.stalePackage);
  EXPECT_FALSE(d.packageNumber) << "no numbered package: nothing to bind a package to";
  EXPECT_EQ(Classify("yf999").packagePath, "C:\\Apps\\yf999.7z");
  // The check still runs with whatever number the head holds.
  const auto checked = Classify("yf5,1.0");
  EXPECT_EQ(checked.packagePath, "C:\\Apps\\yf5.7z");
  EXPECT_FALSE(checked.packageNumber);
  ASSERT_TRUE(checked.feedCheck);
  EXPECT_EQ(checked.feedCheck->product, 5);
}

TEST(ClassifyCommandLine, UpdaterCopyHandsOverTheCommandLine) {
  // A program called update in any letter case, given a numbered form, hands the command over. The
  // source is spelled Update.exe and the target is the name the test passed.
  const auto d = Classify("yf123,1.0", false, "UPDATE.exe");
  EXPECT_EQ(d.route, CommandRoute::UpdaterSelfCopy);
  ASSERT_TRUE(d.selfCopy);
  EXPECT_EQ(d.selfCopy->source, "C:\\Apps\\Update.exe");
  EXPECT_EQ(d.selfCopy->target, "C:\\Apps\\安装.exe");
  EXPECT_EQ(d.selfCopy->arguments, "yf123,1.0");
  EXPECT_EQ(d.selfCopy->folder, kFolder);
  // Only the numbered forms hand over.
  EXPECT_EQ(Classify("QQGame1", false, "update.exe").route, CommandRoute::Package);
}

TEST(ClassifyCommandLine, FormsAreCaseSensitive) {
  // Upper-case YF, a lower-case game-hall form and a bare yf all fall through to raw paths.
  EXPECT_EQ(Classify("YF123").packagePath, "YF123");
  EXPECT_EQ(Classify("qqgame1").packagePath, "qqgame1");
  EXPECT_EQ(Classify("yf").packagePath, "yf");
}

TEST(ClassifyCommandLine, GameHallFormNamesAPackageBesideTheProgram) {
  // The game-hall form gets the program folder in front and .7z appended.
  EXPECT_EQ(Classify("QQGame12").packagePath, "C:\\Apps\\QQGame12.7z");
}

TEST(ClassifyCommandLine, AnythingElseIsThePackagePath) {
  // An empty command is still the package route, with an empty path.
  EXPECT_EQ(Classify("").packagePath, "");
  EXPECT_EQ(Classify("").route, CommandRoute::Package);
  EXPECT_EQ(Classify("D:\\p.7z").packagePath, "D:\\p.7z");
}

TEST(PackageDownloadName, IsTheFileNamePart) {
  EXPECT_EQ(PackageDownloadName("C:\\Apps\\123.7z"), "123.7z");
  EXPECT_EQ(PackageDownloadName("D:x/y\\QQGame1.7z"), "QQGame1.7z");
  EXPECT_EQ(PackageDownloadName("p.7z"), "p.7z");
}

}  // namespace
}  // namespace orvane
