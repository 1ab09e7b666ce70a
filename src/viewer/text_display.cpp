#include "viewer/text_display.h"

#include <array>

#include "platform/blink.h"
#include "platform/fonts.h"
#include "platform/keyboard.h"
#include "platform/text_rows.h"
#include "platform/video_memory.h"
#include "platform/xms.h"
#include "state/settings.h"
#include "viewer/formats/art_view.h"
#include "viewer/graphics_display.h"
#include "viewer/sauce_look.h"
#include "viewer/scrollers.h"
#include "viewer/text_frame.h"
#include "viewer/view_file.h"
#include "viewer/view_keys.h"
#include "viewer/view_state.h"

namespace zentil {

DacTable SavedPalette{};
ViewState viewState;

namespace {

constexpr uint16_t kPaletteGrey = 1;

constexpr uint8_t kWideRowWords = 0x29;  // 82 cells a text row
constexpr uint32_t kClearedTextBytes = 8160;

// Scan codes of the keys the smooth scrollers read from the key table.
constexpr uint8_t kHomeScan = 0x47;
constexpr uint8_t kEndScan = 0x4F;
constexpr uint8_t kPageUpScan = 0x49;
constexpr uint8_t kPageDownScan = 0x51;

// The BIOS calls that reach each text mode's scan lines, font and rows. SetTextRows sets mode 3
// without clearing, chooses the scan lines for the next mode set and loads a ROM font; so a
// change of scan lines needs a second mode set, and each chain starts from a known state.
void PrepareTextRows(uint16_t textMode) {
  switch (textMode) {
    case 0:  // EGA25: the mode set after choosing 350 lines brings the 8 x 14 font with it
      SetTextRows(43);
      SetVideoMode(0x03);
      break;
    case 1:  // VGA25
      SetTextRows(50);
      SetTextRows(25);
      LoadUserFont(ViewerFont.data());
      break;
    case 2:  // EGA43: the first 43 chooses 350 lines, the second sets the mode with them
      SetTextRows(50);
      SetTextRows(25);
      SetTextRows(43);
      SetTextRows(43);
      break;
    case 3:  // VGA50
      SetTextRows(50);
      SetTextRows(25);
      SetTextRows(50);
      break;
    default:
      break;
  }
}

// The fresh state of a scroller: every position, velocity and request at 0.
void ResetViewState(const Canvas& canvas, uint16_t textMode) {
  const TextGeometry geometry = canvas.layout == CanvasLayout::textLayout
                                    ? ArtTextGeometry(TextGeometryFor(textMode))
                                    : TextGeometryFor(textMode);
  viewState = ViewState{};
  viewState.screenRows = geometry.screenRows;
  viewState.cellHeight = geometry.cellHeight;
  viewState.cellDots = LookCellDots();
  viewState.lastTopRow = LastTopRow(canvas.rowCount, geometry.screenRows);
}

bool LoopEnds() {
  return viewState.restartRequested != 0 || viewState.leaveRequested != 0;
}

void RunSmoothManual(const Canvas& canvas, ViewParameters& view, ScrollerKind kind) {
  ViewState& s = viewState;
  for (;;) {
    ++s.frameCount;
    WaitVerticalRetrace();
    ShowSmoothFrame(canvas, view);
    s.scrollY += s.velocityY;
    s.scrollX = static_cast<int16_t>(s.scrollX + s.velocityX);

    // Velocities change on every second frame, which halves the acceleration and the decay.
    if (s.frameCount % 2 == 0) {
      const ScrollSpeed speed = ScrollSpeedFor(Settings.viewerFlag);
      s.velocityX =
          NextVelocityX(s.velocityX, HorizontalDriveFor(leftHeld != 0, rightHeld != 0), speed);
      s.velocityY = NextVelocityY(
          s.velocityY,
          VerticalDriveFor(upHeld != 0, downHeld != 0, extendedKeyDown[kPageUpScan] != 0,
                           extendedKeyDown[kPageDownScan] != 0),
          speed, s.cellHeight);
    }

    if (extendedKeyDown[kHomeScan]) {
      s.velocityY = 0;
      s.scrollY = 0;
    }
    if (extendedKeyDown[kEndScan]) {
      s.velocityY = 0;
      s.scrollY = BottomEdge(s.lastTopRow, s.cellHeight);
    }

    Axis x{s.scrollX, s.velocityX};
    x = AtLowerEdge(x, kind);
    if (charKeyDown['S'] || charKeyDown['s'])
      Settings.viewerFlag = 1;
    if (charKeyDown['F'] || charKeyDown['f'])
      Settings.viewerFlag = 0;
    x = AtUpperEdge(x, RightEdge(canvas.width, s.cellDots), kind);
    s.scrollX = static_cast<int16_t>(x.position);
    s.velocityX = x.velocity;

    Axis y{s.scrollY, s.velocityY};
    y = AtUpperEdge(AtLowerEdge(y, kind), BottomEdge(s.lastTopRow, s.cellHeight), kind);
    s.scrollY = y.position;
    s.velocityY = y.velocity;

    CheckCommonKeys(view, canvas.layout);
    FlushKeys();
    if (LoopEnds())
      return;
  }
}

void RunSmoothAuto(const Canvas& canvas, ViewParameters& view) {
  ViewState& s = viewState;
  for (;;) {
    s.frameCount = NextAutoAngle(s.frameCount);
    const ScrollPosition p =
        SmoothAutoPosition(s.frameCount, canvas.width, s.cellHeight, s.lastTopRow, s.cellDots);
    s.scrollX = p.scrollX;
    s.scrollY = p.scrollY;
    WaitVerticalRetrace();
    ShowSmoothFrame(canvas, view);
    CheckCommonKeys(view, canvas.layout);
    FlushKeys();
    if (LoopEnds())
      return;
  }
}

void RunTextManual(const Canvas& canvas, ViewParameters& view) {
  ViewState& s = viewState;
  ResetKeyCodeReader();
  for (;;) {
    WaitVerticalRetrace();
    const ScrollPosition p = TextManualClamped({s.scrollY, s.scrollX}, s.lastTopRow, canvas.width);
    s.scrollY = p.scrollY;
    s.scrollX = p.scrollX;
    DrawTextRows(canvas, view.palette, s.scrollY, s.scrollX, kPlainRowBytes);

    const ViewCommand command = TextManualCommandFor(WaitForKeyCode());
    const ScrollPosition moved =
        TextManualMoved({s.scrollY, s.scrollX}, command, s.screenRows, s.lastTopRow);
    s.scrollY = moved.scrollY;
    s.scrollX = moved.scrollX;
    PerformViewCommand(command, view, canvas.layout);
    if (LoopEnds())
      return;
  }
}

// What follows every scroller loop: the keys that asked for a new pass are forgotten, and the
// outcome is read from viewState.
ViewOutcome EndScroller() {
  // Not only the display-kind keys' flags: those of the scroller and text-mode keys outlast a
  // restart just the same.
  ClearRestartKeyFlags();
  FlushKeys();
  if (viewState.restartRequested != 0 && viewState.leaveRequested == 0)
    return ViewOutcome::kRestart;
  return ViewOutcome::kLeave;
}

}  // namespace

void PrepareDisplay(uint16_t displayKind, uint16_t textMode, uint8_t scroller, uint8_t iceColour,
                    uint8_t sauceIce) {
  // The same decision as the canvas layout of the pass, so that the mode always suits the canvas.
  const CanvasLayout layout = LayoutForDisplayKind(displayKind);
  switch (layout) {
    case CanvasLayout::textLayout:
      SetVideoMode(0x03);
      // A picture with its own font takes the text rows its font gives; any other shows the
      // design its SAUCE record names in the text mode's cell height.
      if (PrepareArtTextRows()) {
        ShowLookInText(0, true);
      } else {
        PrepareTextRows(textMode);
        ShowLookInText(TextGeometryFor(textMode).cellHeight, false);
      }
      if (iceColour != 0 || sauceIce != 0)
        SetAttributeBit7(AttributeBit7::kBrightBackground);
      if (UsesWideRows(ScrollerKindFor(scroller)))
        SetRowOffset(kWideRowWords);
      break;
    case CanvasLayout::pixelLayout:
      SetVideoMode(0x13);
      PrepareGraphicsColours(layout);
      break;
    case CanvasLayout::blockLayout:
      SetVideoMode(0x12);
      PrepareGraphicsColours(layout);
      break;
  }
  LoadArtColours();
  HideCursor();
}

void ShowIceColours(uint16_t displayKind, uint8_t iceColour, uint8_t sauceIce) {
  if (LayoutForDisplayKind(displayKind) != CanvasLayout::textLayout)
    return;
  SetAttributeBit7(iceColour != 0 || sauceIce != 0 ? AttributeBit7::kBrightBackground
                                                   : AttributeBit7::kBlink);
}

void TakePassPalette(const ViewParameters& view) {
  ReadDacTable(SavedPalette);
  if (view.palette == kPaletteGrey)
    GreyPalette();
}

ViewOutcome ShowCanvas(const Canvas& canvas, ViewParameters& view) {
  TakePassPalette(view);
  for (int i = 0; i < 4; ++i)
    WaitVerticalRetrace();
  FlushKeys();

  if (canvas.layout != CanvasLayout::textLayout) {
    ShowGraphics(canvas, view);
    return EndScroller();
  }
  ResetViewState(canvas, view.textMode);
  const ScrollerKind kind = ScrollerKindFor(Settings.scroller);
  switch (kind) {
    case ScrollerKind::kSmoothManual:
    case ScrollerKind::kBouncyManual:
      RunSmoothManual(canvas, view, kind);
      break;
    case ScrollerKind::kTextManual:
      RunTextManual(canvas, view);
      break;
    case ScrollerKind::kSmoothAuto:
      RunSmoothAuto(canvas, view);
      break;
  }
  return EndScroller();
}

void GreyPalette() {
  for (int i = 0; i < 256; ++i) {
    const auto index = static_cast<uint8_t>(i);
    uint8_t red = 0, green = 0, blue = 0;
    ReadDacEntry(index, red, green, blue);
    const auto v = static_cast<uint8_t>((red + green + blue) / 3);
    WriteDacEntry(index, v, v, v);
  }
}

void EndView(const Canvas& canvas, const ViewParameters& view) {
  Settings.paletteMode = static_cast<uint8_t>(view.palette);
  Settings.textMode = static_cast<uint8_t>(view.textMode);
  // The dispatcher passes the VGA code for an SVGA setting, so SVGA comes back as VGA.
  Settings.videoMode = static_cast<int8_t>(view.displayKind);
  XmsFree(canvas.handle);
  for (int i = 0; i < 5; ++i)
    WaitVerticalRetrace();
  static constexpr std::array<uint8_t, kClearedTextBytes> kBlank{};
  CopyToText(0, kBlank.data(), kBlank.size());
  FlushKeys();
  SetTextRows(50);
  SetTextRows(25);
  SetVideoMode(0x03);
  HideCursor();
}

}  // namespace zentil
