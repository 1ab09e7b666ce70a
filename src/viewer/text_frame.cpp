#include "viewer/text_frame.h"

#include <algorithm>
#include <array>

#include "platform/vga.h"
#include "platform/video_memory.h"
#include "platform/xms.h"
#include "viewer/view_state.h"

namespace zentil {

namespace {

constexpr uint16_t kPaletteText = 2;
constexpr uint8_t kPlainAttribute = 0x07;  // light grey on black

// One canvas row on its way to the screen: at most 320 cells.
std::array<uint8_t, 640> displayRow{};

}  // namespace

void ApplyTextPalette(uint16_t palette, uint8_t* cells, uint32_t bytes) {
  if (palette != kPaletteText)
    return;
  for (uint32_t a = 1; a < bytes; a += 2)
    cells[a] = kPlainAttribute;
}

void DrawTextRows(const Canvas& canvas, uint16_t palette, int32_t firstRow, int32_t firstColumn,
                  uint32_t rowBytes) {
  // The canvas is at most 320 cells wide; the cap keeps a wider one inside the buffer.
  const auto count =
      static_cast<uint16_t>(std::min<uint32_t>(canvas.width * 2u, displayRow.size()));
  // The row below the last visible one fills the bottom while the preset row scan shifts the
  // picture up. A failed move leaves displayRow as it was, and that is drawn.
  for (uint32_t i = 0; i <= viewState.screenRows; ++i) {
    const uint32_t offset = ((static_cast<uint32_t>(firstRow) + i) * canvas.width +
                             static_cast<uint32_t>(firstColumn)) *
                            2;
    XmsRead(offset, canvas.handle, count, displayRow.data());
    ApplyTextPalette(palette, displayRow.data(), count);
    // Only the first 82 (or 80) cells of a screen row show. The rest of a wider canvas row would
    // only land on the next screen row, to be overwritten at once; left out, a still view
    // writes text memory with exactly what it already holds.
    CopyToText(i * rowBytes, displayRow.data(), std::min<uint32_t>(count, rowBytes));
  }
}

void ShowSmoothFrame(const Canvas& canvas, const ViewParameters& view) {
  const ViewState& s = viewState;
  SetPresetRowScan(static_cast<uint8_t>(s.scrollY % s.cellHeight));
  if (canvas.width > 80)
    SetHorizontalPanning(PanningFor(static_cast<uint8_t>(s.scrollX % s.cellDots), s.cellDots));
  DrawTextRows(canvas, view.palette, s.scrollY / s.cellHeight, s.scrollX / s.cellDots,
               kWideRowBytes);
}

}  // namespace zentil
