// The bookkeeping of an update that can be undone, without the file
// system: what the copy did to the target, in order; where an old file is
// kept aside; which way of keeping it to try next; and the message naming
// the files that could not be put back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The folder the replaced files wait in, inside the work folder (or inside
// the target when the two lie on different volumes).
inline constexpr const char* kKeptFolderName = "~orvane-setup-kept";

// The ways of keeping an old file aside, in the order they are tried. A
// rename costs nothing but works only on one volume and for a file nobody
// holds without delete sharing; a copy works for any file that can be read.
enum class KeepRoute {
  kRenameIntoWork,    // renamed into the work folder's keep folder
  kRenameIntoTarget,  // renamed into a keep folder of the target's own
  kCopyIntoWork,      // copied into the work folder's keep folder
  kNone,              // the old file cannot be kept: it is not replaced
};

enum class KeepFailure {
  kOtherVolume,  // a rename across volumes
  kRefused,      // anything else: in use, no room, a name too long
};

// The way to try after `failed` did not work for the reason given.
KeepRoute NextKeepRoute(KeepRoute failed, KeepFailure why);

// Where an old file of `targetRoot` waits in `keepRoot` (both folders,
// ending in "\"): the same relative path, so that a person can find it,
// or, where that path would be too long for the system, the file's serial
// number directly in `keepRoot`. Empty when `destination` does not lie
// below `targetRoot`.
std::string KeptPath(std::string_view keepRoot, std::string_view targetRoot,
                     std::string_view destination, uint32_t serial);

// The folders to make, outermost first, for `keptPath` to be made below
// `keepRoot` (which exists): the levels between them.
std::vector<std::string> KeptFolderLevels(std::string_view keepRoot, std::string_view keptPath);

enum class UndoKind { kAddedFile, kReplacedFile, kMadeFolder };

// One thing the copy did to the target.
struct UndoStep {
  UndoKind kind = UndoKind::kAddedFile;
  std::string path;  // the file or folder in the target
  // A replaced file: where the old one waits, how it got there, and its
  // attributes (a file kept by a copy is made writable in the target).
  std::string kept;
  KeepRoute route = KeepRoute::kNone;
  uint32_t attributes = 0;
};

// What the copy did, oldest first.
class UndoLog {
 public:
  void Add(UndoStep step) { steps_.push_back(std::move(step)); }
  // True when the newest step is about the file at `path`: a copy that is
  // tried again keeps nothing a second time.
  bool NewestIsFile(std::string_view path) const;
  // Removes the newest step and gives it back (the copy went on without
  // its file).
  UndoStep TakeNewest();
  // The order of undoing: newest first, so that the file the copy stopped
  // at goes back first and the files of a folder the copy made are gone
  // before the folder is removed.
  std::vector<UndoStep> UndoOrder() const { return {steps_.rbegin(), steps_.rend()}; }
  bool empty() const { return steps_.empty(); }

 private:
  std::vector<UndoStep> steps_;
};

// The message naming the files of the target that could not be put back
// as they were (at most a screenful of them, then how many more), and the
// folders where their old versions wait, when there are any.
std::string NotPutBackText(const std::vector<std::string>& files,
                           const std::vector<std::string>& keepFolders);

}  // namespace orvane
