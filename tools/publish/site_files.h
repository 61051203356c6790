// How files reach the live site: each is made complete under a hidden
// temporary name in its own folder and then renamed over the old one, so a
// wizard that is downloading keeps the file it opened, and a publish that
// stops early leaves only temporary files, which no wizard asks for and the
// next publish removes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orvane::tools {

// Holds the site for one publish at a time (flock on its folder); released
// when the object goes, or by the kernel when the process dies.
class SiteLock {
 public:
  explicit SiteLock(const std::filesystem::path& site);
  ~SiteLock();
  SiteLock(const SiteLock&) = delete;
  SiteLock& operator=(const SiteLock&) = delete;

  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

// True for the temporary names a publish uses (".NAME.publish-PID" and its
// backups), left behind only when a publish was killed.
bool IsPublishLeftover(std::string_view fileName);

// Removes every publish leftover directly in `folder`; the count removed.
int RemoveLeftovers(const std::filesystem::path& folder);

// A file for `destination` under a temporary name beside it. Until Place(),
// nothing the site serves has changed; a file never placed is removed when
// the object goes. Place() renames it over the destination, keeping the old
// file under a backup name until Settle(), so that Undo() can put it back.
class StagedFile {
 public:
  explicit StagedFile(std::filesystem::path destination);
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  const std::filesystem::path& path() const { return temporary_; }
  const std::filesystem::path& destination() const { return destination_; }

  // Gives the complete file the mode (and, for root, the owner) of what
  // its folder serves, and flushes it to the disk; false with the reason.
  bool Flush(std::string& error) const;
  bool Place(std::string& error);
  // Puts back what Place() replaced (or removes the new file when there was
  // none); best effort, for a publish failing after Place().
  void Undo();
  // The publish stands: the backup goes.
  void Settle();

 private:
  std::filesystem::path destination_;
  std::filesystem::path temporary_;
  std::filesystem::path backup_;
  bool placed_ = false;
  bool hadOld_ = false;
};

// Flushes a folder's entries (renames, new names) to the disk.
bool FlushFolder(const std::filesystem::path& folder);

// A folder of its own below the system's temporary folder, removed with
// everything in it when the object goes (read-only folders included).
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace orvane::tools
