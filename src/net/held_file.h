// Files the wizard keeps open so that no other program can write, rename
// or delete them while the wizard relies on their bytes: held without write
// or delete sharing. A signed build holds each download from the moment it
// is made, through its final name and its check, until the wizard is done
// with it; a file found on disk is held from its check on.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "base/win/handles.h"
#include "net/output_file.h"

namespace orvane {

class HeldFile final : public HeldOutput {
 public:
  HeldFile() = default;
  HeldFile(HeldFile&&) = default;
  HeldFile& operator=(HeldFile&&) = default;
  ~HeldFile() = default;

  // A new, empty file in place of any of that name; the holder alone may
  // write it. Empty (false) when it cannot be made.
  static HeldFile Create(const std::string& path);
  // An existing file, for reading only.
  static HeldFile Open(const std::string& path);

  explicit operator bool() const { return static_cast<bool>(file_); }
  const std::string& path() const { return path_; }
  // Made by the holder: no other program ever wrote a byte of it.
  bool heldSinceMade() const { return made_; }

  uint64_t Size() const;
  bool ReadAt(uint64_t offset, void* buffer, uint32_t size) const;
  // Renames the file, replacing one of that name, and goes on holding it.
  bool MoveTo(const std::string& path);
  // The file goes once the hold ends (a made file only).
  bool DeleteOnRelease();

  bool Truncate() override;
  bool WriteAll(std::string_view bytes) override;

 private:
  std::string path_;
  UniqueFile file_;
  bool made_ = false;
};

// The wizard's holds, by path, kept until released or the process ends.
void KeepHeld(HeldFile file);
// Null when the wizard holds no file of that path.
HeldFile* FindHeld(const std::string& path);
void ReleaseHeld(const std::string& path);
// Lets go of the wizard's hold of `path`, if it has one, and deletes it.
void DeleteHeldFile(const std::string& path);

}  // namespace orvane
