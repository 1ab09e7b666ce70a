#include "platform/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "machine/fonts/rom_fonts.h"
#include "machine/machine.h"
#include "machine/vga/vga.h"
#include "platform/pc.h"
#include "platform/vga.h"

namespace zentil {
namespace {

// The codes in which each font departs from the ROM font.
const std::set<int> kBrowserCodes = {192, 193, 194, 195, 196, 197, 198, 199, 200, 201,
                                     202, 224, 225, 226, 227, 228, 229, 230, 231, 232};
const std::set<int> kViewerCodes = {22, 24, 25, 27, 28, 34, 37,  39,  40,  41,  43,  45,  47,  48,
                                    60, 62, 78, 92, 93, 95, 110, 124, 126, 164, 165, 169, 170, 252};

std::vector<uint8_t> Glyph(const Font& font, int code) {
  return {font.begin() + code * 16, font.begin() + (code + 1) * 16};
}
std::vector<uint8_t> RomGlyph(int code) {
  return {machine::kRomFont8x16 + code * 16, machine::kRomFont8x16 + (code + 1) * 16};
}
bool Blank(const std::vector<uint8_t>& glyph) {
  return std::all_of(glyph.begin(), glyph.end(), [](uint8_t row) { return row == 0; });
}
bool Pixel(const std::vector<uint8_t>& glyph, int x, int y) {
  return (glyph[y] >> (7 - x)) & 1;
}

// Cells side by side as the screen shows them, one line a scan line, '#' for ink.
std::string Picture(const Font& font, std::initializer_list<int> codes) {
  std::string out;
  for (int y = 0; y < 16; ++y) {
    for (int code : codes) {
      for (int x = 0; x < 8; ++x)
        out += Pixel(Glyph(font, code), x, y) ? '#' : '.';
    }
    out += '\n';
  }
  return out;
}

TEST(Fonts, EachFontDepartsFromTheRomFontInItsOwnCodesOnly) {
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(Glyph(BrowserFont, code) != RomGlyph(code), kBrowserCodes.count(code) == 1)
        << "browser font, code " << code;
    EXPECT_EQ(Glyph(ViewerFont, code) != RomGlyph(code), kViewerCodes.count(code) == 1)
        << "viewer font, code " << code;
  }
}

TEST(Fonts, TheTwoFontsDifferInExactlyTheFortyEightCodes) {
  int same = 0;
  for (int code = 0; code < 256; ++code) {
    const bool listed = kBrowserCodes.count(code) + kViewerCodes.count(code) == 1;
    EXPECT_EQ(Glyph(BrowserFont, code) != Glyph(ViewerFont, code), listed) << "code " << code;
    same += Glyph(BrowserFont, code) == Glyph(ViewerFont, code);
  }
  EXPECT_EQ(same, 208);
}

TEST(Fonts, FileListPicturesFillBothCellsOfTheirPair) {
  for (int left : {192, 194, 197, 199, 201}) {
    EXPECT_FALSE(Blank(Glyph(BrowserFont, left))) << "code " << left;
    EXPECT_FALSE(Blank(Glyph(BrowserFont, left + 1))) << "code " << left + 1;
    // The pair is one picture: its strokes cross from the left cell into the right one.
    bool joined = false;
    for (int y = 0; y < 16; ++y) {
      joined |= Pixel(Glyph(BrowserFont, left), 7, y) && Pixel(Glyph(BrowserFont, left + 1), 0, y);
    }
    EXPECT_TRUE(joined) << "codes " << left << " and " << left + 1;
  }
  // The plain page is drawn in its left cell; its right cell is the ordinary blank.
  EXPECT_FALSE(Blank(Glyph(BrowserFont, 196)));
  EXPECT_TRUE(Blank(Glyph(BrowserFont, 32)));
  // No two pictures are the same.
  std::set<std::string> pictures;
  for (int left : {192, 194, 197, 199, 201})
    pictures.insert(Picture(BrowserFont, {left, left + 1}));
  pictures.insert(Picture(BrowserFont, {196, 32}));
  EXPECT_EQ(pictures.size(), 6u);
}

TEST(Fonts, DrivePictureAsDrawn) {
  EXPECT_EQ(Picture(BrowserFont, {199, 200}),
            "................\n"
            "................\n"
            "................\n"
            "................\n"
            ".##############.\n"
            ".#............#.\n"
            ".#............#.\n"
            ".#.##########.#.\n"
            ".#......##....#.\n"
            ".#......##....#.\n"
            ".#............#.\n"
            ".#.##.........#.\n"
            ".##############.\n"
            "................\n"
            "................\n"
            "................\n");
  // The viewer font keeps the ROM's box-drawing pieces there.
  EXPECT_EQ(Glyph(ViewerFont, 199), RomGlyph(199));
  EXPECT_EQ(Glyph(ViewerFont, 200), RomGlyph(200));
}

TEST(Fonts, WordmarkRunsThroughAllNineCells) {
  for (int code = 224; code <= 232; ++code) {
    EXPECT_FALSE(Blank(Glyph(BrowserFont, code))) << "code " << code;
  }
  // Its rule is one unbroken line from the first cell to the last.
  const std::string picture = Picture(BrowserFont, {224, 225, 226, 227, 228, 229, 230, 231, 232});
  const std::string rule = picture.substr(14 * 73, 72);
  EXPECT_EQ(rule.find_first_of('#'), 5u);
  EXPECT_EQ(rule.find_last_of('#'), 66u);
  EXPECT_EQ(rule.find('.', 5), 67u);
}

// Each redrawn viewer glyph reaches the cell edges its strokes run to, and the ROM shape does not
// reach all of them.
TEST(Fonts, ViewerGlyphsReachTheCellEdges) {
  enum Edge { kTop = 1, kBottom = 2, kLeft = 4, kRight = 8 };
  const auto edges = [](const std::vector<uint8_t>& g) {
    int e = 0;
    if (g.front() != 0)
      e |= kTop;
    if (g.back() != 0)
      e |= kBottom;
    for (uint8_t row : g) {
      if (row & 0x80)
        e |= kLeft;
      if (row & 0x01)
        e |= kRight;
    }
    return e;
  };
  const int all = kTop | kBottom | kLeft | kRight;
  const struct {
    int code;
    int edges;
  } cases[] = {
      {22, kLeft | kRight},
      {24, kTop | kBottom},
      {25, kTop | kBottom},
      {27, kLeft | kRight},
      {28, kTop | kLeft | kRight},
      {34, kTop},
      {37, all},
      {39, kTop},
      {40, kTop | kBottom},
      {41, kTop | kBottom},
      {43, all},
      {45, kLeft | kRight},
      {47, all},
      {48, all},
      {60, all},
      {62, all},
      {78, all},
      {92, all},
      {93, kTop | kBottom},
      {95, kBottom | kLeft | kRight},
      {110, kBottom},
      {124, kTop | kBottom},
      {126, kLeft | kRight},
      {164, kBottom | kLeft | kRight},
      {165, all},
      {169, kBottom | kLeft | kRight},
      {170, kBottom | kLeft | kRight},
      {252, kTop},
  };
  std::set<int> tested;
  for (const auto& c : cases) {
    tested.insert(c.code);
    EXPECT_EQ(edges(Glyph(ViewerFont, c.code)) & c.edges, c.edges) << "code " << c.code;
    EXPECT_NE(edges(RomGlyph(c.code)) & c.edges, c.edges) << "code " << c.code;
  }
  EXPECT_EQ(tested, kViewerCodes);
}

TEST(Fonts, ViewerStrokesJoinTheBoxDrawingLines) {
  const std::vector<uint8_t> block = Glyph(ViewerFont, 22);
  EXPECT_EQ(std::count(block.begin(), block.end(), 0xFF), 4) << "four full rows";
  EXPECT_EQ(std::count(block.begin(), block.end(), 0x00), 12);
  // The dash lies on the horizontal line's row; the bar and the arrows' shafts in its column.
  EXPECT_EQ(Glyph(ViewerFont, '-'), RomGlyph(0xC4));
  EXPECT_EQ(Glyph(ViewerFont, '|'), RomGlyph(0xB3));
  EXPECT_EQ(Glyph(ViewerFont, 24)[15], RomGlyph(0xB3)[15]);
  EXPECT_EQ(Glyph(ViewerFont, 25)[0], RomGlyph(0xB3)[0]);
  EXPECT_EQ(Glyph(ViewerFont, '_')[15], 0xFF);
  // The slashes run corner to corner.
  const std::vector<uint8_t> back = Glyph(ViewerFont, '\\'), fore = Glyph(ViewerFont, '/');
  EXPECT_TRUE(Pixel(back, 0, 0) && Pixel(back, 7, 15));
  EXPECT_TRUE(Pixel(fore, 7, 0) && Pixel(fore, 0, 15));
}

struct LoadUserFontTest : ::testing::Test {
  machine::Host host;
  machine::MachineConfig config = [] {
    machine::MachineConfig c;
    c.useMountTable = false;
    return c;
  }();
  machine::Machine pc{config, host};
  LoadUserFontTest() { AttachMachine(&pc); }
  ~LoadUserFontTest() override { AttachMachine(nullptr); }
};

TEST_F(LoadUserFontTest, CallsTheVideoServiceToLoadAllGlyphsIntoBlockZero) {
  std::vector<machine::Regs> calls;
  pc.WriteVector(0x10, pc.RegisterHandler(0xC000, [&](machine::Regs& r) { calls.push_back(r); }));
  LoadUserFont(ViewerFont.data());
  LoadUserFont(BrowserFont.data());
  ASSERT_EQ(calls.size(), 2u);
  for (const machine::Regs& r : calls) {
    EXPECT_EQ(r.ax, 0x1100);  // load user font, keep the mode
    EXPECT_EQ(r.bh(), 16);    // bytes per glyph
    EXPECT_EQ(r.bl(), 0);     // font block
    EXPECT_EQ(r.cx, 256);     // glyphs
    EXPECT_EQ(r.dx, 0);       // from code 0
  }
  EXPECT_EQ(calls[0].esPtr, ViewerFont.data());
  EXPECT_EQ(calls[1].esPtr, BrowserFont.data());
}

TEST_F(LoadUserFontTest, FontsOfOtherHeightsAndTheMapSelectGoThroughTheVideoService) {
  std::vector<machine::Regs> calls;
  pc.WriteVector(0x10, pc.RegisterHandler(0xC000, [&](machine::Regs& r) { calls.push_back(r); }));
  const std::vector<uint8_t> glyphs(512 * 10, 0x3C);
  LoadFontWithHeight(glyphs.data(), 10, 1, 256);
  SelectCharacterMaps(0, 1);
  SelectCharacterMaps(5, 6);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].ax, 0x1110);  // load user font and recompute the rows
  EXPECT_EQ(calls[0].bh(), 10);
  EXPECT_EQ(calls[0].bl(), 1);
  EXPECT_EQ(calls[0].cx, 256);
  EXPECT_EQ(calls[0].dx, 0);
  EXPECT_EQ(calls[0].esPtr, glyphs.data());
  EXPECT_EQ(calls[1].ax, 0x1103);
  EXPECT_EQ(calls[1].bl(), 0x04);
  // Block 5 is 101b: bits 1-0 and 4 for bit 3 clear; block 6 (110b): bits 3-2 and 5.
  EXPECT_EQ(calls[2].bl(), 0x11 | 0x28);
}

