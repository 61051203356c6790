// System libraries beyond the few that Windows protects itself (its
// KnownDLLs, which the program imports directly), loaded at run time from
// the system folder only. The wizard runs elevated from whatever folder it
// was saved to; a library of a system name saved beside it must never run.
#pragma once

#include <windows.h>

namespace orvane {

// The program's first act: every later load searches the system folder
// only, never the program's own folder or the current one. Where the
// system lacks the call (Windows before the KB2533623 update), at least the
// current folder leaves the search.
void RestrictLibrarySearch();

// A system library from the system folder, loaded once and kept for the
// life of the process; null when it is missing. `name` is a file name such
// as "winmm.dll".
HMODULE LoadSystemLibrary(const char* name);

// Loads `path` (a full path) with its own imports searched in the system
// folder only; the library itself is taken from `path`.
HMODULE LoadLibraryWithSystemImports(const char* path);

// An entry of a system library, null when the library or the entry is
// missing; each caller keeps what it looked up.
template <typename Function>
Function SystemEntry(const char* library, const char* entry) {
  const HMODULE module = LoadSystemLibrary(library);
  if (!module) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, entry)));
}

// SystemEntry into `*function`, for filling a table; false when missing.
template <typename Function>
bool FindSystemEntry(const char* library, const char* entry, Function* function) {
  *function = SystemEntry<Function>(library, entry);
  return *function != nullptr;
}

}  // namespace orvane
