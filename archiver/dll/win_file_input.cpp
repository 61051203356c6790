/*
 * Reads the archive through one Windows file handle: the constructor opens it and records its
 * size, and ReadAt serves each read by offset, seeking only when that offset differs from where
 * the last read left the handle.
 */
#include "win_file_input.h"

#include <algorithm>

#include "archiver/core/archive_error.h"

namespace orvane::archiver {

WinFileInput::WinFileInput(const std::wstring& path)
    // Shared with writers: the program asking for the extraction may hold
    // the archive open for writing itself, so that no other can change it.
    : file_(CreateFileW(
          path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr)) {
  if (!file_) Fail(ErrorKind::kReadFailed, "cannot open the archive");
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file_.get(), &size)) Fail(ErrorKind::kReadFailed, "cannot read the archive");
  size_ = static_cast<uint64_t>(size.QuadPart);
}

void WinFileInput::ReadAt(uint64_t offset, uint8_t* out, size_t size) {
  // The check compares against the remaining length rather than adding offset and size, so it
  // cannot overflow: offset 10 with size 5 in a 12-byte file fails, as 5 exceeds 2.
  if (offset > size_ || size > size_ - offset) FailCorrupt("unexpected end of archive");
  if (offset != position_) {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(file_.get(), to, nullptr, FILE_BEGIN))
      Fail(ErrorKind::kReadFailed, "cannot read the archive");
    position_ = offset;
  }
  while (size > 0) {
    DWORD got = 0;
    // Each ReadFile asks for at most 1 GiB so the count fits its DWORD; a short read loops on,
    // while zero bytes read fails.
    DWORD want = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
    if (!ReadFile(file_.get(), out, want, &got, nullptr) || got == 0)
      Fail(ErrorKind::kReadFailed, "cannot read the archive");
    out += got;
    size -= got;
    position_ += got;
  }
}

}  // namespace orvane::archiver
