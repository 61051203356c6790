// An update is all or nothing for the files it touches. Before the folder
// copy replaces a file in the target, the file that was there is kept
// aside; the files and folders the copy adds are noted. A copy that does
// not complete (a stop, the user's Abort, a folder that cannot be made)
// is undone, so that the target is again what it was before; a copy that
// completes leaves the old files to be deleted with the work folder.
#pragma once

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "install/update_rollback_rules.h"

namespace orvane {

class UpdateRollback {
 public:
  // `target` is the copy's destination, `workFolder` the wizard's work
  // folder (its keep folder lies inside).
  UpdateRollback(const std::string& target, const std::string& workFolder);
  UpdateRollback(const UpdateRollback&) = delete;
  UpdateRollback& operator=(const UpdateRollback&) = delete;

  // Called before a file is moved to `destination`. A file there is kept
  // aside: renamed away where it can be, else copied and made writable.
  // Once per file, however often its copy is tried again. 0 when the copy
  // may go on, else the system's error code for why the old file could not
  // be kept or looked at (the copy then asks the user, and leaves it).
  DWORD BeforeFile(const std::string& destination);

  // The copy goes on without its file for `destination` (Ignore, or a file
  // skipped silently): what was there is put back at once.
  void LeaveOld(const std::string& destination);

  // The copy made this folder in the target.
  void MadeFolder(const std::string& folder);

  // True for the keep folder inside the work folder, which is never copied.
  bool IsKeepFolder(const std::string& path) const;

  // Undoes the copy, newest step first, trying again for a while what is in
  // use. The files left otherwise than they were are added to
  // NotPutBack(); their old versions stay where they were kept.
  void Undo();

  // The copy completed: the keep folder of the target's own, if one was
  // needed, is deleted now (the work folder's goes with the work folder).
  void Commit();

  // The files that could not be put back, and the folders holding their old
  // versions.
  const std::vector<std::string>& NotPutBack() const { return notPutBack_; }
  std::vector<std::string> FoldersHoldingOldFiles() const;

 private:
  bool Keep(UndoStep& step, KeepRoute route, DWORD& error);
  bool TargetKeepReady();
  bool MakeKeptFolders(const std::string& root, const std::string& keptPath);
  bool PutBack(const UndoStep& step);
  void NoteNotPutBack(const UndoStep& step);

  const std::string target_;
  const std::string workKeep_;    // ends in "\"
  const std::string targetKeep_;  // ends in "\"
  // Where old files go first: the work folder until a rename there finds
  // the target on another volume.
  KeepRoute firstRoute_ = KeepRoute::kRenameIntoWork;
  enum class TargetKeep { kUnknown, kReady, kUnusable } targetKeepState_ = TargetKeep::kUnknown;
  std::set<std::string> keptFolders_;  // made below either keep folder
  uint32_t serial_ = 0;
  UndoLog log_;
  std::vector<std::string> notPutBack_;
  std::set<std::string> holdingFolders_;
};

// Moves the tree below `source` into `target` like CopyFolderTree (the
// work folder's marker and keep folder stay behind), keeping what it
// replaces aside. True when the copy completed. Otherwise, after a stop or
// Abort, or when a folder could not be made, the copy is undone before the
// call returns. Files that could not be put back are named in one box.
bool CopyIntoTargetOrUndo(HWND owner, const std::string& source, const std::string& target,
                          const std::string& workFolder);

}  // namespace orvane
