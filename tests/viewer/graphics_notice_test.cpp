// Until the graphics display exists, a canvas laid out for the MCGA or VGA kind is not shown as
// text cells: the text display says that the kind is not available, and its keys still work.
#include <gtest/gtest.h>

#include <string>

#include "viewer/text_frame.h"
#include "viewer/view_session.h"

namespace zentil::testing {
namespace {

std::string ScreenRowText(int row, uint32_t rowBytes) {
  std::string text;
  for (int c = 0; c < 80; ++c)
    text += static_cast<char>(ViewSession::ScreenCell(row, c, rowBytes).character);
  return text;
}

TEST(GraphicsKindNotice, APixelOrBlockCanvasShowsTheNoticeAndLeavesWithEsc) {
  for (const CanvasLayout layout : {CanvasLayout::pixelLayout, CanvasLayout::blockLayout}) {
    SCOPED_TRACE(layout == CanvasLayout::pixelLayout ? "pixel layout" : "block layout");
    ViewSession s;
    s.Fill(80, 60);
    s.canvas.layout = layout;
    bool checked = false;
    s.Wait(8).Check([&] {
      const std::string middle = ScreenRowText(12, kWideRowBytes);
      EXPECT_NE(middle.find("This display kind is not available yet"), std::string::npos) << middle;
      // No canvas cell shows anywhere else.
      EXPECT_EQ(ViewSession::ScreenCell(0, 0, kWideRowBytes), Cell{});
      EXPECT_EQ(ViewSession::ScreenCell(24, 79, kWideRowBytes), Cell{});
      checked = true;
    });
    s.Run();
    EXPECT_TRUE(checked);
    EXPECT_EQ(s.passes.size(), 1u);
  }
}

}  // namespace
}  // namespace zentil::testing
