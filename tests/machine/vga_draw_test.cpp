// Scan-out of small programmed states: text cells, blinking, scrolling registers, the cursor and
// the graphics modes, each compared with what the cell or pixel must show.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "machine/vga/vga.h"
#include "vga_test_support.h"

namespace zentil::machine {
namespace {

using testing::Crop;
using testing::EgaPixel;
using testing::Rgb6;
using testing::VgaMachine;
using testing::VgaModeRegisters;

// The glyphs of the test font: a different byte in every row of every code, blank code 0 and a
// full block at DBh, so that a shifted or misplaced cell shows.
uint8_t GlyphRow(uint8_t code, int row) {
  if (code == 0x00)
    return 0x00;
  if (code == 0xDB)
    return 0xFF;
  return static_cast<uint8_t>(code * 0x9D + row * 0x3B + 0x11);
}

std::vector<uint8_t> TestFont(int height) {
  std::vector<uint8_t> font(256 * static_cast<size_t>(height));
  for (int c = 0; c < 256; ++c) {
    for (int r = 0; r < height; ++r)
      font[c * height + r] = GlyphRow(static_cast<uint8_t>(c), r);
  }
  return font;
}

class VgaDrawTest : public VgaMachine {
 protected:
  void SetUp() override { Text(testing::kText400, 16); }

  // A text mode with the test font, black screen, no cursor.
  void Text(const VgaModeRegisters& mode, int cellHeight) {
    Program(mode);
    LoadDefaultDac();
    const std::vector<uint8_t> font = TestFont(cellHeight);
    LoadFont(font.data(), cellHeight);
    ClearText(0x00, 0x07);
    Crtc(0x0A, 0x20);
    cellHeight_ = cellHeight;
    RunToPhase(0);
  }

  // Waits for the first frame at or after now whose number is `phase` modulo 32.
  void RunToPhase(uint64_t phase) {
    const uint64_t n = vga.FrameNumber();
    RunToFrame(n + (phase + 32 - n % 32) % 32);
  }

  // What a cell must show: `cellWidth` dots of each glyph row, each `xScale` pixels wide.
  std::vector<uint32_t> Cell(uint8_t code, uint8_t attribute, int cellWidth = 8, int xScale = 1,
                             bool brightBackground = false) const {
    const uint32_t fg = EgaPixel(attribute & 0x0F);
    const uint32_t bg = EgaPixel(brightBackground ? attribute >> 4 : (attribute >> 4) & 7);
    std::vector<uint32_t> out;
    for (int r = 0; r < cellHeight_; ++r) {
      const uint8_t bits = GlyphRow(code, r);
      for (int x = 0; x < cellWidth * xScale; ++x) {
        const int dot = x / xScale;
        out.push_back(dot < 8 && ((bits << dot) & 0x80) ? fg : bg);
      }
    }
    return out;
  }

  std::vector<uint32_t> ScreenCell(const Frame& f, int column, int row, int cellWidth = 8,
                                   int xScale = 1) const {
    return Crop(f, column * cellWidth * xScale, row * cellHeight_, cellWidth * xScale, cellHeight_);
  }

  // Fills all of text memory with cells that differ from their neighbours.
  void FillVaried() {
    for (int i = 0; i < 0x4000; ++i) {
      pc.Write8(0xB8000 + static_cast<uint32_t>(i * 2), static_cast<uint8_t>(i * 7 + 1));
      pc.Write8(0xB8000 + static_cast<uint32_t>(i * 2 + 1), static_cast<uint8_t>(i % 127 + 1));
    }
  }

