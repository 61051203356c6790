/*
 * Checks, packs and verifies a product folder. ProductFolderProblem walks the folder before
 * anything is built. PackFolder runs 7zz as a child process inside the folder, so archive paths
 * are relative to it. MatchesFolder unpacks the result with the archiver library into a
 * ScratchFolder and compares both trees by relative path, kind and bytes. Failures come back as
 * text: MatchesFolder turns archiver and file system exceptions into its error string.
 */
#include "product_folder.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <vector>

#include "archiver/core/archive_error.h"
#include "archiver/core/archive_reader.h"
#include "archiver/core/extractor.h"
#include "archiver/native/posix_input.h"
#include "archiver/native/posix_output.h"
#include "base/text.h"
#include "site_files.h"

// Passed to posix_spawnp so 7zz runs with the tool's own environment.
extern char** environ;

namespace orvane::tools {

namespace fs = std::filesystem;

namespace {

// The files and folders below `root`, by relative path; true for folders.
std::map<std::string, bool> TreeOf(const fs::path& root) {
  std::map<std::string, bool> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // The map is keyed by relative path, so both trees are compared by the same keys. This
    // throwing iterator is used only inside MatchesFolder's try.
    tree[fs::relative(entry.path(), root).string()] = entry.is_directory();
  }
  return tree;
}

bool SameBytes(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  // Unequal sizes, or a failed size lookup on either file, answer false without reading anything.
  if (fs::file_size(a, ec) != fs::file_size(b, ec) || ec) return false;
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  std::vector<char> ba(1 << 20), bb(1 << 20);
  // Reads both files in 1 MiB blocks. A 1.5 MiB file takes a full read, then a 0.5 MiB read that
  // sets eof on both streams. The result is true only if both reached their end and neither went
  // bad.
  while (fa && fb) {
    fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
    fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
    if (fa.gcount() != fb.gcount() || std::memcmp(ba.data(), bb.data(), fa.gcount()) != 0) {
      return false;
    }
  }
  return !fa.bad() && !fb.bad() && fa.eof() && fb.eof();
}

// The entry of `folder` named `name` with ASCII letters in any case, as
// Windows finds it.
std::optional<fs::path> FindIgnoringCase(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  // The exact name is tried first, which avoids a directory scan.
  if (fs::exists(folder / name, ec)) return folder / name;
  // With `ec`, an unreadable folder gives an empty loop instead of throwing.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (EqualsIgnoreCaseAscii(entry.path().filename().string(), name)) return entry.path();
  }
  return std::nullopt;
}

}  // namespace

std::string ProductFolderProblem(const fs::path& folder, const std::string& mainProgram) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return folder.string() + " is not a folder";
  size_t files = 0;
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // symlink_status does not follow links, so a link is counted neither as a file nor as a folder
    // and gets refused.
    const auto status = it->symlink_status(ec);
    if (fs::is_regular_file(status)) {
      ++files;
    } else if (!fs::is_directory(status)) {
      return it->path().string() + " is neither a file nor a folder; only those are packed";
    }
  }
  if (ec) return "cannot read " + folder.string() + ": " + ec.message();
  if (files == 0) return folder.string() + " holds no file";
  // An unpack-only product needs no main program, only at least one file.
  if (mainProgram.empty()) return {};
  fs::path at = folder;
  // Backslashes become slashes, and each part is looked up in the folder found for the previous
  // part, ignoring case. So "bin\Game.exe" finds BIN/game.exe. An empty part, as from "a//b" or a
  // leading slash, counts as not found.
  for (const std::string& part : SplitAt(ReplaceAll(mainProgram, "\\", "/"), '/')) {
    const auto found = part.empty() ? std::nullopt : FindIgnoringCase(at, part);
    if (!found) {
      return folder.string() + " holds no main program " + mainProgram +
             ": the wizard starts it and puts it on the desktop after the install";
    }
    at = *found;
  }
  // The last part must be a regular file itself; a link to a file is refused.
  if (!fs::is_regular_file(fs::symlink_status(at, ec))) {
    return mainProgram + " in " + folder.string() + " is not a file";
  }
  return {};
}

bool PackFolder(const fs::path& folder, const fs::path& archive, std::string& error) {
  const std::string target = fs::absolute(archive).string();
  const std::string from = fs::absolute(folder).string();
  // 7-Zip's own quiet output; the archive is new, never added to.
  std::vector<std::string> args = {"7zz", "a", "-t7z", "-bso0", "-bsp0", "-y", target, "."};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only the child changes directory; the tool keeps its own working directory.
  posix_spawn_file_actions_addchdir_np(&actions, from.c_str());
  pid_t child = 0;
  // posix_spawnp returns its error number instead of setting errno, which is why `spawned` is what
  // gets passed to strerror.
  const int spawned = posix_spawnp(&child, "7zz", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    error = "cannot run 7zz (Debian's package 7zip): " + std::string(std::strerror(spawned));
    return false;
  }
  int status = 0;
  // The wait is retried when a signal interrupts it, so the child's status is always collected.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = "7zz could not pack " + from + " (exit status " +
            std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
    return false;
  }
  return true;
}

bool MatchesFolder(const fs::path& archive, const fs::path& folder, size_t& files,
                   std::string& error) {
  try {
    // The scratch folder outlives the inner block. The block closes the archive input and the
    // output tree before the comparison starts.
    ScratchFolder scratch;
    {
      archiver::PosixFileInput input(archive.string());
      const archiver::ArchiveDatabase db = archiver::ReadArchive(input);
      archiver::PosixOutputTree tree(scratch.path().string());
      archiver::ExtractAll(input, db, &tree, nullptr);
    }
    const auto want = TreeOf(folder);
    const auto got = TreeOf(scratch.path());
    files = 0;
    // Each folder entry must exist in the unpacked tree with the same kind. Files are also
    // compared byte for byte, and only files are counted in `files`.
    for (const auto& [name, isFolder] : want) {
      const auto it = got.find(name);
      if (it == got.end() || it->second != isFolder) {
        error = "the package lacks " + name;
        return false;
      }
      if (isFolder) continue;
      ++files;
      if (!SameBytes(folder / name, scratch.path() / name)) {
        error = "the package's " + name + " differs from the folder's";
        return false;
      }
    }
    // A second pass catches entries that only the package holds.
    for (const auto& [name, isFolder] : got) {
      if (!want.contains(name)) {
        error = "the package holds " + name + ", which the folder does not";
        return false;
      }
    }
    return true;
  } catch (const archiver::ArchiveError& e) {
    error = "our 7z reader cannot unpack the package: " + std::string(e.what());
  } catch (const fs::filesystem_error& e) {
    error = e.what();
  } catch (const std::bad_alloc&) {
    error = "out of memory while unpacking the package";
  }
  return false;
}

}  // namespace orvane::tools