TEST_F(LoadUserFontTest, AFontOfTenLinesGivesFortyRowsOnTheCard) {
  SetVideoMode(0x03);
  const std::vector<uint8_t> glyphs(256 * 10, 0x81);
  LoadFontWithHeight(glyphs.data(), 10, 0, 256);
  EXPECT_EQ(pc.vga().crtc().maximumScanLine.maximumScanLine(), 9);
  EXPECT_EQ(pc.Read8(0x484) + 1, 40);
  EXPECT_EQ(pc.vga().Plane(2)['A' * 32 + 9], 0x81);
  SelectCharacterMaps(0, 1);
  EXPECT_EQ(pc.vga().sequencer().characterMapSelect.mapA(), 1);
}

// A host that keeps the last frame the card scanned out.
struct FrameHost : machine::Host {
  bool WantsFrame(uint64_t) override { return true; }
  void PresentFrame(const machine::Frame& frame) override { last = frame; }
  machine::Frame last;
};

struct LoadedFontTest : ::testing::Test {
  FrameHost host;
  machine::MachineConfig config = [] {
    machine::MachineConfig c;
    c.useMountTable = false;
    return c;
  }();
  machine::Machine pc{config, host};
  LoadedFontTest() { AttachMachine(&pc); }
  ~LoadedFontTest() override { AttachMachine(nullptr); }

