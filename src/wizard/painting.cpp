/*
 * Paints the wizard window for the current page. PaintWizard asks PlanForPage for a plan from
 * InstallPage, GameRequired and the extract-only mode, shows or hides the controls the plan lists,
 * then draws the whole window into an off-screen canvas, a side-banner or top-banner frame plus
 * the page's text rows, and copies it to the window in one transfer. Each row drawn is recorded in
 * PaintedTexts, cleared at every paint, which LastPaintedTexts returns. SetUpWizardPictures
 * decodes the banner canvases and ReleaseWizardPictures drops them, so only paints between the two
 * show banners.
 */
#include "wizard/painting.h"

#include <string>
#include <vector>

#include "base/win/handles.h"
#include "build_constants.h"
#include "package/package_info.h"
#include "wizard/banners.h"
#include "wizard/controls.h"
#include "wizard/layout.h"
#include "wizard/page_state.h"
#include "wizard/page_texts.h"
#include "wizard/painting_canvas.h"
#include "wizard/painting_text.h"
#include "wizard/wizard_controls_internal.h"

namespace orvane {
namespace {

// Decoded once at creation; an empty canvas leaves its banner area in the
// button-face colour.
Canvas SideBannerCanvas;
Canvas TopBannerCanvas;

constexpr COLORREF ToColorref(Rgb rgb) {
  return RGB(rgb.red, rgb.green, rgb.blue);
}

// None keeps the device context's current text colour; Grey follows the system's shadow colour;
// the rest come from their fixed colour.
std::optional<COLORREF> ColourOf(TextColour colour) {
  if (colour == TextColour::Current) return std::nullopt;
  if (colour == TextColour::Grey) return GetSysColor(COLOR_BTNSHADOW);
  return ToColorref(*FixedColour(colour));
}

// Rows other than fixed ones read the shared values at paint time, so a changed value shows on the
// next repaint.
std::string SourceText(const PageText& row) {
  switch (row.source) {
    case TextSource::Fixed:
      return row.text;
    case TextSource::TitleText:
      return TitleText;
    case TextSource::VersionText:
      return VersionText;
    case TextSource::PageHeading:
      return PageHeading;
    case TextSource::PageSubheading:
      return PageSubheading;
    case TextSource::WebAddress:
      return build::kWebAddress;
  }
  return {};
}

std::vector<PaintedText> PaintedTexts;

// Positions scale like the frames; the fonts already follow the screen.
void DrawRows(HDC dc, std::span<const PageText> rows) {
  for (const PageText& row : rows) {
    const TextPlace place = ScaledTextPlace(row, WindowScaleX(), WindowScaleY());
    const std::string text = SourceText(row);
    SIZE extent{};
    const int x = DrawPageText(dc, place.x, place.y, text, place.alignWidth, ColourOf(row.colour),
                               std::nullopt, TextFont{row.face, row.points, row.weight}, &extent);
    // Records the text as drawn, the x DrawPageText returned and the measured extent.
    PaintedTexts.push_back({text, x, place.y, extent.cx, extent.cy});
  }
}

// Frame geometry is in 1/96-inch units, scaled per value.
int Sx(int units) {
  return ScaleUnits(static_cast<float>(units), WindowScaleX());
}
int Sy(int units) {
  return ScaleUnits(static_cast<float>(units), WindowScaleY());
}

void FillUnits(HDC dc, int left, int top, int right, int bottom, HBRUSH brush) {
  const RECT r{Sx(left), Sy(top), Sx(right), Sy(bottom)};
  FillRect(dc, &r, brush);
}

void LineUnits(HDC dc, int fromX, int toX, int y, int systemColour) {
  // The pen's holder is declared before the selection holder, so it outlives the selection.
  UniqueGdiObject pen(CreatePen(PS_SOLID, 1, GetSysColor(systemColour)));
  SelectInDc select(dc, pen.get());
  MoveToEx(dc, Sx(fromX), Sy(y), nullptr);
  LineTo(dc, Sx(toX), Sy(y));
}

void CopyBanner(HDC dc, const Canvas& banner, int widthUnits, int heightUnits) {
  // An empty canvas draws nothing, leaving the button-face fill beneath.
  if (!banner) return;
  // GDI's own transfer, which msimg32's TransparentBlt only passes on to:
  // no library outside the ones Windows protects.
  GdiTransparentBlt(dc, 0, 0, Sx(widthUnits), Sy(heightUnits), banner.dc(), 0, 0, banner.width(),
                    banner.height(), ToColorref(kBannerKeyColour));
}

void DrawSideBannerFrame(HDC dc) {
  // The whole 450 by 350 unit surface gets the button face first, so areas not drawn later keep
  // that colour.
  FillUnits(dc, 0, 0, 450, 350, GetSysColorBrush(COLOR_BTNFACE));
  CopyBanner(dc, SideBannerCanvas, 120, 250);
  FillUnits(dc, 120, 0, 450, 250, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // A shadow line with a highlight line one unit below gives the separator above the buttons.
  LineUnits(dc, 0, 450, 250, COLOR_BTNSHADOW);
  LineUnits(dc, 0, 450, 251, COLOR_BTNHIGHLIGHT);
}

void DrawTopBannerFrame(HDC dc) {
  FillUnits(dc, 0, 0, 450, 350, GetSysColorBrush(COLOR_BTNFACE));
  CopyBanner(dc, TopBannerCanvas, 451, 53);
  LineUnits(dc, 0, 450, 51, COLOR_BTNSHADOW);
  // The lower lines start right of the web address.
  LineUnits(dc, 68, 450, 250, COLOR_BTNSHADOW);
  LineUnits(dc, 68, 450, 251, COLOR_BTNHIGHLIGHT);
  // The frame's own rows are drawn before the page's rows.
  DrawRows(dc, TopBannerFrameTexts());
}

void ShowOnPage(HWND control, bool visible) {
  // SW_SHOWNA shows a control without activating it, so the focus stays where it is.
  if (IsWindow(control)) ShowWindow(control, visible ? SW_SHOWNA : SW_HIDE);
}

void ApplyControlVisibility(const ControlVisibility& shown) {
  ShowOnPage(NextButton, shown.next);
  ShowOnPage(CancelButton, shown.cancel);
  ShowOnPage(BackButton, shown.back);
  ShowOnPage(TargetFolderGroup, shown.group);
  ShowOnPage(BrowseButton, shown.browse);
  ShowOnPage(TargetFolderEdit, shown.edit);
  ShowOnPage(ProgressBar, shown.progressBar);
  ShowOnPage(ProgressLabel, shown.progressLabel);
  ShowOnPage(LaunchAfterFinishCheck, shown.checkBoxes);
  ShowOnPage(DesktopShortcutCheck, shown.checkBoxes);
}

void PaintPage(HDC dc, const PagePaintPlan& plan) {
  if (plan.frame == PageFrame::SideBanner) {
    DrawSideBannerFrame(dc);
  } else {
    DrawTopBannerFrame(dc);
  }
  // Rows whose colour is Current keep the device context's colour, so this fixes that colour at
  // black for them.
  if (plan.blackBeforeTexts) SetTextColor(dc, RGB(0, 0, 0));
  DrawRows(dc, plan.texts);
}

// The whole surface is drawn below, so an erase first would only flicker:
// the update region is validated (which drops the pending erase) and put
// back without one.
void DropPendingErase(HWND window) {
  UniqueGdiObject update(CreateRectRgn(0, 0, 0, 0));
  if (!update) return;
  HRGN region = static_cast<HRGN>(update.get());
  // FALSE reads the region without erasing; on failure the pending erase is left as it is.
  if (GetUpdateRgn(window, region, FALSE) == ERROR) return;
  ValidateRgn(window, region);
  // Marks the same region again, with FALSE so no erase is queued.
  InvalidateRgn(window, region, FALSE);
}

}  // namespace

void SetUpWizardPictures(HWND window) {
  // The caption carries the build's version.
  SetWindowTextA(window, WizardCaption(build::kVersion).c_str());
  HMODULE program = GetModuleHandleA(nullptr);
  SideBannerCanvas = DecodeBannerResource(program, kSideBannerResource);
  TopBannerCanvas = DecodeBannerResource(program, kTopBannerResource);
}

const std::vector<PaintedText>& LastPaintedTexts() {
  return PaintedTexts;
}

void ReleaseWizardPictures() {
  // Assigning empty canvases gives up the decoded banners; later paints leave banner areas in the
  // button-face colour.
  SideBannerCanvas = Canvas();
  TopBannerCanvas = Canvas();
}

LRESULT PaintWizard(HWND window) {
  // No plan leaves the controls as they are and paints a plain white window.
  const auto plan =
      PlanForPage(static_cast<int32_t>(InstallPage), GameRequired == 1, IsExtractOnlyMode());
  // Controls first, so the paint below already covers what they uncover.
  if (plan) {
    ApplyControlVisibility(plan->controls);
    if (plan->cancelCaption) SetControlText(CancelButton, plan->cancelCaption);
  }
  DropPendingErase(window);

  PAINTSTRUCT paint{};
  HDC target = BeginPaint(window, &paint);
  RECT outer{};
  // The outer window size, not the client size, so the canvas covers at least the whole client
  // area from its top-left corner.
  GetWindowRect(window, &outer);
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  PaintedTexts.clear();
  // A fresh canvas each paint; if it cannot be made, nothing is drawn, yet EndPaint still ends the
  // paint.
  Canvas page(width, height, RGB(255, 255, 255));
  if (page) {
    SetTextColor(page.dc(), RGB(0, 0, 0));
    if (plan) PaintPage(page.dc(), *plan);
    BitBlt(target, 0, 0, width, height, page.dc(), 0, 0, SRCCOPY);
  }
  EndPaint(window, &paint);
  return -1;
}

}  // namespace orvane
