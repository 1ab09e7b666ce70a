// Whole frames of the two graphics kinds against baselines in golden/, for what only a picture
// shows: a small ANSI piece loaded for real, its colours blended into the 256 registers (MCGA) or
// drawn as 2 x 4 blocks of the 16 colours (VGA), centred on a black screen. ZENTIL_UPDATE_GOLDEN=1
// writes new baselines.
#include <gtest/gtest.h>

#include <string>

#include "viewer/view_session.h"
#include "viewer/viewer_browser.h"

namespace zentil {
namespace {

using testing::PointAt;
using testing::TempFolder;
using testing::ViewerBrowser;

// Eight lines of 80 columns: the 16 colours as shaded and half blocks, letters, and a line drawn
// across the whole width.
std::string Piece() {
  std::string art;
  for (int line = 0; line < 8; ++line) {
    for (int c = 0; c < 16; ++c) {
      art += "\x1b[" + std::to_string(c < 8 ? 0 : 1) + ";" + std::to_string(30 + c % 8) + ";" +
             std::to_string(40 + (c + line) % 8) + "m";
      const char shapes[] = {'\xdb', '\xb2', '\xb1', '\xb0', '\xdc'};
      art += shapes[line % 5];
      art += static_cast<char>('A' + c);
      art += '\xdf';
      art += '\xdd';
      art += '\xde';
    }
    art += "\x1b[0m\r\n";
  }
  art += "\x1b[1;37;44m";
  for (int c = 0; c < 80; ++c)
    art += '\xc4';
  art += "\x1b[0m\r\n";
  return art;
}

TEST(GraphicsGolden, ASmallPieceInEachKind) {
  struct Case {
    int8_t videoMode;
    const char* name;
  };
  for (const Case& c : {Case{1, "mcga_piece"}, Case{2, "vga_piece"}}) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string art = Piece();
    folder.Write("ART.ANS", std::vector<uint8_t>(art.begin(), art.end()));
    ViewerBrowser s(folder);
    machine::Frame frame;
    s.UntilScanned()
        .Check([&] {
          PointAt("ART.ANS");
          Settings.videoMode = c.videoMode;
          Settings.textMode = 1;  // VGA25: two pixels a cell in the MCGA kind
        })
        .Keys("Enter")
        .Until([] { return viewState.frameCount > 3; }, 4000)
        .Capture(&frame)
        .Wait(2)
        .Keys("Esc")
        .Wait(8);
    s.Run();
    testing::ExpectGoldenFrame(frame, c.name);
  }
}

}  // namespace
}  // namespace zentil