  int cellHeight_ = 16;
};

TEST_F(VgaDrawTest, CellsShowGlyphInForegroundOnBackground) {
  struct Case {
    int column, row;
    uint8_t code, attribute;
  };
  const Case cases[] = {
      {0, 0, 'A', 0x07},    {79, 0, 'Z', 0x1E},   {0, 24, 0xDB, 0x4F},
      {79, 24, 0x01, 0x70}, {40, 12, 0xC4, 0x2A}, {13, 7, 0xFE, 0x6C},
  };
  for (const Case& c : cases)
    PutCell(c.column, c.row, c.code, c.attribute);
  const Frame f = Scan();
  ASSERT_EQ(f.width, 640);
  ASSERT_EQ(f.height, 400);
  for (const Case& c : cases) {
    EXPECT_EQ(ScreenCell(f, c.column, c.row), Cell(c.code, c.attribute))
        << c.column << "," << c.row;
  }
  EXPECT_EQ(ScreenCell(f, 1, 0), Cell(0x00, 0x07));
}

TEST_F(VgaDrawTest, FrameSizeFollowsTheMode) {
  struct Case {
    const VgaModeRegisters* mode;
    int width, height;
  };
  const Case cases[] = {
      {&testing::kText400, 640, 400},        {&testing::kText350, 640, 350},
      {&testing::kText400Cells8, 640, 400},  {&testing::kText40Columns, 640, 400},
      {&testing::kText400NineDot, 720, 400}, {&testing::kMode12, 640, 480},
      {&testing::kMode13, 640, 400},
  };
  for (const Case& c : cases) {
    Program(*c.mode);
    const Frame f = Scan();
    EXPECT_EQ(f.width, c.width) << c.mode->name;
    EXPECT_EQ(f.height, c.height) << c.mode->name;
    EXPECT_EQ(f.rgba.size(), static_cast<size_t>(c.width * c.height)) << c.mode->name;
  }
}

TEST_F(VgaDrawTest, BlinkingForegroundShowsSixteenFramesAndHidesSixteen) {
  PutCell(5, 3, 'B', 0x9E);  // blinking yellow on blue
  PutCell(6, 3, 'S', 0x1E);  // steady
  const uint64_t base = vga.FrameNumber();
  struct Case {
    uint64_t frame;
    bool shown;
  };
  for (const Case& c :
       {Case{0, true}, Case{15, true}, Case{16, false}, Case{31, false}, Case{32, true}}) {
    RunToFrame(base + c.frame);
    const Frame f = Scan();
    EXPECT_EQ(ScreenCell(f, 5, 3), c.shown ? Cell('B', 0x9E) : Cell(0x00, 0x9E))
        << "frame " << c.frame;
    EXPECT_EQ(ScreenCell(f, 6, 3), Cell('S', 0x1E)) << "frame " << c.frame;
  }
}

TEST_F(VgaDrawTest, IntensityModeGivesBrightBackgroundsThatNeverBlink) {
  PutCell(0, 0, 'I', 0xC1);  // blue on bright red
  Attr(0x10, 0x04);          // blink off
  RunToPhase(16);            // the phase in which blinking cells hide
  const Frame bright = Scan();
  EXPECT_EQ(ScreenCell(bright, 0, 0), Cell('I', 0xC1, 8, 1, /*brightBackground=*/true));
  Attr(0x10, 0x0C);
  const Frame blinking = Scan();
  EXPECT_EQ(ScreenCell(blinking, 0, 0), Cell(0x00, 0xC1));
}

TEST_F(VgaDrawTest, PresetRowScanMovesThePictureUpByWholeLines) {
  FillVaried();
  const Frame base = Scan();
  for (uint8_t n : std::initializer_list<uint8_t>{1, 5, 15}) {
    Crtc(0x08, n);
    const Frame f = Scan();
    EXPECT_EQ(Crop(f, 0, 0, 640, 400 - n), Crop(base, 0, n, 640, 400 - n)) << int{n};
    // The bottom lines come from the 26th text row, which the row scan brings into view.
    Crtc(0x0C, 0x00);
    Crtc(0x0D, 80);
    Crtc(0x08, 0x00);
    const Frame next = Scan();
    EXPECT_EQ(Crop(f, 0, 400 - n, 640, n), Crop(next, 0, 384, 640, n)) << int{n};
    Crtc(0x0D, 0);
  }
}

TEST_F(VgaDrawTest, PixelPanningMovesThePictureLeftByWholePixels) {
  FillVaried();
  const Frame base = Scan();
  Crtc(0x0D, 1);
  const Frame oneCell = Scan();  // start address one character on
  Crtc(0x0D, 0);
  for (uint8_t p : std::initializer_list<uint8_t>{1, 3, 7}) {
    Attr(0x13, p);
    const Frame f = Scan();
    EXPECT_EQ(Crop(f, 0, 0, 640 - p, 400), Crop(base, p, 0, 640 - p, 400)) << int{p};
    // The last pixels come from the 81st character of each row.
    EXPECT_EQ(Crop(f, 640 - p, 0, p, 400), Crop(oneCell, 632, 0, p, 400)) << int{p};
  }
}

TEST_F(VgaDrawTest, NineDotPanningCountsFromEight) {
  Text(testing::kText400NineDot, 16);
  FillVaried();
  Attr(0x13, 0x08);
  const Frame base = Scan();
  struct Case {
    uint8_t pan;
    int shift;
  };
  for (const Case& c : {Case{0, 1}, Case{3, 4}, Case{7, 8}}) {
    Attr(0x13, c.pan);
    const Frame f = Scan();
    EXPECT_EQ(Crop(f, 0, 0, 720 - c.shift, 400), Crop(base, c.shift, 0, 720 - c.shift, 400))
        << int{c.pan};
  }
}

TEST_F(VgaDrawTest, NinthDotRepeatsTheEighthOnlyForLineGraphics) {
  Text(testing::kText400NineDot, 16);
  PutCell(0, 0, 0xC4, 0x07);  // a box-drawing code
  PutCell(1, 0, 0xDB, 0x07);  // also a block-graphics code
  PutCell(2, 0, 'X', 0x07);
  Attr(0x13, 0x08);
  const Frame f = Scan();
  for (int r = 0; r < 16; ++r) {
    const uint32_t white = EgaPixel(7), black = EgaPixel(0);
    EXPECT_EQ(f.At(8, r), (GlyphRow(0xC4, r) & 1) ? white : black) << r;
    EXPECT_EQ(f.At(17, r), white) << r;
    EXPECT_EQ(f.At(26, r), black) << r;
  }
  Attr(0x10, 0x08);  // line graphics off
  const Frame off = Scan();
  for (int r = 0; r < 16; ++r)
    EXPECT_EQ(off.At(17, r), EgaPixel(0)) << r;
}

TEST_F(VgaDrawTest, CursorFillsItsLinesWithTheForeground) {
  PutCell(10, 5, 'C', 0x1E);
  Crtc(0x0E, (5 * 80 + 10) >> 8);
  Crtc(0x0F, (5 * 80 + 10) & 0xFF);
  Crtc(0x0B, 0x0F);
  Crtc(0x0A, 0x0D);
  std::vector<uint32_t> withCursor = Cell('C', 0x1E);
  for (size_t i = 13 * 8; i < withCursor.size(); ++i)
    withCursor[i] = EgaPixel(0x0E);

  struct Case {
    const char* name;
    uint8_t start;
    uint64_t phase;
    bool shown;
  };
  const Case cases[] = {
      {"shown", 0x0D, 0, true},
      {"second half of the blink", 0x0D, 8, false},
      {"disabled", 0x2D, 0, false},
      {"start after end", 0x10, 0, false},
  };
  for (const Case& c : cases) {
    Crtc(0x0A, c.start);
    RunToPhase(c.phase);
    const Frame f = Scan();
    EXPECT_EQ(ScreenCell(f, 10, 5), c.shown ? withCursor : Cell('C', 0x1E)) << c.name;
    EXPECT_EQ(ScreenCell(f, 11, 5), Cell(0x00, 0x07)) << c.name;
  }
}

TEST_F(VgaDrawTest, OffsetAndStartAddressPlaceTheRows) {
  // 82 cells a row, as the smooth scrollers lay text out.
  Crtc(0x13, 41);
  PutCell(0, 1, 'R', 0x1F, 82);
  PutCell(81, 0, 'H', 0x2F, 82);  // beyond the 80 shown
  PutCell(79, 0, 'L', 0x3F, 82);
  Frame f = Scan();
  EXPECT_EQ(ScreenCell(f, 0, 1), Cell('R', 0x1F));
  EXPECT_EQ(ScreenCell(f, 79, 0), Cell('L', 0x3F));
  // Start address two characters on: the hidden cell comes into view at column 79.
  Crtc(0x0D, 2);
  f = Scan();
  EXPECT_EQ(ScreenCell(f, 79, 0), Cell('H', 0x2F));
  EXPECT_EQ(ScreenCell(f, 77, 0), Cell('L', 0x3F));
  // A page further on: row 3 of memory at the top.
  Crtc(0x0D, 3 * 82);
  PutCell(0, 3, 'P', 0x4F, 82);
  f = Scan();
  EXPECT_EQ(ScreenCell(f, 0, 0), Cell('P', 0x4F));
}

TEST_F(VgaDrawTest, FortyColumnCellsAreDoubled) {
  Text(testing::kText40Columns, 16);
  PutCell(0, 0, 'W', 0x1E, 40);
  PutCell(39, 24, 'E', 0x4F, 40);
  const Frame f = Scan();
  ASSERT_EQ(f.width, 640);
  EXPECT_EQ(ScreenCell(f, 0, 0, 8, 2), Cell('W', 0x1E, 8, 2));
  EXPECT_EQ(ScreenCell(f, 39, 24, 8, 2), Cell('E', 0x4F, 8, 2));
}

TEST_F(VgaDrawTest, CellHeightsOf8And14) {
  struct Case {
    const VgaModeRegisters* mode;
    int height;
    int lastRow;
  };
  for (const Case& c : {Case{&testing::kText350, 14, 24}, Case{&testing::kText400Cells8, 8, 49}}) {
    SCOPED_TRACE(c.mode->name);
    Text(*c.mode, c.height);
    PutCell(3, 1, 'M', 0x1E);
    PutCell(79, c.lastRow, 'N', 0x5F);
    const Frame f = Scan();
    EXPECT_EQ(ScreenCell(f, 3, 1), Cell('M', 0x1E));
    EXPECT_EQ(ScreenCell(f, 79, c.lastRow), Cell('N', 0x5F));
    EXPECT_EQ(f.height, (c.lastRow + 1) * c.height);
  }
}

TEST_F(VgaDrawTest, ScanDoublingShowsEveryLineTwice) {
  // 200-line text on 400 lines: 8-line cells, each line twice.
  Text(testing::kText400, 8);
  Crtc(0x09, 0xC7);
  PutCell(0, 0, 'D', 0x07);
  PutCell(0, 1, 'E', 0x07);
  const Frame f = Scan();
  for (int r = 0; r < 8; ++r) {
    for (int x = 0; x < 8; ++x) {
      const uint32_t d = ((GlyphRow('D', r) << x) & 0x80) ? EgaPixel(7) : EgaPixel(0);
      const uint32_t e = ((GlyphRow('E', r) << x) & 0x80) ? EgaPixel(7) : EgaPixel(0);
      EXPECT_EQ(f.At(x, 2 * r), d);
      EXPECT_EQ(f.At(x, 2 * r + 1), d);
      EXPECT_EQ(f.At(x, 16 + 2 * r), e);
      EXPECT_EQ(f.At(x, 16 + 2 * r + 1), e);
    }
  }
}

TEST_F(VgaDrawTest, LineCompareRestartsTheDisplayAtAddressZero) {
  FillVaried();
  const Frame base = Scan();
  Crtc(0x0D, 160);  // the upper part starts at text row 2
  Crtc(0x08, 3);    // and is scrolled by three lines
  Crtc(0x18, 199);
  Crtc(0x07, 0x0F);  // line compare bit 8 clear (writable despite the protect bit)
  Crtc(0x09, 0x0F);  // line compare bit 9 clear
  const Frame f = Scan();
  EXPECT_EQ(Crop(f, 0, 0, 640, 200), Crop(base, 0, 2 * 16 + 3, 640, 200));
  // From line 200 the lower part shows text row 0, unscrolled.
  EXPECT_EQ(Crop(f, 0, 200, 640, 200), Crop(base, 0, 0, 640, 200));
}

TEST_F(VgaDrawTest, CharacterMapSelectPicksFontByAttributeBit3) {
  std::vector<uint8_t> other(256 * 16, 0x81);
  LoadFont(other.data(), 16, 256, 0, /*map=*/1);
  Seq(0x03, 0x04);  // map A (attribute bit 3 set) = 1, map B = 0
  PutCell(0, 0, 'K', 0x0F);
  PutCell(1, 0, 'K', 0x07);
  const Frame f = Scan();
  for (int r = 0; r < 16; ++r) {
    EXPECT_EQ(f.At(0, r), EgaPixel(15));
    EXPECT_EQ(f.At(1, r), EgaPixel(0));
    EXPECT_EQ(f.At(7, r), EgaPixel(15));
  }
  EXPECT_EQ(ScreenCell(f, 1, 0), Cell('K', 0x07));
}

TEST_F(VgaDrawTest, ColourPlaneEnableLeavesBit3ToTheCharacterSet) {
  std::vector<uint8_t> other(256 * 16, 0xFF);
  LoadFont(other.data(), 16, 256, 0, /*map=*/1);
  Seq(0x03, 0x04);
  Attr(0x12, 0x07);          // colours 0-7 only
  PutCell(0, 0, ' ', 0x0C);  // bit 3 set: the solid set, in colour 4
  PutCell(1, 0, 0xDB, 0x04);
  const Frame f = Scan();
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(f.At(x, 5), EgaPixel(4)) << "bit 3 chooses the glyphs, not the colour";
    EXPECT_EQ(f.At(8 + x, 5), EgaPixel(4));
  }
  Attr(0x12, 0x0F);
  EXPECT_EQ(Scan().At(0, 5), EgaPixel(12)) << "all four bits reach the palette again";
}

TEST_F(VgaDrawTest, PaletteRegistersThenDacGiveTheColour) {
  PutCell(0, 0, 0xDB, 0x01);
  Palette(1, 0x3F);
  EXPECT_EQ(Scan().At(0, 0), EgaPixel(15));
  Dac(0x3F, 10, 20, 30);
  EXPECT_EQ(Scan().At(0, 0), Rgb6(10, 20, 30));
  pc.Out8(0x3C6, 0x0F);  // the pixel mask clears DAC index bits 4 and 5
  Dac(0x0F, 1, 2, 3);
  EXPECT_EQ(Scan().At(0, 0), Rgb6(1, 2, 3));
}

TEST_F(VgaDrawTest, BlankedDisplayShowsBorderOrBlack) {
  PutCell(0, 0, 0xDB, 0x0F);
  Dac(0x21, 63, 0, 0);
  Attr(0x11, 0x21);
  // Palette address source off: the border colour everywhere.
  pc.In8(0x3DA);
  pc.Out8(0x3C0, 0x00);
  Frame f = Scan();
  EXPECT_EQ(f.At(0, 0), Rgb6(63, 0, 0));
  EXPECT_EQ(f.At(639, 399), Rgb6(63, 0, 0));
  pc.Out8(0x3C0, 0x00);
  pc.Out8(0x3C0, 0x20);
  EXPECT_EQ(Scan().At(0, 0), EgaPixel(15));
  // Screen off in the clocking mode register: black.
  Seq(0x01, 0x21);
  f = Scan();
  EXPECT_EQ(f.At(0, 0), testing::Rgb(0, 0, 0));
}

TEST_F(VgaDrawTest, Mode13PixelsAreDoubledBothWays) {
  Program(testing::kMode13);
  for (uint32_t a = 0; a < 64000; ++a)
    pc.Write8(0xA0000 + a, 0);
  Dac(0, 0, 0, 0);
  Dac(200, 63, 32, 1);
  Dac(201, 1, 2, 3);
  struct Case {
    int x, y;
    uint8_t colour;
  };
  const Case cases[] = {{0, 0, 200}, {319, 199, 201}, {160, 100, 200}, {1, 0, 201}};
  for (const Case& c : cases)
    pc.Write8(0xA0000 + static_cast<uint32_t>(c.y * 320 + c.x), c.colour);
  const Frame f = Scan();
  ASSERT_EQ(f.width, 640);
  ASSERT_EQ(f.height, 400);
  const DacColour black = vga.dac().entries[0];
  for (const Case& c : cases) {
    const DacColour d = vga.dac().entries[c.colour];
    const std::vector<uint32_t> block(4, Rgb6(d.red, d.green, d.blue));
    EXPECT_EQ(Crop(f, 2 * c.x, 2 * c.y, 2, 2), block) << c.x << "," << c.y;
  }
  EXPECT_EQ(f.At(4, 0), Rgb6(black.red, black.green, black.blue));
}

TEST_F(VgaDrawTest, Mode12PixelsThroughPlanesAndPalette) {
  Program(testing::kMode12);
  LoadDefaultDac();
  FillPlanes(0x00);
  struct Case {
    int x, y;
    uint8_t colour;
  };
  const Case cases[] = {{0, 0, 15}, {639, 479, 9}, {320, 240, 4}, {321, 240, 6}, {7, 1, 1}};
  for (const Case& c : cases) {
    Gc(0x01, 0x0F);
    Gc(0x00, c.colour);
    Gc(0x08, static_cast<uint8_t>(0x80 >> (c.x % 8)));
    const uint32_t a = 0xA0000 + static_cast<uint32_t>(c.y * 80 + c.x / 8);
    pc.Write8(a, pc.Read8(a));
  }
  const Frame f = Scan();
  ASSERT_EQ(f.width, 640);
  ASSERT_EQ(f.height, 480);
  for (const Case& c : cases)
    EXPECT_EQ(f.At(c.x, c.y), EgaPixel(c.colour)) << c.x << "," << c.y;
  EXPECT_EQ(f.At(1, 0), EgaPixel(0));
  EXPECT_EQ(f.At(638, 479), EgaPixel(0));
  // Colour plane enable drops plane 3: colour 9 shows as 1.
  Attr(0x12, 0x07);
  EXPECT_EQ(Scan().At(639, 479), EgaPixel(1));
}

TEST_F(VgaDrawTest, CgaFourColourModeInterleavesBitsAndBanks) {
  // 320 x 200 in four colours: two bits a pixel, even lines in the first 8 KB bank and odd lines
  // in the second (row scan bit 0 stands in for address bit 13), each line shown twice.
  const VgaModeRegisters cga = {
      "cga4",
      0x63,
      {0x09, 0x03, 0x00, 0x02},
      {0x2D, 0x27, 0x28, 0x90, 0x2B, 0x80, 0xBF, 0x1F, 0x00, 0xC1, 0x00, 0x00, 0x00,
       0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x14, 0x00, 0x96, 0xB9, 0xA2, 0xFF},
      {0x00, 0x00, 0x00, 0x00, 0x00, 0x30, 0x0F, 0x00, 0xFF},
      {0x00, 0x13, 0x15, 0x17, 0x02, 0x04, 0x06, 0x07, 0x10, 0x11, 0x12,
       0x13, 0x14, 0x15, 0x16, 0x17, 0x01, 0x00, 0x03, 0x00, 0x00}};
  Program(cga);
  for (uint32_t a = 0; a < 0x4000; ++a)
    pc.Write8(0xB8000 + a, 0);
  pc.Write8(0xB8000, 0x1B);           // line 0, pixels 0-3: colours 0, 1, 2, 3
  pc.Write8(0xB8001, 0xC0);           // line 0, pixel 4: colour 3
  pc.Write8(0xB8000 + 0x2000, 0xE4);  // line 1, pixels 0-3: colours 3, 2, 1, 0
  pc.Write8(0xB8000 + 80, 0x40);      // line 2, pixel 0: colour 1
  const Frame f = Scan();
  ASSERT_EQ(f.width, 640);
  ASSERT_EQ(f.height, 400);
  auto colour = [](int c) {
    static constexpr uint8_t kPalette[4] = {0x00, 0x13, 0x15, 0x17};
    const DacColour d = Dac::DefaultEntries()[kPalette[c]];
    return Rgb6(d.red, d.green, d.blue);
  };
  struct Case {
    int x, y, colour;
  };
  const Case cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 0, 3}, {5, 0, 0},
                        {0, 1, 3}, {1, 1, 2}, {2, 1, 1}, {3, 1, 0}, {0, 2, 1}, {1, 2, 0}};
  for (const Case& c : cases) {
    const std::vector<uint32_t> block(4, colour(c.colour));
    EXPECT_EQ(Crop(f, 2 * c.x, 2 * c.y, 2, 2), block) << c.x << "," << c.y;
  }
}

}  // namespace
}  // namespace zentil::machine
