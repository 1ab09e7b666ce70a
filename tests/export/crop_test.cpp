// An exported picture against the viewer itself: the file opened from the browser, scrolled with
// held keys until it stands still, the frame on the screen taken, and the same place cut out of
// the file's picture. They must agree pixel for pixel, in every text mode.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "export/export_fixture.h"
#include "viewer/scrollers.h"
#include "viewer/view_state.h"
#include "viewer/viewer_browser.h"

namespace zentil {
namespace {

using testing::TempFolder;
using testing::ViewerBrowser;

// Rows that tell their place: every row its own colours and characters, bright and dark
// foregrounds, shades and blocks, and no blinking (the frame shows one phase of it).
std::string TellingArt(int rows, int columns) {
  std::string art;
  for (int r = 0; r < rows; ++r) {
    art += "\x1b[0;" + std::string(r % 3 == 0 ? "1;" : "") + std::to_string(30 + r % 8) + ";" +
           std::to_string(40 + (r / 8) % 8) + "m";
    for (int c = 0; c < columns - 1; ++c) {
      const int k = (r * 7 + c * 3) % 97;
      art += static_cast<char>(k < 80 ? 0x21 + k : 0xB0 + (k - 80) % 4 + (k % 2) * 0x2B);
    }
    art += "\x1b[0m\r\n";
  }
  art += '\x1a';
  return art;
}

// The 200-row telling piece, with a SAUCE width when it is not 80 columns or the record has
// `flags` (9-pixel letters), as ART.ANS.
void WriteTellingArt(const TempFolder& folder, int columns, uint8_t flags = 0) {
  std::vector<uint8_t> file = testing::Text(TellingArt(200, columns));
  if (columns != 80 || flags != 0)
    file = testing::WithSauceRecord(file, 1, 1, static_cast<uint16_t>(columns), flags);
  folder.Write("ART.ANS", file);
}

// ART.ANS exported with `settings` and read back.
machine::Frame ExportedArt(const TempFolder& folder, const host::ExportSettings& settings) {
  machine::Frame picture;
  const auto out = folder.path() / "ART.ANS.png";
  const host::ExportOutcome o =
      host::ExportFile(folder.path() / "ART.ANS", "ART.ANS", {out, nullptr}, settings);
  EXPECT_EQ(o.kind, host::ExportOutcome::Kind::kWritten) << o.reason;
  EXPECT_TRUE(host::ReadPng(out.string(), &picture));
  return picture;
}

// Puts the browser's cursor on `name`.
void PointAt(const std::string& name) {
  for (int i = 0; i < FileList.count; ++i) {
    if (testing::NameOf(FileList.entries[i]) == name)
      FileList.cursor = i;
  }
}

struct View {
  machine::Frame frame;
  int32_t scrollY = -1;  // scan lines from the canvas's top
  int32_t scrollX = -1;  // dots from its left edge
};

// Opens NAME from the browser in `textMode`, holds `keys` for `frames` frames, waits until the
// smooth scroller stands still, and takes the frame.
struct Held {
  std::string key;
  uint64_t frames = 0;
};

View ViewAfterHolding(const TempFolder& folder, const std::string& name, uint8_t textMode,
                      const std::vector<Held>& keys) {
  View v;
  ViewerBrowser s(folder);
  s.UntilScanned().Check([&] {
    PointAt(name);
    Settings.textMode = textMode;
    Settings.viewerFlag = 1;
  });
  s.Keys("Enter").Until([] { return testing::Viewing(); });
  for (const Held& held : keys)
    s.Hold(held.key, held.frames);
  s.Until([] { return viewState.velocityX == 0 && viewState.velocityY == 0; })
      .Wait(3)
      .Capture(&v.frame)
      .Check([&] {
        v.scrollY = viewState.scrollY;
        v.scrollX = viewState.scrollX;
      })
      .Keys("Esc")
      .Wait(8);
  s.Run();
  return v;
}

struct CropCase {
  const char* name;
  uint8_t textMode;
  int columns;
  int cellHeight;
  std::vector<Held> keys;
  uint8_t flags = 0;  // SAUCE TFlags
  int cellDots = 8;
};

TEST(ExportCrop, ThePictureAtAScrollPositionIsTheViewersFrameThere) {
  const CropCase cases[] = {
      {"EGA25", 0, 80, 14, {{"Down", 25}}},
      {"VGA25", 1, 80, 16, {{"Down", 29}}},
      {"EGA43", 2, 80, 8, {{"Down", 13}}},
      {"VGA50", 3, 80, 8, {{"Down", 13}}},
      {"VGA25, 160 columns panned", 1, 160, 16, {{"Down", 29}, {"Right", 13}}},
      {"VGA25 in 9-pixel letters, 160 columns panned",
       1,
       160,
       16,
       {{"Down", 29}, {"Right", 13}},
       0x04,
       9},
      {"EGA25 in 9-pixel letters", 0, 80, 14, {{"Down", 25}}, 0x04, 9},
  };
  for (const CropCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    WriteTellingArt(folder, c.columns, c.flags);
    const View v = ViewAfterHolding(folder, "ART.ANS", c.textMode, c.keys);
    ASSERT_EQ(v.frame.width, 80 * c.cellDots);
    // The holds leave the view between two rows (the preset row scan in use), off the top and
    // short of the bottom.
    EXPECT_GT(v.scrollY % c.cellHeight, 0);
    EXPECT_LT(v.scrollY + v.frame.height, 200 * c.cellHeight);
    if (c.columns > 80) {
      EXPECT_GT(v.scrollX % c.cellDots, 0) << "a position between two cells shows the panning";
    }

    host::ExportSettings settings;
    settings.textMode = c.textMode;
    const machine::Frame picture = ExportedArt(folder, settings);
    ASSERT_GE(picture.width, v.scrollX + v.frame.width);
    ASSERT_GE(picture.height, v.scrollY + v.frame.height);

    int differing = 0;
    for (int y = 0; y < v.frame.height; ++y) {
      for (int x = 0; x < v.frame.width; ++x) {
        if (picture.At(v.scrollX + x, v.scrollY + y) != v.frame.At(x, y) && differing++ < 5) {
          ADD_FAILURE() << "frame pixel " << x << "," << y << " is " << std::hex << v.frame.At(x, y)
                        << ", the picture's " << picture.At(v.scrollX + x, v.scrollY + y);
        }
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

// The first screen of a graphics kind, as the viewer shows it from the browser.
machine::Frame GraphicsScreen(const TempFolder& folder, const std::string& name, int8_t kind) {
  machine::Frame frame;
  ViewerBrowser s(folder);
  s.UntilScanned().Check([&] {
    PointAt(name);
    Settings.videoMode = kind;
  });
  // A pass of the VGA kind puts its 76,800 dots through the ports one at a time, which takes
  // the machine's clock the better part of a second.
  const uint64_t pass = kind == Settings.vgaCode ? 120 : 8;
  s.Keys("Enter").Wait(8 + pass).Capture(&frame).Keys("Esc").Wait(pass);
  s.Run();
  return frame;
}

struct GraphicsCase {
  const char* name;
  uint8_t kind;
  int columns;
};

TEST(ExportCrop, TheTopOfAGraphicsKindsPictureIsTheViewersFirstScreen) {
  const GraphicsCase cases[] = {
      {"MCGA", 1, 80},
      {"MCGA, 160 columns", 1, 160},
      {"VGA", 2, 80},
      {"VGA, 160 columns", 2, 160},
  };
  for (const GraphicsCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    WriteTellingArt(folder, c.columns);
    const machine::Frame frame = GraphicsScreen(folder, "ART.ANS", static_cast<int8_t>(c.kind));
    ASSERT_GT(frame.width, 0);

    host::ExportSettings settings;
    settings.displayKind = c.kind;
    const machine::Frame picture = ExportedArt(folder, settings);

    // Where the viewer puts the picture's dot (x, y) on the frame: the MCGA kind's 320 x 200
    // dots are doubled both ways, the VGA kind's 640 x 480 are not.
    const auto width = static_cast<uint16_t>(c.columns);
    const bool mcga = c.kind == 1;
    EXPECT_EQ(picture.width, mcga ? c.columns : 2 * c.columns);
    const int shownLines = mcga ? 200 : 480;
    ASSERT_GE(picture.height, shownLines);
    int differing = 0;
    for (int y = 0; y < shownLines; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        const int frameX = mcga ? 2 * (McgaRowStart(width) + x) : VgaCellX(width, 0) + x;
        const int frameY = mcga ? 2 * y : y;
        if (picture.At(x, y) != frame.At(frameX, frameY) && differing++ < 5) {
          ADD_FAILURE() << "picture dot " << x << "," << y << " is " << std::hex << picture.At(x, y)
                        << ", the frame's " << frame.At(frameX, frameY);
        }
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace
}  // namespace zentil
