/*
 * Looks up the GDI+ entries once, in a static initializer the language runs once even with several
 * threads, and gives every caller the same table, or null when any entry is missing.
 */
#include "base/win/gdiplus_flat.h"
#include "base/win/system_library.h"

namespace orvane {

const GdiplusFunctions* Gdiplus() {
  static const GdiplusFunctions* const found = []() -> const GdiplusFunctions* {
    static GdiplusFunctions functions{};
    const auto find = [](const char* entry, auto* function) {
      return FindSystemEntry("gdiplus.dll", entry, function);
    };
    // The && chain stops at the first missing entry, so a partial table is never returned.
    const bool complete = find("GdiplusStartup", &functions.startup) &&
                          find("GdiplusShutdown", &functions.shutdown) &&
                          find("GdipCreateBitmapFromStream", &functions.createBitmapFromStream) &&
                          find("GdipCreateHBITMAPFromBitmap", &functions.createHbitmapFromBitmap) &&
                          find("GdipDisposeImage", &functions.disposeImage);
    return complete ? &functions : nullptr;
  }();
  return found;
}

}  // namespace orvane
