/*
 * Keeps a window's messages flowing and shows an animated wait panel on it while another thread
 * runs. WaitOverlay loops while the thread's exit code is STILL_ACTIVE. In each round it pumps
 * messages for kPumpIntervalMs. When there is a window, it then advances the dots and redraws the
 * whole panel (background, one dot per colour, three lines of text with the elapsed time last)
 * into an off-screen bitmap. That bitmap is copied to the window in one BitBlt. Sizes are given in
 * units scaled by sx and sy. After the thread ends, the window is repainted so that the panel
 * disappears.
 */
#include "net/wait_overlay.h"

#include <optional>
#include <string>

#include "base/number.h"
#include "base/win/handles.h"
#include "base/win/millisecond_clock.h"
#include "net/wait_panel_rules.h"
#include "startup/process_values.h"
#include "wizard/wizard_window.h"

namespace orvane {

namespace {

constexpr int kPumpIntervalMs = 8;
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Rounds half to even: 10 units at sx 1.25 give 12.5, which becomes 12 pixels.
int ToPixelsX(double units) {
  return static_cast<int>(RoundHalfEven(units * sx));
}
int ToPixelsY(double units) {
  return static_cast<int>(RoundHalfEven(units * sy));
}

// If GetExitCodeThread fails, the thread counts as finished and the loop ends.
bool ThreadRunning(HANDLE thread) {
  DWORD code = 0;
  return ::GetExitCodeThread(thread, &code) && code == STILL_ACTIVE;
}

// An off-screen copy of the panel's spot of the window; every frame is
// drawn here first and copied in one piece, so the panel never flickers.
class PanelSurface {
 public:
  PanelSurface(HWND window, const PixelRect& place) : window_(window), place_(place) {
    WindowDc screen(window);
    dc_.reset(::CreateCompatibleDC(screen.get()));
    bitmap_.reset(::CreateCompatibleBitmap(screen.get(), place.width, place.height));
    pen_.reset(::CreatePen(PS_SOLID, ToPixelsX(1), kWhite));
    LOGFONTA font{};
    // A 14-point height converted with the vertical DPI; at 96 DPI MulDiv gives 19. The negative
    // sign asks for character height rather than cell height.
    font.lfHeight = -::MulDiv(14, ::GetDeviceCaps(screen.get(), LOGPIXELSY), 72);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    // lstrcpynA cuts the name to fit LF_FACESIZE, including its terminator.
    lstrcpynA(font.lfFaceName, "Microsoft YaHei", LF_FACESIZE);
    font_.reset(::CreateFontIndirectA(&font));
    selectBitmap_.emplace(dc_.get(), bitmap_.get());
    selectPen_.emplace(dc_.get(), pen_.get());
    selectFont_.emplace(dc_.get(), font_.get());
    ::SetBkMode(dc_.get(), TRANSPARENT);
    // Filling the bitmap at once means it never holds undefined pixels.
    Clear();
  }

  void Clear() {
    RECT all{0, 0, place_.width, place_.height};
    ::FillRect(dc_.get(), &all, ::GetSysColorBrush(COLOR_BTNFACE));
  }

  void DrawDot(int32_t angle, COLORREF colour) {
    const PixelPoint corner = DotCorner(angle, sx, sy);
    // A new brush for each dot. The selection is declared after the brush, so the old brush is put
    // back before this one is deleted.
    UniqueGdiObject brush(::CreateSolidBrush(colour));
    SelectInDc selected(dc_.get(), brush.get());
    ::Ellipse(dc_.get(), corner.x, corner.y, corner.x + ToPixelsX(10), corner.y + ToPixelsY(10));
  }

  // Centred in a 100 x 25 unit box at x 10, with a one-pixel white halo.
  void DrawHaloText(const std::string& text, int topUnits) {
    // At a scale of 1 and topUnits 23, the box spans x 10 to 110 and y 23 to 48 pixels.
    const RECT box{ToPixelsX(10), ToPixelsY(topUnits), ToPixelsX(110), ToPixelsY(topUnits + 25)};
    const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    // The caller's colour is saved here and restored after the halo, so the final pass uses it.
    const COLORREF normal = ::GetTextColor(dc_.get());
    ::SetTextColor(dc_.get(), kWhite);
    // Nine white copies, shifted by up to one pixel each way, form the halo. The text drawn in the
    // normal colour afterwards sits on top of them.
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        RECT shifted = box;
        ::OffsetRect(&shifted, dx, dy);
        ::DrawTextA(dc_.get(), text.c_str(), static_cast<int>(text.size()), &shifted, format);
      }
    }
    ::SetTextColor(dc_.get(), normal);
    RECT exact = box;
    ::DrawTextA(dc_.get(), text.c_str(), static_cast<int>(text.size()), &exact, format);
  }

  void CopyToWindow() {
    WindowDc screen(window_);
    ::BitBlt(screen.get(), place_.left, place_.top, place_.width, place_.height, dc_.get(), 0, 0,
             SRCCOPY);
  }

 private:
  HWND window_;
  PixelRect place_;
  UniqueMemoryDc dc_;
  UniqueGdiObject bitmap_;
  UniqueGdiObject pen_;
  UniqueGdiObject font_;
  // Selected after the objects above and so put back before they go.
  std::optional<SelectInDc> selectBitmap_;
  std::optional<SelectInDc> selectPen_;
  std::optional<SelectInDc> selectFont_;
};

}  // namespace

void WaitOverlay(HWND window, HANDLE thread) {
  const DWORD start = MillisecondClock();
  // Stays empty without a live window, so no GDI objects are made and the loop only pumps.
  std::optional<PanelSurface> surface;
  if (window && ::IsWindow(window)) {
    RECT client{};
    ::GetClientRect(window, &client);
    // The panel's place is worked out from the client size and the scale.
    surface.emplace(window, WaitPanelRect(client.right, client.bottom, sx, sy));
  }
  WaitPanelDots dots;
  while (ThreadRunning(thread)) {
    // Pumping comes before any drawing, so the window keeps handling messages even in rounds that
    // skip the panel.
    WaitPumping(kPumpIntervalMs);
    // The window may be gone after the messages just dispatched.
    if (!surface || !::IsWindow(window)) continue;
    AdvanceDots(dots);
    surface->Clear();
    for (int i = 0; i < kWaitDotCount; ++i) surface->DrawDot(dots.angles[i], kWaitDotColours[i]);
    surface->DrawHaloText("联网中", 23);
    surface->DrawHaloText("请稍等哦", 49);
    // The time shown is the milliseconds since WaitOverlay began, not since the download began.
    surface->DrawHaloText(WaitTimeText(MillisecondClock() - start), 73);
    surface->CopyToWindow();
  }
  // The surface's GDI objects are released before the window repaints.
  surface.reset();
  // The window may have been destroyed while the thread ran.
  if (window && ::IsWindow(window)) {
    ::InvalidateRect(window, nullptr, TRUE);
    ::UpdateWindow(window);
  }
}

}  // namespace orvane
