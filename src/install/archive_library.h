// The archiver library 7-zip32.dll, loaded from the program's folder on
// first use and kept until the wizard is destroyed.
#pragma once

#include <windows.h>

namespace orvane {

extern HMODULE ArchiveLibraryHandle;

// The library's functions, looked up right after the load (defined in
// archive_library_entries.h for the code that calls them).
struct ArchiveLibraryEntries;

// Loads ProgramFolder + "7-zip32.dll" unless it is loaded already. A file
// that lacks one of the functions the wizard calls counts as not loaded:
// it is released at once. True when the library is ready.
bool LoadArchiveLibrary();

// In a signed build, loads the library and answers whether it is recent
// enough for the wizard's holds (version 1.1 or later in its version
// record: older ones open archives sharing no writer, so a package the
// wizard holds for writing cannot be read). An unsigned build holds
// nothing and takes any library.
bool ArchiveLibraryRecentEnough();

// The functions of the loaded library; only valid while it is loaded.
const ArchiveLibraryEntries& ArchiveLibraryFunctions();

// Frees the library when it is loaded.
void ReleaseArchiveLibrary();

}  // namespace orvane
