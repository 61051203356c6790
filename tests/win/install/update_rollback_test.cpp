// An update that does not complete leaves the target as it was: the copy
// of a new version over an old one, stopped by Abort at a file that cannot
// be placed, ending with Ignore there, or completing; on one volume and
// with the target on another one.
#include "install/update_rollback.h"

#include <cstdio>
#include <map>
#include <memory>
#include <utility>

#include "install/folder_copy_rules.h"
#include "install/install_messages.h"
#include "install/update_rollback_rules.h"
#include "install/work_folder.h"
#include "install/work_folder_rules.h"
#include "win/install/install_win_fixture.h"
#include "wizard/wizard_window.h"

namespace orvane::install_test {
namespace {

// Every file and folder below `root` by its relative path: attributes and
// bytes ("" for a folder).
using Tree = std::map<std::string, std::pair<DWORD, std::string>>;

void AddTree(const std::string& root, const std::string& relative, Tree& tree) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((root + relative + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    const std::string path = relative + name;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      tree[path] = {found.dwFileAttributes, ""};
      AddTree(root, path + "\\", tree);
    } else {
      tree[path] = {found.dwFileAttributes, ReadBytes(root + path)};
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

Tree Snapshot(const std::string& root) {
  Tree tree;
  AddTree(root, "", tree);
  return tree;
}

// A folder on another volume than the wizard's temporary folder, where the
// system has one (/dev/shm is its own file system on Linux), made afresh;
// empty otherwise.
std::string FolderOnAnotherVolume(const std::string& name) {
  const std::string folder = "Z:\\dev\\shm\\orvane-rollback-" + name + "\\";
  const std::string probe = FreshFolder("volume-probe") + "probe.txt";
  WriteBytes(probe, "probe");
  RemoveFolderTree(folder);
  CreateDirectoryA(folder.c_str(), nullptr);
  if (!FolderExists(folder)) return {};
  const bool renamed = MoveFileExA(probe.c_str(), (folder + "probe.txt").c_str(), 0);
  const bool otherVolume = !renamed && GetLastError() == ERROR_NOT_SAME_DEVICE;
  DeleteFileA((folder + "probe.txt").c_str());
  return otherVolume ? folder : std::string();
}

enum class Lock { kNone, kTargetFile, kTargetFileReadShared, kSourceFile };

struct Road {
  const char* name;
  Lock lock;
  int answer;  // to the copy-error box
  bool otherVolume = false;
  bool usersKeepFolder = false;  // a folder of the keep folder's name in the target
};

class UpdateRollbackTest : public WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    work_ = FreshFolder("rollback-work");
    target_ = FreshFolder("rollback-target");
  }
  // The installed old version with the user's own things beside it, and
  // the new version in the work folder: files replaced (read-only and
  // hidden ones among them), files and folders added.
  void Prepare() {
    for (const char* name : {"a.txt", "b.txt", "c.txt", "sub\\d.txt"}) {
      CreateDirectoryA((target_ + "sub").c_str(), nullptr);
      CreateDirectoryA((work_ + "sub").c_str(), nullptr);
      WriteBytes(target_ + name, std::string("old ") + name);
      WriteBytes(work_ + name, std::string("new ") + name);
    }
    SetFileAttributesA((target_ + "a.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesA((target_ + "b.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesA((target_ + "c.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    WriteBytes(target_ + "sub\\mine.txt", "the user's");
    CreateDirectoryA((work_ + "added").c_str(), nullptr);
    CreateDirectoryA((work_ + "added\\deep").c_str(), nullptr);
    WriteBytes(work_ + "added\\deep\\e.txt", "new e");
    WriteBytes(work_ + "new.txt", "new file");
    WriteBytes(work_ + kWorkFolderMarkerName, WorkFolderMarkerText());
  }
  int NewFilesIn(const std::string& folder) const {
    int count = 0;
    for (const auto& [path, item] : Snapshot(folder)) count += item.second.rfind("new", 0) == 0;
    return count;
  }
  std::string work_;
  std::string target_;
};

TEST_F(UpdateRollbackTest, AnAbortedUpdateLeavesTheTargetAsItWasAndIgnoreKeepsOneOldFile) {
  const std::vector<Road> roads = {
      {"complete", Lock::kNone, IDOK},
      {"old file in use, Abort", Lock::kTargetFile, IDABORT},
      {"old file in use, Ignore", Lock::kTargetFile, IDIGNORE},
      {"old file read by someone, Abort", Lock::kTargetFileReadShared, IDABORT},
      {"old file read by someone, Ignore", Lock::kTargetFileReadShared, IDIGNORE},
      {"new file in use, Abort", Lock::kSourceFile, IDABORT},
      {"new file in use, Ignore", Lock::kSourceFile, IDIGNORE},
      {"other volume, complete", Lock::kNone, IDOK, true},
      {"other volume, Abort", Lock::kSourceFile, IDABORT, true},
      {"other volume, a folder of the user's in the way, Abort", Lock::kSourceFile, IDABORT, true,
       true},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    SetUp();
    if (road.otherVolume) {
      target_ = FolderOnAnotherVolume("target");
      if (target_.empty()) {
        std::printf("no second volume here: \"%s\" skipped\n", road.name);
        continue;
      }
    }
    Prepare();
    const std::string usersKeep = target_ + kKeptFolderName + "\\";
    if (road.usersKeepFolder) {
      CreateDirectoryA(usersKeep.c_str(), nullptr);
      WriteBytes(usersKeep + "notes.txt", "mine");
    }
    const Tree before = Snapshot(target_);
    std::unique_ptr<FileInUse> lock;
    if (road.lock == Lock::kTargetFile) lock = std::make_unique<FileInUse>(target_ + "c.txt", 0);
    if (road.lock == Lock::kTargetFileReadShared) {
      lock = std::make_unique<FileInUse>(target_ + "c.txt", FILE_SHARE_READ);
    }
    if (road.lock == Lock::kSourceFile) lock = std::make_unique<FileInUse>(work_ + "c.txt", 0);
    ASSERT_TRUE(!lock || lock->held());

    int newAtTheBox = 0;
    bool keptInTheTarget = false;
    bool completed = false;
    {
      BoxAnswerer boxes([&](const driver::MessageBoxInfo&) {
        newAtTheBox = NewFilesIn(target_);
        keptInTheTarget = FileExists(usersKeep + kWorkFolderMarkerName);
        return road.answer;
      });
      completed = CopyIntoTargetOrUndo(WizardHandle, work_, target_, work_);
      EXPECT_EQ(boxes.boxes().size(), road.lock == Lock::kNone ? 0u : 1u);
    }
    lock.reset();
    const Tree after = Snapshot(target_);
    if (road.answer == IDABORT) {
      EXPECT_FALSE(completed);
      EXPECT_GT(newAtTheBox, 0) << "nothing was replaced before the stop";
      EXPECT_EQ(after, before);
      // Kept on the target's volume unless a folder of the user's is there.
      EXPECT_EQ(keptInTheTarget, road.otherVolume && !road.usersKeepFolder);
      if (road.otherVolume) RemoveFolderTree(target_);
      continue;
    }
    EXPECT_TRUE(completed);
    EXPECT_EQ(ReadBytes(target_ + "a.txt"), "new a.txt");
    EXPECT_EQ(GetFileAttributesA((target_ + "a.txt").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(ReadBytes(target_ + "added\\deep\\e.txt"), "new e");
    EXPECT_EQ(ReadBytes(target_ + "new.txt"), "new file");
    EXPECT_EQ(after.at("sub\\mine.txt"), before.at("sub\\mine.txt"));
    EXPECT_EQ(after.count(kWorkFolderMarkerName), 0u);
    EXPECT_EQ(after.count(kKeptFolderName), 0u) << "the target's keep folder must be gone";
    if (road.lock == Lock::kNone) {
      EXPECT_EQ(ReadBytes(target_ + "c.txt"), "new c.txt");
      // The old files wait in the work folder until it is deleted.
      if (!road.otherVolume) {
        EXPECT_EQ(ReadBytes(work_ + kKeptFolderName + "\\sub\\d.txt"), "old sub\\d.txt");
      }
    } else {
      EXPECT_EQ(after.at("c.txt"), before.at("c.txt")) << "Ignore keeps the old file";
    }
    if (road.otherVolume) RemoveFolderTree(target_);
  }
}

// A new file that is in use when the copy is undone cannot be taken back:
// it is named in one box, and its old version stays where it was kept.
TEST_F(UpdateRollbackTest, AFileThatCannotBePutBackIsNamedWithWhereItsOldVersionWaits) {
  Prepare();
  auto locked = std::make_unique<FileInUse>(target_ + "c.txt", 0);
  std::unique_ptr<FileInUse> newOneInUse;
  std::string inUse;
  BoxAnswerer boxes([&](const driver::MessageBoxInfo& box) {
    if (box.caption != kCopyFailureCaption) return IDOK;
    for (const char* name : {"a.txt", "b.txt", "sub\\d.txt"}) {
      if (inUse.empty() && ReadBytes(target_ + name).rfind("new", 0) == 0) {
        inUse = name;
        newOneInUse = std::make_unique<FileInUse>(target_ + name, 0);
      }
    }
    return IDABORT;
  });
  EXPECT_FALSE(CopyIntoTargetOrUndo(WizardHandle, work_, target_, work_));
  ASSERT_FALSE(inUse.empty()) << "no file was replaced before the stop";
  const std::vector<driver::MessageBoxInfo> seen = boxes.boxes();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].caption, "软件安装");
  EXPECT_EQ(seen[1].text, NotPutBackText({target_ + inUse}, {work_ + kKeptFolderName}));
  newOneInUse.reset();
  locked.reset();
  EXPECT_EQ(ReadBytes(work_ + kKeptFolderName + "\\" + inUse), "old " + inUse);
  for (const char* name : {"a.txt", "b.txt", "c.txt", "sub\\d.txt"}) {
    if (name != inUse) {
      EXPECT_EQ(ReadBytes(target_ + name), std::string("old ") + name);
    }
  }
}

}  // namespace
}  // namespace orvane::install_test
