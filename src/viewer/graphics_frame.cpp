#include "viewer/graphics_frame.h"

#include <algorithm>
#include <array>

#include "machine/cpu.h"
#include "platform/vga.h"
#include "platform/video_memory.h"
#include "platform/xms.h"
#include "viewer/scrollers.h"
#include "viewer/view_state.h"

namespace zentil {

namespace {

constexpr uint16_t kGraphicsSegment = 0xA000;
constexpr uint32_t kMcgaLineBytes = 320;
constexpr uint16_t kMaxWidth = 320;
constexpr uint16_t kBlockLines = 4;

// One MCGA row on its way to the screen when it cannot go straight there (below).
std::array<uint8_t, kMaxWidth + 2> mcgaRow{};

// The 8 bytes of the one cell being drawn in the VGA kind. A failed move leaves it as it was, so
// the cell takes the colours of the one before.
std::array<uint8_t, 8> cellBlock{};

uint16_t ShownWidth(const Canvas& canvas) {
  // The canvas is at most 320 columns wide; the cap keeps a wider one on the screen.
  return std::min(canvas.width, kMaxWidth);
}

// The driver moves only even lengths. A row of an odd width is moved as the even span that
// covers it (it starts at an even offset and ends on one) into mcgaRow, and only the row's own
// bytes go on to the screen; moved straight, it would be refused and the line left empty. The
// span never reaches past the block's end, whose size is even.
void DrawOddMcgaRow(const Canvas& canvas, uint32_t offset, uint32_t lineOffset, uint16_t width) {
  const uint32_t skip = offset & 1u;
  const auto span = static_cast<uint16_t>((width + skip + 1u) & ~1u);
  XmsRead(offset - skip, canvas.handle, span, mcgaRow.data());
  if (xmsError == 0)
    CopyToGraphics(lineOffset, mcgaRow.data() + skip, width);
}

}  // namespace

void DrawMcgaScreen(const Canvas& canvas) {
  const ViewState& s = viewState;
  const uint16_t width = ShownWidth(canvas);
  const uint16_t start = McgaRowStart(width);
  for (int32_t i = 0; i < s.drawnRows; ++i) {
    const uint32_t offset = static_cast<uint32_t>(s.scrollY + i) * canvas.width;
    const uint32_t lineOffset = static_cast<uint32_t>(i) * kMcgaLineBytes + start;
    if ((width & 1u) != 0) {
      DrawOddMcgaRow(canvas, offset, lineOffset, width);
      continue;
    }
    XmsRead(offset, canvas.handle, width,
            machine::FarPtr{static_cast<uint16_t>(lineOffset), kGraphicsSegment});
  }
}

void DrawVgaScreen(const Canvas& canvas) {
  const ViewState& s = viewState;
  const uint16_t width = ShownWidth(canvas);
  for (int32_t i = 0; i < s.drawnRows; ++i) {
    const auto top = static_cast<uint16_t>(i * kBlockLines);
    const uint32_t rowCell = static_cast<uint32_t>(s.scrollY + i) * canvas.width;
    for (uint16_t j = 0; j < width; ++j) {
      XmsRead((rowCell + j) * 8u, canvas.handle, static_cast<uint16_t>(cellBlock.size()),
              cellBlock.data());
      const uint16_t x = VgaCellX(width, j);
      for (uint16_t k = 0; k < cellBlock.size(); ++k) {
        PutPlanarPixel(static_cast<uint16_t>(x + k % 2), static_cast<uint16_t>(top + k / 2),
                       cellBlock[k]);
      }
    }
  }
}

}  // namespace zentil
