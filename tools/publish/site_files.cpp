/*
 * POSIX helpers a publish uses to change the live site: an exclusive, non-blocking flock on the
 * site folder, staged files written under hidden names beside their destination, and a private
 * scratch folder. A StagedFile's temporary is ".NAME.publish-PID" and its backup the same name
 * with ".old", both recognised by IsPublishLeftover so RemoveLeftovers can clear them. Place keeps
 * the old file under the backup name by a hard link before renaming the temporary over it; Undo
 * then restores that file, or Settle drops the backup.
 */
#include "site_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace orvane::tools {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLeftoverMark = ".publish-";

std::string Reason() {
  return std::strerror(errno);
}

bool FlushPath(const fs::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool flushed = ::fsync(fd) == 0;
  ::close(fd);
  return flushed;
}

}  // namespace

SiteLock::SiteLock(const fs::path& site) {
  fd_ = ::open(site.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // LOCK_NB makes a second publish see held() false at once instead of waiting; the lock lasts as
  // long as fd_ stays open.
  held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
}

SiteLock::~SiteLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool IsPublishLeftover(std::string_view name) {
  // Names must start with "." and contain ".publish-": ".12.7z.publish-4242" and
  // ".12.7z.publish-4242.old" both match, "12.7z" does not.
  return name.starts_with('.') && name.find(kLeftoverMark) != name.npos;
}

int RemoveLeftovers(const fs::path& folder) {
  int removed = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!IsPublishLeftover(entry.path().filename().string())) continue;
    std::error_code ignored;
    // Errors are ignored; a leftover that cannot be removed is not counted.
    if (fs::remove_all(entry.path(), ignored) > 0) ++removed;
  }
  return removed;
}

StagedFile::StagedFile(fs::path destination) : destination_(std::move(destination)) {
  const std::string hidden = "." + destination_.filename().string() + std::string(kLeftoverMark) +
                             std::to_string(getpid());
  temporary_ = destination_.parent_path() / hidden;
  backup_ = destination_.parent_path() / (hidden + ".old");
  std::error_code ignored;
  // A temporary left under the same name by an earlier process with this PID is removed before
  // writing starts.
  fs::remove(temporary_, ignored);
}

StagedFile::~StagedFile() {
  std::error_code ignored;
  if (!placed_) fs::remove(temporary_, ignored);
}

bool StagedFile::Flush(std::string& error) const {
  // Readable by the web server's workers, which run as the site's owner.
  struct stat folder {};
  // Only a process running as root changes the owner, to that of the destination folder; any other
  // user keeps its own.
  const bool owned =
      ::geteuid() != 0 || (::stat(destination_.parent_path().c_str(), &folder) == 0 &&
                           ::chown(temporary_.c_str(), folder.st_uid, folder.st_gid) == 0);
  if (owned && ::chmod(temporary_.c_str(), 0644) == 0 && FlushPath(temporary_, O_RDONLY)) {
    return true;
  }
  error = "cannot finish " + temporary_.string() + ": " + Reason();
  return false;
}

bool StagedFile::Place(std::string& error) {
  std::error_code ec;
  hadOld_ = fs::exists(destination_, ec);
  // A second name for the old file, so that it can come back.
  if (hadOld_ && ::link(destination_.c_str(), backup_.c_str()) != 0) {
    error = "cannot keep " + destination_.string() + " aside: " + Reason();
    return false;
  }
  if (::rename(temporary_.c_str(), destination_.c_str()) != 0) {
    error = "cannot put " + destination_.string() + " in place: " + Reason();
    std::error_code ignored;
    // After a failed rename the destination still holds the old file, so only the extra name goes.
    if (hadOld_) fs::remove(backup_, ignored);
    return false;
  }
  placed_ = true;
  return true;
}

void StagedFile::Undo() {
  if (!placed_) return;
  // Return values are ignored here.
  if (hadOld_) {
    ::rename(backup_.c_str(), destination_.c_str());
  } else {
    ::unlink(destination_.c_str());
  }
  placed_ = false;
}

void StagedFile::Settle() {
  std::error_code ignored;
  if (placed_ && hadOld_) fs::remove(backup_, ignored);
}

bool FlushFolder(const fs::path& folder) {
  return FlushPath(folder, O_RDONLY | O_DIRECTORY);
}

ScratchFolder::ScratchFolder() {
  std::random_device device;
  path_ = fs::temp_directory_path() /
          ("orvane-publish-" + std::to_string(getpid()) + "-" + std::to_string(device()));
  fs::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(path_, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Owner permissions are added to each folder so that remove_all can delete the contents of
    // folders made read-only.
    if (it->is_directory(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }
  fs::remove_all(path_, ec);
}

}  // namespace orvane::tools
