#include "install/archive_library.h"

#include <array>
#include <cstring>
#include <string>

#include "base/win/system_library.h"
#include "install/archive_library_entries.h"
#include "install/archive_library_version.h"
#include "package/signature_check.h"
#include "startup/process_values.h"

namespace orvane {

HMODULE ArchiveLibraryHandle = nullptr;

namespace {

ArchiveLibraryEntries Entries;

// The file version of a module's version record; zeros when it has none.
std::array<uint16_t, 4> ModuleFileVersion(HMODULE module) {
  const HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(VS_VERSION_INFO), RT_VERSION);
  const HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
  const auto* bytes = static_cast<const BYTE*>(loaded ? LockResource(loaded) : nullptr);
  if (!bytes) return {};
  const DWORD size = SizeofResource(module, resource);
  // The fixed part follows the record's header and key, on a 32-bit
  // boundary, and starts with its signature.
  for (DWORD at = 0; at + sizeof(VS_FIXEDFILEINFO) <= size; at += 4) {
    VS_FIXEDFILEINFO fixed;
    std::memcpy(&fixed, bytes + at, sizeof fixed);
    if (fixed.dwSignature != 0xFEEF04BD) continue;
    return {HIWORD(fixed.dwFileVersionMS), LOWORD(fixed.dwFileVersionMS),
            HIWORD(fixed.dwFileVersionLS), LOWORD(fixed.dwFileVersionLS)};
  }
  return {};
}

template <typename Function>
bool LookUp(HMODULE library, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
  return *function != nullptr;
}

}  // namespace

bool LoadArchiveLibrary() {
  if (ArchiveLibraryHandle) return true;
  const std::string path = ProgramFolder + "7-zip32.dll";
  // Whatever fetched it, a library the build cannot vouch for never runs.
  if (!SignedFileHeld(path) && !CheckFileSignature(path, SignatureForm::kTrailer)) return false;
  // Without the critical-error box a broken or foreign file only fails.
  const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // The library is the studio's, beside the program; what it imports comes
  // from the system folder only.
  HMODULE library = LoadLibraryWithSystemImports(path.c_str());
  SetErrorMode(oldMode);
  if (!library) return false;
  ArchiveLibraryEntries found;
  const bool complete = LookUp(library, "SevenZip", &found.sevenZip) &&
                        LookUp(library, "SevenZipCheckArchive", &found.checkArchive) &&
                        LookUp(library, "SevenZipGetBackGroundMode", &found.getBackGroundMode) &&
                        LookUp(library, "SevenZipSetBackGroundMode", &found.setBackGroundMode) &&
                        LookUp(library, "SevenZipSetCursorMode", &found.setCursorMode) &&
                        LookUp(library, "SevenZipSetOwnerWindowEx", &found.setOwnerWindowEx);
  if (!complete) {
    // Never call through a missing entry: such a library is no library.
    FreeLibrary(library);
    return false;
  }
  Entries = found;
  ArchiveLibraryHandle = library;
  return true;
}

bool ArchiveLibraryRecentEnough() {
  if (!SignedBuild()) return true;
  return LoadArchiveLibrary() &&
         ModuleFileVersion(ArchiveLibraryHandle) >= kOldestUsableArchiveLibrary;
}

const ArchiveLibraryEntries& ArchiveLibraryFunctions() {
  return Entries;
}

void ReleaseArchiveLibrary() {
  if (ArchiveLibraryHandle) {
    FreeLibrary(ArchiveLibraryHandle);
    ArchiveLibraryHandle = nullptr;
    Entries = {};
  }
}

}  // namespace orvane