  // Puts `codes` in light grey on black at row 2, column 10 of the 80 x 25 text screen.
  void WriteCells(std::initializer_list<int> codes) {
    uint32_t at = 0xB8000 + (2 * 80 + 10) * 2;
    for (int code : codes) {
      pc.Write8(at++, static_cast<uint8_t>(code));
      pc.Write8(at++, 0x07);
    }
  }
  // The cells at row 2, column 10 as the next frame shows them, '#' where the pixel differs from
  // the black border. Each cell's eight glyph columns are read; a ninth dot column, where the
  // mode has one, is the card's business.
  std::string Shown(int cells) {
    const uint64_t before = host.last.number;
    for (int i = 0; i < 100 && (host.last.rgba.empty() || host.last.number == before); ++i) {
      pc.Halt();
    }
    EXPECT_EQ(host.last.height, 400);
    if (host.last.height != 400)
      return {};
    const int cellWidth = host.last.width / 80;
    const uint32_t background = host.last.At(0, 0);
    std::string out;
    for (int y = 0; y < 16; ++y) {
      for (int cell = 0; cell < cells; ++cell) {
        for (int x = 0; x < 8; ++x) {
          out += host.last.At((10 + cell) * cellWidth + x, 32 + y) == background ? '.' : '#';
        }
      }
      out += '\n';
    }
    return out;
  }
};

TEST_F(LoadedFontTest, BrowserFontShowsTheDriveWhereTheViewerFontShowsBoxDrawing) {
  WriteCells({199, 200});
  LoadUserFont(BrowserFont.data());
  EXPECT_EQ(Shown(2), Picture(BrowserFont, {199, 200}));
  LoadUserFont(ViewerFont.data());
  EXPECT_EQ(Shown(2), Picture(ViewerFont, {199, 200}));
  EXPECT_NE(Picture(ViewerFont, {199, 200}), Picture(BrowserFont, {199, 200}));
}

TEST_F(LoadedFontTest, ModeSetBringsBackTheRomFont) {
  LoadUserFont(BrowserFont.data());
  machine::Regs regs;
  regs.ax = 0x0003;
  pc.Int(0x10, regs);
  WriteCells({192, 193, '\\'});
  Font rom{};
  std::copy_n(machine::kRomFont8x16, rom.size(), rom.begin());
  EXPECT_EQ(Shown(3), Picture(rom, {192, 193, '\\'}));
}

}  // namespace
}  // namespace zentil
