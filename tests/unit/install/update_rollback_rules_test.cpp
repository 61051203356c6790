/*
 * Checks the pure rules used when an update is rolled back: which way of keeping a replaced file
 * is tried after another way fails, where a kept file lands below the keep folder, which folder
 * levels that kept path needs, the newest-first order of the undo log, and the message shown when
 * files cannot be put back. Each test calls the functions directly with literal paths, so no file
 * system is touched.
 */
#include "install/update_rollback_rules.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Each row pairs a failed route and its reason with the route to try next. Only a move from the
// work folder that fails because of another volume goes on to a rename into the target's own
// folder. Every other rename failure falls back to a copy, and a failed copy leaves kNone.
TEST(NextKeepRoute, AnotherVolumeMovesToTheTargetsOwnFolderAnythingElseToACopy) {
  struct Row {
    KeepRoute failed;
    KeepFailure why;
    KeepRoute next;
  };
  const Row rows[] = {
      {KeepRoute::kRenameIntoWork, KeepFailure::kOtherVolume, KeepRoute::kRenameIntoTarget},
      {KeepRoute::kRenameIntoWork, KeepFailure::kRefused, KeepRoute::kCopyIntoWork},
      {KeepRoute::kRenameIntoTarget, KeepFailure::kOtherVolume, KeepRoute::kCopyIntoWork},
      {KeepRoute::kRenameIntoTarget, KeepFailure::kRefused, KeepRoute::kCopyIntoWork},
      {KeepRoute::kCopyIntoWork, KeepFailure::kRefused, KeepRoute::kNone},
      {KeepRoute::kCopyIntoWork, KeepFailure::kOtherVolume, KeepRoute::kNone},
  };
  for (const Row& row : rows) {
    // The streamed ints tag a failure with the numeric route and reason of the row that broke.
    EXPECT_EQ(NextKeepRoute(row.failed, row.why), row.next)
        << static_cast<int>(row.failed) << " " << static_cast<int>(row.why);
  }
}

TEST(KeptPath, TheRelativePathBelowTheKeepFolderOrTheSerialWhenTooLong) {
  const std::string keep = "C:\\p\\temp\\~orvane-setup-kept\\";
  // The target prefix is cut off and the remainder is appended to the keep folder; multibyte
  // folder names pass through byte for byte.
  EXPECT_EQ(KeptPath(keep, "D:\\游戏\\", "D:\\游戏\\数据\\a.dat", 7), keep + "数据\\a.dat");
  EXPECT_EQ(KeptPath(keep, "D:\\游戏\\", "D:\\游戏\\a.dat", 7), keep + "a.dat");
  // Not below the target, or the target itself: nothing to keep it as.
  EXPECT_EQ(KeptPath(keep, "D:\\游戏\\", "D:\\游戏2\\a.dat", 7), "");
  EXPECT_EQ(KeptPath(keep, "D:\\游戏\\", "D:\\游戏\\", 7), "");
  // A mirrored path the system would refuse.
  const std::string deep = "D:\\游戏\\" + std::string(230, 'd') + "\\a.dat";
  // A 230-character folder makes the mirrored path too long, so KeptPath falls back to the serial
  // passed last, here 7, as a plain name directly under the keep folder.
  EXPECT_EQ(KeptPath(keep, "D:\\游戏\\", deep, 7), keep + "7");
}

TEST(KeptFolderLevels, OnlyTheLevelsBelowTheKeepFolder) {
  const std::string keep = "C:\\p\\temp\\~orvane-setup-kept\\";
  // For keep\a\b\c.txt the levels are keep\a and then keep\a\b, parents before children. The list
  // includes neither the keep folder itself nor the file, so a file directly below the keep folder
  // needs no levels.
  EXPECT_EQ(KeptFolderLevels(keep, keep + "a\\b\\c.txt"),
            (std::vector<std::string>{keep + "a", keep + "a\\b"}));
  EXPECT_EQ(KeptFolderLevels(keep, keep + "c.txt"), std::vector<std::string>{});
}

// Builds a step with only kind and path set; the other fields keep their defaults.
UndoStep Step(UndoKind kind, const std::string& path) {
  UndoStep step;
  step.kind = kind;
  step.path = path;
  return step;
}

TEST(UndoLog, NewestFirstAndATriedAgainFileIsKnown) {
  UndoLog log;
  EXPECT_FALSE(log.NewestIsFile("D:\\g\\a.txt"));
  log.Add(Step(UndoKind::kMadeFolder, "D:\\g\\sub"));
  EXPECT_FALSE(log.NewestIsFile("D:\\g\\sub")) << "a folder is no file";
  log.Add(Step(UndoKind::kAddedFile, "D:\\g\\sub\\a.txt"));
  log.Add(Step(UndoKind::kReplacedFile, "D:\\g\\b.txt"));
  // NewestIsFile looks only at the most recent step and only counts file steps. b.txt was added
  // last, so a.txt is not the newest even though it is a file step.
  EXPECT_TRUE(log.NewestIsFile("D:\\g\\b.txt"));
  EXPECT_FALSE(log.NewestIsFile("D:\\g\\sub\\a.txt"));

  std::vector<std::string> order;
  for (const UndoStep& step : log.UndoOrder()) order.push_back(step.path);
  // UndoOrder runs newest to oldest, so the folder made first is removed last, after the file
  // inside it.
  EXPECT_EQ(order, (std::vector<std::string>{"D:\\g\\b.txt", "D:\\g\\sub\\a.txt", "D:\\g\\sub"}));

  // TakeNewest removes and returns the newest step, which makes a.txt the newest again.
  EXPECT_EQ(log.TakeNewest().path, "D:\\g\\b.txt");
  EXPECT_TRUE(log.NewestIsFile("D:\\g\\sub\\a.txt"));
}

TEST(NotPutBackText, NamesTheFilesAndWhereTheOldOnesWait) {
  // With one file and one keep folder, the text gives the file list, then where the old files are,
  // then the advice lines, all joined with CRLF.
  EXPECT_EQ(NotPutBackText({"D:\\g\\a.dll"}, {"C:\\p\\temp\\~orvane-setup-kept"}),
            "以下文件正在使用中，无法恢复为安装前的样子：\r\n\r\nD:\\g\\a.dll\r\n\r\n"
            "原来的文件保存在：\r\nC:\\p\\temp\\~orvane-setup-kept\r\n"
            "请关闭使用它们的软件后，自己复制回去。\r\n\r\n"
            "     －－－请自己检查后更正或者联系Orvane远程操作。");
  std::vector<std::string> many;
  for (int i = 0; i < 12; ++i) many.push_back("D:\\g\\" + std::to_string(i));
  const std::string text = NotPutBackText(many, {});
  // Of twelve files only the first ten (0 to 9) are listed, followed by a line with the total
  // count. An empty keep list drops the paragraph saying where the old files are.
  EXPECT_NE(text.find("D:\\g\\9\r\n……等共 12 个文件\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("D:\\g\\10"), std::string::npos);
  EXPECT_EQ(text.find("原来的文件保存在"), std::string::npos);
}

}  // namespace
}  // namespace orvane
