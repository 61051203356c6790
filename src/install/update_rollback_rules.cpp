/*
 * Implements the bookkeeping declared in the header, with no file system calls. It covers picking
 * the next way to keep an old file after one fails, mapping a target file to its place in a keep
 * folder, and listing the keep-folder levels to create. It also holds the undo log's queries on
 * its newest step and the text naming files that could not be put back.
 */
#include "install/update_rollback_rules.h"

#include "base/path.h"
#include "install/folder_copy_rules.h"
#include "install/gbk_path.h"
#include "install/install_messages.h"

namespace orvane {
namespace {

// Folders are refused from MAX_PATH - 12 characters on; counting bytes
// instead of characters errs on the short side.
constexpr size_t kLongestMirroredPath = 247;

// Enough names to recognise the files; the rest are counted.
constexpr size_t kFilesNamed = 10;

}  // namespace

// Only a cross-volume rename into the work folder moves on to renaming inside the target. Every
// other failure falls to copying into the work folder, and after a copy nothing is left (kNone).
KeepRoute NextKeepRoute(KeepRoute failed, KeepFailure why) {
  switch (failed) {
    case KeepRoute::kRenameIntoWork:
      return why == KeepFailure::kOtherVolume ? KeepRoute::kRenameIntoTarget
                                              : KeepRoute::kCopyIntoWork;
    case KeepRoute::kRenameIntoTarget:
      return KeepRoute::kCopyIntoWork;
    case KeepRoute::kCopyIntoWork:
    case KeepRoute::kNone:
      break;
  }
  return KeepRoute::kNone;
}

std::string KeptPath(std::string_view keepRoot, std::string_view targetRoot,
                     std::string_view destination, uint32_t serial) {
  // The destination must be strictly longer than the target root and begin with it byte for byte,
  // so the root itself gives an empty result.
  if (destination.size() <= targetRoot.size() ||
      destination.substr(0, targetRoot.size()) != targetRoot) {
    return {};
  }
  std::string kept(keepRoot);
  kept += destination.substr(targetRoot.size());
  // For example, keepRoot "D:\w\k\" and destination "E:\t\a\b.dll" under "E:\t\" give
  // "D:\w\k\a\b.dll". Past 247 bytes, serial 12 gives "D:\w\k\12".
  if (kept.size() <= kLongestMirroredPath) return kept;
  return std::string(keepRoot) + std::to_string(serial);
}

std::vector<std::string> KeptFolderLevels(std::string_view keepRoot, std::string_view keptPath) {
  std::vector<std::string> levels;
  for (std::string& level : FolderTreeLevels(SplitFolderAndFile(keptPath).folder)) {
    // Drops the keep root and its parents, which already exist.
    if (level.size() > keepRoot.size() && level.substr(0, keepRoot.size()) == keepRoot) {
      levels.push_back(std::move(level));
    }
  }
  return levels;
}

bool UndoLog::NewestIsFile(std::string_view path) const {
  // Folder steps never match, so only a repeated file is caught.
  return !steps_.empty() && steps_.back().kind != UndoKind::kMadeFolder &&
         steps_.back().path == path;
}

// The log must not be empty when this is called.
UndoStep UndoLog::TakeNewest() {
  UndoStep step = std::move(steps_.back());
  steps_.pop_back();
  return step;
}

std::string NotPutBackText(const std::vector<std::string>& files,
                           const std::vector<std::string>& keepFolders) {
  std::string text = "以下文件正在使用中，无法恢复为安装前的样子：\r\n\r\n";
  // With 13 files, 10 are named and then a line gives the total, 13.
  for (size_t i = 0; i < files.size() && i < kFilesNamed; ++i) text += files[i] + "\r\n";
  if (files.size() > kFilesNamed) text += "……等共 " + std::to_string(files.size()) + " 个文件\r\n";
  if (!keepFolders.empty()) {
    text += "\r\n原来的文件保存在：\r\n";
    for (const std::string& folder : keepFolders) text += folder + "\r\n";
    text += "请关闭使用它们的软件后，自己复制回去。\r\n";
  }
  text += "\r\n";
  text += kContactRemoteHelpLine;
  return text;
}

}  // namespace orvane
