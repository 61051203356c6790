#include "base/win/gdiplus_flat.h"
#include "base/win/system_library.h"

namespace orvane {

namespace {

template <typename Function>
bool Find(const char* entry, Function* function) {
  *function = SystemEntry<Function>("gdiplus.dll", entry);
  return *function != nullptr;
}

}  // namespace

const GdiplusFunctions* Gdiplus() {
  static const GdiplusFunctions* const found = []() -> const GdiplusFunctions* {
    static GdiplusFunctions functions{};
    const bool complete = Find("GdiplusStartup", &functions.startup) &&
                          Find("GdiplusShutdown", &functions.shutdown) &&
                          Find("GdipCreateBitmapFromStream", &functions.createBitmapFromStream) &&
                          Find("GdipCreateHBITMAPFromBitmap", &functions.createHbitmapFromBitmap) &&
                          Find("GdipDisposeImage", &functions.disposeImage);
    return complete ? &functions : nullptr;
  }();
  return found;
}

}  // namespace orvane
