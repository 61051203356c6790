/*
 * Holds a file open through one handle, so that no other process can write, rename or delete it
 * between download and use. Create makes a writable file that shares only reading; Open reads an
 * existing one. Renaming and delete-on-close go through the same handle, so the file is never
 * reopened by name. KeepHeld parks a hold in a process-wide list, where FindHeld looks it up by
 * path and ReleaseHeld drops it.
 */
#include "net/held_file.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <vector>

namespace orvane {

namespace {

// A list keeps each element's address fixed while others are added or erased, so pointers from
// FindHeld stay valid.
std::list<HeldFile> Holds;  // stable addresses for FindHeld

std::wstring Wide(const std::string& text) {
  const int length =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

// The native form of a full path ("\??\C:\..." or "\??\UNC\server\..."),
// which renaming by handle takes on every Windows from Vista on; later
// ones would also take the usual form, earlier ones pass it on unchanged.
std::wstring NativePath(const std::string& path) {
  const std::wstring wide = Wide(path);
  // The first call returns the size including the terminator. The second returns the length
  // without it, so a length not below `needed` means failure.
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return {};
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return {};
  full.resize(length);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\??\\UNC\\" + full.substr(2);
  return L"\\??\\" + full;
}

bool SetInformation(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, void* information, DWORD size) {
  return SetFileInformationByHandle(file, kind, information, size) != FALSE;
}

}  // namespace

HeldFile HeldFile::Create(const std::string& path) {
  HeldFile held;
  // DELETE access is needed by MoveTo and DeleteOnRelease. Sharing only reads keeps others from
  // writing, renaming or deleting. CREATE_ALWAYS empties an existing file.
  held.file_.reset(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                               nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  held.path_ = path;
  // Only files made here may be written, truncated or deleted on release.
  held.made_ = true;
  return held;
}

HeldFile HeldFile::Open(const std::string& path) {
  HeldFile held;
  held.file_.reset(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  held.path_ = path;
  return held;
}

uint64_t HeldFile::Size() const {
  LARGE_INTEGER size{};
  // A failure and an empty file both give 0.
  if (!file_ || !GetFileSizeEx(file_.get(), &size)) return 0;
  return static_cast<uint64_t>(size.QuadPart);
}

bool HeldFile::ReadAt(uint64_t offset, void* buffer, uint32_t size) const {
  OVERLAPPED at{};
  // A positioned read: the 64-bit offset is split into its two halves, and a short read counts as
  // failure.
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD read = 0;
  return file_ && ReadFile(file_.get(), buffer, size, &read, &at) && read == size;
}

bool HeldFile::MoveTo(const std::string& path) {
  const std::wstring target = NativePath(path);
  if (!file_ || target.empty()) return false;
  // FileNameLength counts bytes, without a terminator.
  const DWORD nameBytes = static_cast<DWORD>(target.size() * sizeof(wchar_t));
  std::vector<BYTE> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = nameBytes;
  std::memcpy(rename->FileName, target.data(), nameBytes);
  if (!SetInformation(file_.get(), FileRenameInfo, rename, static_cast<DWORD>(buffer.size()))) {
    return false;
  }
  // The path is updated only after a successful rename, so FindHeld matches the new name.
  path_ = path;
  return true;
}

bool HeldFile::DeleteOnRelease() {
  // The file is deleted when its last handle closes.
  FILE_DISPOSITION_INFO disposition{TRUE};
  return made_ && file_ &&
         SetInformation(file_.get(), FileDispositionInfo, &disposition, sizeof disposition);
}

bool HeldFile::Truncate() {
  LARGE_INTEGER start{};
  return made_ && file_ && SetFilePointerEx(file_.get(), start, nullptr, FILE_BEGIN) &&
         SetEndOfFile(file_.get());
}

bool HeldFile::WriteAll(std::string_view bytes) {
  if (!made_ || !file_) return false;
  while (!bytes.empty()) {
    // Chunks of at most 1 GiB fit the DWORD count. A write of zero bytes stops the loop instead of
    // spinning.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file_.get(), bytes.data(), chunk, &written, nullptr) || written == 0) {
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

void KeepHeld(HeldFile file) {
  // Any hold already listed for the path is dropped first, so each path appears at most once.
  ReleaseHeld(file.path());
  Holds.push_back(std::move(file));
}

HeldFile* FindHeld(const std::string& path) {
  const auto found = std::find_if(Holds.begin(), Holds.end(),
                                  [&](const HeldFile& held) { return held.path() == path; });
  return found == Holds.end() ? nullptr : &*found;
}

void ReleaseHeld(const std::string& path) {
  std::erase_if(Holds, [&](const HeldFile& held) { return held.path() == path; });
}

void DeleteHeldFile(const std::string& path) {
  ReleaseHeld(path);
  // Released first: the held handle shares no delete, so deleting by name would otherwise be
  // refused.
  DeleteFileA(path.c_str());
}

}  // namespace orvane
