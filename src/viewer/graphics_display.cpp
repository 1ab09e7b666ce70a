#include "viewer/graphics_display.h"

#include <algorithm>

#include "platform/keyboard.h"
#include "platform/vga.h"
#include "state/settings.h"
#include "viewer/graphics_frame.h"
#include "viewer/scrollers.h"
#include "viewer/view_keys.h"
#include "viewer/view_state.h"

namespace zentil {

namespace {

constexpr int kFirstBlendRegister = 16;

// Scan codes of the keys the graphics scrollers read from the key table.
constexpr uint8_t kUpScan = 0x48;
constexpr uint8_t kDownScan = 0x50;
constexpr uint8_t kPageUpScan = 0x49;
constexpr uint8_t kPageDownScan = 0x51;
constexpr uint8_t kHomeScan = 0x47;
constexpr uint8_t kEndScan = 0x4F;

// The fresh state of a graphics scroller: at the top, at rest, nothing requested.
void StartGraphicsView(const Canvas& canvas, uint16_t screenRows) {
  ViewState& s = viewState;
  s = ViewState{};
  s.screenRows = screenRows;
  s.lastTopRow = LastTopRow(canvas.rowCount, screenRows);
  s.drawnRows = DrawnRows(canvas.rowCount, canvas.usedRows, screenRows, s.lastTopRow);
}

bool LoopEnds() {
  return viewState.restartRequested != 0 || viewState.leaveRequested != 0;
}

// Up and Down here are flags of the scan-code table, like PgUp and PgDn, not the held-arrow
// hook's: they act from a keystroke until the next keyboard interrupt.
VerticalDrive KeyTableDrive() {
  return VerticalDriveFor(extendedKeyDown[kUpScan] != 0, extendedKeyDown[kDownScan] != 0,
                          extendedKeyDown[kPageUpScan] != 0, extendedKeyDown[kPageDownScan] != 0);
}

// Home and End, then the edges with the velocity rule of `edgeKind`.
void HomeEndAndEdges(ScrollerKind edgeKind) {
  ViewState& s = viewState;
  if (extendedKeyDown[kHomeScan]) {
    s.velocityY = 0;
    s.scrollY = 0;
  }
  if (extendedKeyDown[kEndScan]) {
    s.velocityY = 0;
    s.scrollY = s.lastTopRow;
  }
  Axis y{s.scrollY, s.velocityY};
  y = AtUpperEdge(AtLowerEdge(y, edgeKind), s.lastTopRow, edgeKind);
  s.scrollY = y.position;
  s.velocityY = y.velocity;
}

int32_t Clamped(int32_t scrollY) {
  return std::clamp<int32_t>(scrollY, 0, viewState.lastTopRow);
}

// --- The MCGA kind: one screen a frame, paced by the retrace ----------------------------------

void RunMcgaSmoothManual(const Canvas& canvas, ViewParameters& view, ScrollerKind kind) {
  ViewState& s = viewState;
  for (;;) {
    ++s.frameCount;
    WaitVerticalRetrace();
    DrawMcgaScreen(canvas);
    s.scrollY += s.velocityY;
    // Velocities change on every second frame, which halves the acceleration and the decay.
    if (s.frameCount % 2 == 0)
      s.velocityY = NextGraphicsVelocity(s.velocityY, KeyTableDrive());
    HomeEndAndEdges(kind);
    CheckCommonKeys(view, canvas.layout);
    FlushKeys();
    if (LoopEnds())
      return;
  }
}

// A sweep between the ends: the picture speeds up to 5 rows a frame, slows down within 35 rows of
// the end it heads for and turns there.
void RunMcgaSweep(const Canvas& canvas, ViewParameters& view) {
  ViewState& s = viewState;
  for (;;) {
    ++s.frameCount;
    s.scrollY = Clamped(s.scrollY);
    WaitVerticalRetrace();
    DrawMcgaScreen(canvas);
    s.scrollY += s.velocityY;
    if (s.frameCount % 2 == 0)
      s.velocityY = NextSweepVelocity(s.velocityY, s.autoUp);
    s.autoUp = NextSweepDirection(s.scrollY, s.lastTopRow, s.autoUp);
    CheckCommonKeys(view, canvas.layout);
    FlushKeys();
    if (LoopEnds())
      return;
  }
}

// A redraw a key: the Text Manual table, with pages of one screenful and no sideways motion.
void RunMcgaTextManual(const Canvas& canvas, ViewParameters& view) {
  ViewState& s = viewState;
  ResetKeyCodeReader();
  for (;;) {
    WaitVerticalRetrace();
    s.scrollY = Clamped(s.scrollY);
    DrawMcgaScreen(canvas);
    const ViewCommand command = TextManualCommandFor(WaitForKeyCode());
    s.scrollY = TextManualMoved({s.scrollY, 0}, command, s.screenRows, s.lastTopRow).scrollY;
    PerformViewCommand(command, view, canvas.layout);
    if (LoopEnds())
      return;
  }
}

// --- The VGA kind: one loop for every scroller setting, a pass at a time ------------------------

// A pass writes every pixel one at a time and takes as long as those writes take, so it waits
// for no retrace, and its motion is counted per pass and per keystroke. At the end of each pass
// the keyboard is flushed until every key is up: a press of Down moves the picture one row
// (its velocity decays on the next pass), however long the key is held.
void RunVga(const Canvas& canvas, ViewParameters& view) {
  ViewState& s = viewState;
  for (;;) {
    ++s.frameCount;  // here a count of passes
    DrawVgaScreen(canvas);
    s.scrollY += s.velocityY;
    s.velocityY = NextGraphicsVelocity(s.velocityY, KeyTableDrive());
    HomeEndAndEdges(VgaEdgeKindFor(Settings.scroller));
    CheckCommonKeys(view, canvas.layout);
    do {
      FlushKeys();
    } while (!IsReleaseScanCode(LastScanCode()));
    // Every key is up and the buffer is empty, but a key tapped within one pass was still in the
    // buffer when its release came, and the tables mark it until the next keyboard interrupt:
    // each later pass would take it as pressed again, and one tap of Down would set the picture
    // running. With nothing waiting, no key is marked.
    charKeyDown.fill(0);
    extendedKeyDown.fill(0);
    if (LoopEnds())
      return;
  }
}

}  // namespace

void PrepareGraphicsColours(CanvasLayout layout) {
  if (layout != CanvasLayout::pixelLayout)
    return;
  for (int i = kFirstBlendRegister; i < 256; ++i)
    WriteDacEntry(static_cast<uint8_t>(i), 0, 0, 0);
}

void ShowGraphics(const Canvas& canvas, ViewParameters& view) {
  if (canvas.layout == CanvasLayout::blockLayout) {
    StartGraphicsView(canvas, kVgaScreenRows);
    RunVga(canvas, view);
    return;
  }
  StartGraphicsView(canvas, kMcgaScreenRows);
  const ScrollerKind kind = McgaScrollerKindFor(Settings.scroller);
  switch (kind) {
    case ScrollerKind::kSmoothManual:
    case ScrollerKind::kBouncyManual:
      RunMcgaSmoothManual(canvas, view, kind);
      break;
    case ScrollerKind::kSmoothAuto:
      RunMcgaSweep(canvas, view);
      break;
    case ScrollerKind::kTextManual:
      RunMcgaTextManual(canvas, view);
      break;
  }
}

}  // namespace zentil
