#include "base/win/system_library.h"

#include <mutex>
#include <string>
#include <vector>

namespace orvane {

namespace {

using SetDefaultDllDirectoriesCall = BOOL(WINAPI*)(DWORD);

// Whether LOAD_LIBRARY_SEARCH_* flags are understood: they came with
// SetDefaultDllDirectories.
bool SearchFlagsKnown() {
  static const bool known =
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories") != nullptr;
  return known;
}

std::string SystemFolder() {
  char folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  return std::string(folder, length);
}

struct LoadedLibrary {
  std::string name;
  HMODULE module;
};

}  // namespace

void RestrictLibrarySearch() {
  const auto restrict = reinterpret_cast<SetDefaultDllDirectoriesCall>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories")));
  if (restrict) restrict(LOAD_LIBRARY_SEARCH_SYSTEM32);
  SetDllDirectoryA("");
}

HMODULE LoadLibraryWithSystemImports(const char* path) {
  // Without the search flags, the altered search path looks for the
  // imports beside `path` first, then in the system folders.
  const DWORD flags =
      SearchFlagsKnown() ? LOAD_LIBRARY_SEARCH_SYSTEM32 : LOAD_WITH_ALTERED_SEARCH_PATH;
  return LoadLibraryExA(path, nullptr, flags);
}

HMODULE LoadSystemLibrary(const char* name) {
  // The download worker asks for the clock from its own thread.
  static std::mutex guard;
  static std::vector<LoadedLibrary> loaded;
  const std::lock_guard lock(guard);
  for (const LoadedLibrary& library : loaded) {
    if (library.name == name) return library.module;
  }
  const std::string folder = SystemFolder();
  HMODULE module = nullptr;
  if (!folder.empty()) module = LoadLibraryWithSystemImports((folder + "\\" + name).c_str());
  // A missing library is remembered too: it is not looked for again.
  loaded.push_back({name, module});
  return module;
}

}  // namespace orvane
