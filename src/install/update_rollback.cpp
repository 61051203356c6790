#include "install/update_rollback.h"

#include <algorithm>

#include "base/text.h"
#include "install/display_text.h"
#include "install/folder_copy.h"
#include "install/folder_copy_rules.h"
#include "install/gbk_path.h"
#include "install/install_clock.h"
#include "install/install_messages.h"
#include "install/status_throttle.h"
#include "install/work_folder.h"
#include "install/work_folder_rules.h"
#include "wizard/controls.h"
#include "wizard/page_state.h"
#include "wizard/wizard_window.h"

namespace orvane {
namespace {

constexpr int kStatusPathWidth = 60;
// A file in use may be free a moment later (a virus scanner looking at a
// fresh file): what cannot be put back is tried again a few times.
constexpr int kPutBackRounds = 4;
constexpr int kPutBackPauseMs = 500;

uint32_t LastUndoStatusTick = 0;

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void MakeWritable(const std::string& path) {
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

bool DeleteAnyFile(const std::string& path) {
  MakeWritable(path);
  return DeleteFileA(path.c_str()) || !Exists(path);
}

std::string WithoutTrailingBackslash(const std::string& folder) {
  return EndsWithBackslash(folder) ? folder.substr(0, folder.size() - 1) : folder;
}

// Same size and time of last writing: a file kept by a copy whose original
// the copy never wrote to.
bool SameFileState(const std::string& a, const std::string& b) {
  WIN32_FILE_ATTRIBUTE_DATA x;
  WIN32_FILE_ATTRIBUTE_DATA y;
  if (!GetFileAttributesExA(a.c_str(), GetFileExInfoStandard, &x) ||
      !GetFileAttributesExA(b.c_str(), GetFileExInfoStandard, &y)) {
    return false;
  }
  return x.nFileSizeHigh == y.nFileSizeHigh && x.nFileSizeLow == y.nFileSizeLow &&
         CompareFileTime(&x.ftLastWriteTime, &y.ftLastWriteTime) == 0;
}

// The status line names the file being put back, and the window is kept
// alive, at most every 300 ms.
void ShowUndoStatus(const std::string& path) {
  const uint32_t now = InstallTicks();
  if (!StatusUpdateDue(now, LastUndoStatusTick)) return;
  LastUndoStatusTick = now;
  SetControlText(ProgressLabel,
                 std::string(kRestoreStatusPrefix) + ShortenPathForDisplay(path, kStatusPathWidth));
  PumpMessages();
}

}  // namespace

UpdateRollback::UpdateRollback(const std::string& target, const std::string& workFolder)
    : target_(WithTrailingBackslash(target)),
      workKeep_(WithTrailingBackslash(workFolder) + kKeptFolderName + "\\"),
      targetKeep_(target_ + kKeptFolderName + "\\") {}

DWORD UpdateRollback::BeforeFile(const std::string& destination) {
  if (log_.NewestIsFile(destination)) return 0;  // tried again
  const DWORD attributes = GetFileAttributesA(destination.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // Only a file that is not there may be replaced without keeping it.
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return error;
    log_.Add({UndoKind::kAddedFile, destination, {}, KeepRoute::kNone, 0});
    return 0;
  }
  // A folder in the file's way: the copy fails on it and asks.
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return 0;

  UndoStep step{UndoKind::kReplacedFile, destination, {}, KeepRoute::kNone, attributes};
  DWORD error = ERROR_INVALID_NAME;
  for (KeepRoute route = firstRoute_; route != KeepRoute::kNone;) {
    if (Keep(step, route, error)) {
      log_.Add(std::move(step));
      return 0;
    }
    const KeepFailure why =
        error == ERROR_NOT_SAME_DEVICE ? KeepFailure::kOtherVolume : KeepFailure::kRefused;
    const KeepRoute next = NextKeepRoute(route, why);
    // Every other file of the target lies on the same volume.
    if (route == firstRoute_ && why == KeepFailure::kOtherVolume) firstRoute_ = next;
    route = next;
  }
  return error;
}

bool UpdateRollback::Keep(UndoStep& step, KeepRoute route, DWORD& error) {
  if (route == KeepRoute::kRenameIntoTarget && !TargetKeepReady()) return false;
  const std::string& root = route == KeepRoute::kRenameIntoTarget ? targetKeep_ : workKeep_;
  const std::string kept = KeptPath(root, target_, step.path, ++serial_);
  if (kept.empty()) {
    error = ERROR_INVALID_NAME;
    return false;
  }
  if (!MakeKeptFolders(root, kept)) {
    error = GetLastError();
    return false;
  }
  if (route == KeepRoute::kCopyIntoWork) {
    if (!CopyFileA(step.path.c_str(), kept.c_str(), FALSE)) {
      error = GetLastError();
      return false;
    }
    // The copy over it must not be refused; the attributes come back with
    // the old file.
    MakeWritable(step.path);
  } else if (!MoveFileExA(step.path.c_str(), kept.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    error = GetLastError();
    return false;
  }
  step.kept = kept;
  step.route = route;
  return true;
}

// The keep folder of the target's own, made on the first file that needs
// it, with the work folder's marker so that no later run takes it for the
// user's. One left by a run that was killed is the wizard's and is
// cleared; a folder of that name that is not the wizard's is never
// touched, and old files are then copied into the work folder instead.
bool UpdateRollback::TargetKeepReady() {
  if (targetKeepState_ == TargetKeep::kUnknown) {
    const std::string folder = WithoutTrailingBackslash(targetKeep_);
    if (IsOwnWorkFolder(folder)) RemoveFolderTree(folder);
    bool made = !Exists(folder) && CreateDirectoryA(folder.c_str(), nullptr);
    if (made && !MarkWorkFolder(folder)) {
      RemoveDirectoryA(folder.c_str());
      made = false;
    }
    targetKeepState_ = made ? TargetKeep::kReady : TargetKeep::kUnusable;
    if (made) keptFolders_.insert(folder);
  }
  return targetKeepState_ == TargetKeep::kReady;
}

// The keep folder and the levels below it that `keptPath` needs, each made
// once.
bool UpdateRollback::MakeKeptFolders(const std::string& root, const std::string& keptPath) {
  std::vector<std::string> levels = KeptFolderLevels(root, keptPath);
  levels.insert(levels.begin(), WithoutTrailingBackslash(root));
  for (const std::string& level : levels) {
    if (keptFolders_.count(level)) continue;
    if (!CreateDirectoryA(level.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      return false;
    }
    keptFolders_.insert(level);
  }
  return true;
}

void UpdateRollback::LeaveOld(const std::string& destination) {
  if (!log_.NewestIsFile(destination)) return;
  const UndoStep step = log_.TakeNewest();
  if (!PutBack(step)) NoteNotPutBack(step);
}

void UpdateRollback::MadeFolder(const std::string& folder) {
  log_.Add({UndoKind::kMadeFolder, folder, {}, KeepRoute::kNone, 0});
}

bool UpdateRollback::IsKeepFolder(const std::string& path) const {
  return EqualsIgnoreCaseAscii(WithTrailingBackslash(path), workKeep_);
}

bool UpdateRollback::PutBack(const UndoStep& step) {
  switch (step.kind) {
    case UndoKind::kMadeFolder:
      // A folder that holds something the copy did not bring stays.
      return RemoveDirectoryA(step.path.c_str()) || !Exists(step.path);
    case UndoKind::kAddedFile:
      return !Exists(step.path) || DeleteAnyFile(step.path);
    case UndoKind::kReplacedFile:
      break;
  }
  if (step.route == KeepRoute::kCopyIntoWork) {
    // The file in the target was only made writable when the copy never
    // wrote over it.
    if (!SameFileState(step.path, step.kept)) {
      MakeWritable(step.path);
      if (!CopyFileA(step.kept.c_str(), step.path.c_str(), FALSE)) return false;
    }
    SetFileAttributesA(step.path.c_str(), step.attributes);
    DeleteAnyFile(step.kept);
    return true;
  }
  // Renamed back, the old file is what it was, attributes and all.
  if (Exists(step.path)) MakeWritable(step.path);
  return MoveFileExA(step.kept.c_str(), step.path.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

void UpdateRollback::NoteNotPutBack(const UndoStep& step) {
  // A folder that stays holds the files named, or files of somebody else.
  if (step.kind == UndoKind::kMadeFolder) return;
  notPutBack_.push_back(step.path);
  if (step.kind == UndoKind::kReplacedFile) {
    holdingFolders_.insert(step.route == KeepRoute::kRenameIntoTarget ? targetKeep_ : workKeep_);
  }
}

void UpdateRollback::Undo() {
  std::vector<UndoStep> left;
  for (const UndoStep& step : log_.UndoOrder()) {
    ShowUndoStatus(step.path);
    if (!PutBack(step)) left.push_back(step);
  }
  const auto isFile = [](const UndoStep& step) { return step.kind != UndoKind::kMadeFolder; };
  for (int round = 1; round < kPutBackRounds && std::any_of(left.begin(), left.end(), isFile);
       ++round) {
    WaitPumping(kPutBackPauseMs);
    std::vector<UndoStep> still;
    for (const UndoStep& step : left) {
      if (!PutBack(step)) still.push_back(step);
    }
    left.swap(still);
  }
  for (const UndoStep& step : left) NoteNotPutBack(step);
  log_ = UndoLog{};
  // Every old file went back from the target's keep folder: only the
  // marker and empty folders are left in it.
  if (targetKeepState_ == TargetKeep::kReady && !holdingFolders_.count(targetKeep_)) {
    RemoveFolderTree(WithoutTrailingBackslash(targetKeep_));
  }
}

void UpdateRollback::Commit() {
  if (targetKeepState_ == TargetKeep::kReady && !holdingFolders_.count(targetKeep_)) {
    RemoveFolderTree(WithoutTrailingBackslash(targetKeep_));
  }
  log_ = UndoLog{};
}

std::vector<std::string> UpdateRollback::FoldersHoldingOldFiles() const {
  std::vector<std::string> folders;
  for (const std::string& folder : holdingFolders_) {
    folders.push_back(WithoutTrailingBackslash(folder));
  }
  return folders;
}

bool CopyIntoTargetOrUndo(HWND owner, const std::string& source, const std::string& target,
                          const std::string& workFolder) {
  UpdateRollback rollback(target, workFolder);
  const int result = CopyFolderTree(owner, source, target, kWorkFolderMarkerName, &rollback);
  const bool completed = result != kCopyStop && AbortFlag != 1;
  if (completed) {
    rollback.Commit();
  } else {
    rollback.Undo();
  }
  if (!rollback.NotPutBack().empty()) {
    // After a completed copy the work folder, and what waits in it, goes.
    const std::vector<std::string> folders =
        completed ? std::vector<std::string>{} : rollback.FoldersHoldingOldFiles();
    MessageBoxA(owner, NotPutBackText(rollback.NotPutBack(), folders).c_str(), kInstallCaption,
                MB_OK | MB_ICONWARNING);
  }
  return completed;
}

}  // namespace orvane
