// Whole frames of the text display, pixel for pixel against baselines in golden/, for what only a
// picture shows: a view moved by the preset row scan and the panning in the middle of a cell, and
// bit 7 of the attributes as bright backgrounds against blinking. ZENTIL_UPDATE_GOLDEN=1 writes
// new baselines.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "machine/vga/vga.h"
#include "viewer/view_session.h"

namespace zentil {
namespace {

using testing::Cell;
using testing::ExpectGoldenFrame;
using testing::ViewSession;

// Diagonal letters over bands of colour, so that a shift by a scan line or a pixel shows.
Cell Bands(int32_t row, int32_t column) {
  const auto character = static_cast<uint8_t>('A' + (row + column) % 26);
  const auto foreground = static_cast<uint8_t>(9 + column / 10 % 7);
  const auto background = static_cast<uint8_t>(row / 3 % 8);
  return {character, static_cast<uint8_t>(background << 4 | foreground)};
}

// Every attribute of the 16 backgrounds and 16 foregrounds, with shaded blocks and letters.
Cell AllAttributes(int32_t row, int32_t column) {
  const auto attribute = static_cast<uint8_t>((row % 16) << 4 | (column / 5 % 16));
  const auto character = static_cast<uint8_t>(column % 5 == 0 ? 0xB1 : 'a' + row % 26);
  return {character, attribute};
}

TEST(DisplayGolden, SmoothAutoBetweenCellsAndPixels) {
  ViewSession s;
  Settings.scroller = 3;
  s.view.textMode = 1;  // VGA25, the viewer's font
  s.Fill(160, 60, Bands);
  machine::Frame frame;
  s.Until([] { return viewState.frameCount == 20; })
      .Check([&] {
        // At 20 degrees: 280 + 96 scan lines down, 320 + 301 pixels across.
        ASSERT_EQ(viewState.scrollY, 376);
        ASSERT_EQ(viewState.scrollX, 621);
      })
      .Wait(1)
      .Check([&] {
        EXPECT_EQ(s.PresetRowScan(), 376 % 16);
        EXPECT_EQ(s.Panning(), 621 % 8);
      })
      .Capture(&frame)
      .Wait(1);
  s.Run();
  ExpectGoldenFrame(frame, "smooth_auto_20");
}

TEST(DisplayGolden, BrightBackgroundsAgainstBlinking) {
  for (const uint8_t ice : std::vector<uint8_t>{0, 1}) {
    ViewSession s;
    Settings.scroller = 2;
    Settings.iceColour = ice;
    s.view.textMode = 0;  // EGA25
    s.Fill(80, 25, AllAttributes);
    machine::Frame frame;
    // In the middle of the half of the blink period that hides blinking characters.
    s.Wait(6).Until([&] { return s.vga().FrameNumber() % 32 == 24; }).Capture(&frame).Wait(1);
    s.Run();
    ExpectGoldenFrame(frame, ice ? "ice_colours" : "blinking");
  }
}

}  // namespace
}  // namespace zentil
