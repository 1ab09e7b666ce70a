/*
 * Issues INT 10h calls on a complete emulated machine and checks what they leave behind in the
 * BIOS data area, in the VGA registers read back through their ports, and in display memory. Every
 * test builds its own machine through the fixture and starts in mode 3, so it has to make the
 * mode, scan-line and font calls it depends on itself. Their order counts: a scan-line selection
 * takes effect at the next mode set, and a font load with recomputation divides the lines then in
 * force by the glyph height to get the rows. Tables hold the expected values per mode and font,
 * and lists of calls are joined into chains to show that the end state does not depend on the
 * start.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/bios/bda.h"
#include "machine/fonts/rom_fonts.h"
#include "machine/machine.h"
#include "machine/vga/vga.h"

namespace zentil::machine {
namespace {

// Records each speaker change with the emulated time at which it happened, so that a test can
// measure how long a tone lasts.
struct SpeakerHost : Host {
  struct Change {
    bool on;
    double hz;
    uint64_t tick;
  };
  // Null while the machine is being constructed, because the host has to exist first. A change
  // reported in that time is stamped with tick 0.
  Machine* pc = nullptr;
  std::vector<Change> changes;
  void Speaker(bool on, double hz) override { changes.push_back({on, hz, pc ? pc->Now() : 0}); }
};

// One INT 10h call by its AX and BX.
struct Call {
  uint16_t ax;
  uint16_t bx = 0;
};

// The members are initialised in the order they are declared, and the machine takes both the
// configuration and the host, so it has to stay after them.
struct VideoBiosTest : ::testing::Test {
  SpeakerHost host;
  MachineConfig config = [] {
    MachineConfig c;
    c.useMountTable = false;
    return c;
  }();
  Machine pc{config, host};

  void SetUp() override { host.pc = &pc; }

  // Returns the register set after the call, which is how the tests see results. Buffers are
  // handed over as host pointers in esPtr, not as guest addresses.
  Regs Int10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0,
             void* esPtr = nullptr) {
    Regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.esPtr = esPtr;
    pc.Int(0x10, r);
    return r;
  }
  void Run(const std::vector<Call>& calls) {
    for (const Call& c : calls)
      Int10(c.ax, c.bx);
  }

  // Reading an indexed register means writing its number first, so each read leaves the
  // controller's index register changed. Port 3D4h is the colour address, which matches the CRTC
  // base kept in the BIOS data.
  uint8_t Crtc(uint8_t index) {
    pc.Out8(0x3D4, index);
    return pc.In8(0x3D5);
  }
  uint8_t Sequencer(uint8_t index) {
    pc.Out8(0x3C4, index);
    return pc.In8(0x3C5);
  }
  uint8_t Graphics(uint8_t index) {
    pc.Out8(0x3CE, index);
    return pc.In8(0x3CF);
  }
  // Port 3C0h takes index and data in turn, and a read of 3DAh sets it back to expecting an index.
  // The first such read makes the write below an index whatever came before, and the last leaves
  // the port in that state for the next user. Bit 5 goes along with the index because with it
  // clear the palette is cut off from the display.
  uint8_t Attribute(uint8_t index) {
    pc.In8(0x3DA);
    pc.Out8(0x3C0, static_cast<uint8_t>(index | 0x20));
    const uint8_t v = pc.In8(0x3C1);
    pc.In8(0x3DA);
    return v;
  }
  uint8_t Misc() { return pc.In8(0x3CC); }
  // After the index is written to 3C7h, three reads of 3C9h give red, green and blue in that
  // order, six bits each, so 3Fh is full intensity.
  std::array<uint8_t, 3> Dac(uint8_t index) {
    pc.Out8(0x3C7, index);
    std::array<uint8_t, 3> c{};
    for (uint8_t& v : c)
      v = pc.In8(0x3C9);
    return c;
  }
  // Scan lines the monitor is told to show, from the sync polarities.
  int MonitorLines() {
    // Bits 7-6 of the miscellaneous output register are the two sync polarities. For example 63h
    // gives 1 and so 400 lines, A3h gives 2 and so 350, and E3h gives 3 and so 480.
    switch (Misc() >> 6) {
      case 1:
        return 400;
      case 2:
        return 350;
      case 3:
        return 480;
      default:
        return 0;
    }
  }
  // The display end is a ten-bit number whose bits 8 and 9 sit in bits 1 and 6 of the overflow
  // register. With 8Fh in register 12h and 1Fh in the overflow register the result is 18Fh, or
  // 399.
  int VerticalDisplayEnd() {
    const uint8_t overflow = Crtc(0x07);
    return Crtc(0x12) | ((overflow >> 1) & 1) << 8 | ((overflow >> 6) & 1) << 9;
  }
  // The low five bits hold the lines of a cell minus one. The bits above them, double scan among
  // them, are left out, so C7h counts as 8 lines although each is shown twice.
  int CellHeight() { return (Crtc(0x09) & 0x1F) + 1; }
  int Rows() { return pc.Read8(bda::kRowsMinusOne) + 1; }
  uint16_t CharHeight() { return pc.Read16(bda::kCharHeight); }
  // There is one word per page, with the row in the high byte and the column in the low byte.
  uint16_t CursorOf(int page) { return pc.Read16(bda::kCursorPositions + page * 2u); }
  // The hardware cursor address counts character cells from the start of display memory, not
  // bytes.
  uint16_t CursorLocation() { return static_cast<uint16_t>(Crtc(0x0E) << 8 | Crtc(0x0F)); }

  // Glyph `code` of font block 0 as plane 2 holds it.
  std::vector<uint8_t> Glyph(int code, int height) {
    // A glyph takes a 32-byte slot in plane 2 whatever its height, so 'A' starts at 65 * 32 =
    // 2080. Only its first `height` bytes are compared.
    const uint8_t* plane = pc.vga().Plane(2);
    return {plane + code * 32, plane + code * 32 + height};
  }
  static std::vector<uint8_t> RomGlyph(int code, int height) {
    // The ROM fonts are packed, with glyphs `height` bytes apart and no 32-byte slots. A height
    // other than 8 or 14 selects the 8 x 16 font.
    const uint8_t* font = height == 8 ? kRomFont8x8 : height == 14 ? kRomFont8x14 : kRomFont8x16;
    return {font + code * height, font + (code + 1) * height};
  }

  // Cells are counted from B8000h, so in 80 columns cell row * 80 + column is on page 0, and
  // higher numbers reach the later pages.
  void PutText(uint32_t cell, uint8_t character, uint8_t attribute) {
    pc.Write8(0xB8000 + cell * 2, character);
    pc.Write8(0xB8000 + cell * 2 + 1, attribute);
  }
  uint8_t TextChar(uint32_t cell) { return pc.Read8(0xB8000 + cell * 2); }
  uint8_t TextAttr(uint32_t cell) { return pc.Read8(0xB8000 + cell * 2 + 1); }
};

// --- Power-on state and mode sets ---------------------------------------------------------------

TEST_F(VideoBiosTest, PowerOnIsMode3With400LinesClearedAndCursorHome) {
  EXPECT_EQ(pc.Read8(bda::kVideoMode), 3);
  EXPECT_EQ(pc.Read16(bda::kColumns), 80);
  EXPECT_EQ(Rows(), 25);
  EXPECT_EQ(CharHeight(), 16);
  EXPECT_EQ(pc.Read16(bda::kPageSize), 0x1000);
  EXPECT_EQ(pc.Read16(bda::kCrtcBase), 0x3D4);
  EXPECT_EQ(pc.Read8(bda::kActivePage), 0);
  EXPECT_EQ(pc.Read8(bda::kVgaFlags) & 0x90, 0x10);  // 400 lines selected
  for (int page = 0; page < 8; ++page)
    EXPECT_EQ(CursorOf(page), 0) << page;
  EXPECT_EQ(MonitorLines(), 400);
  EXPECT_EQ(VerticalDisplayEnd(), 399);
  EXPECT_EQ(CursorLocation(), 0);
  // 4000h cells of two bytes are the whole 32 KB text window, which covers all eight pages of
  // 1000h bytes and not just the one on show.
  for (uint32_t cell = 0; cell < 0x4000; ++cell) {
    ASSERT_EQ(TextChar(cell), 0x20) << cell;
    ASSERT_EQ(TextAttr(cell), 0x07) << cell;
  }
  EXPECT_EQ(Glyph('A', 16), RomGlyph('A', 16));
}

// What one mode set is expected to leave in the registers and in the BIOS data. The cursor lines
// are compared for the text modes only.
struct ModeCase {
  const char* name;
  uint8_t selection;  // AL of AH=12h BL=30h before the mode set
  uint8_t mode;
  uint8_t misc;
  uint8_t clocking;    // sequencer 01h
  uint8_t memoryMode;  // sequencer 04h
  uint8_t maxScanLine;
  uint8_t cursorStart, cursorEnd;
  int displayEnd;
  uint8_t offset;
  uint8_t attrMode;
  uint8_t gcMisc;
  uint16_t columns;
  int rows;
  uint16_t charHeight;
  uint16_t pageSize;
  uint8_t cgaModeControl;
};

// The values of a row hang together. In mode3_350 the low bits of 4Dh make 14-line cells, and 25 *
// 14 = 350 gives a display end of 349. In the 200-line rows C7h makes 8-line cells with double
// scan, so 25 * 8 * 2 = 400 gives 399.
const ModeCase kModeCases[] = {
    {"mode0_200", 0, 0x00, 0x63, 0x09, 0x02, 0xC7, 6, 7, 399, 0x14, 0x08, 0x0E, 40, 25, 8, 0x800,
     0x2C},
    {"mode1_350", 1, 0x01, 0xA3, 0x09, 0x02, 0x4D, 11, 12, 349, 0x14, 0x08, 0x0E, 40, 25, 14, 0x800,
     0x28},
    {"mode1_400", 2, 0x01, 0x63, 0x09, 0x02, 0x4F, 13, 14, 399, 0x14, 0x0C, 0x0E, 40, 25, 16, 0x800,
     0x28},
    {"mode2_200", 0, 0x02, 0x63, 0x01, 0x02, 0xC7, 6, 7, 399, 0x28, 0x08, 0x0E, 80, 25, 8, 0x1000,
     0x2D},
    {"mode3_200", 0, 0x03, 0x63, 0x01, 0x02, 0xC7, 6, 7, 399, 0x28, 0x08, 0x0E, 80, 25, 8, 0x1000,
     0x29},
    {"mode3_350", 1, 0x03, 0xA3, 0x01, 0x02, 0x4D, 11, 12, 349, 0x28, 0x08, 0x0E, 80, 25, 14,
     0x1000, 0x29},
    {"mode3_400", 2, 0x03, 0x63, 0x01, 0x02, 0x4F, 13, 14, 399, 0x28, 0x0C, 0x0E, 80, 25, 16,
     0x1000, 0x29},
    // The graphics modes ignore the text scan-line selection.
    {"mode12h", 1, 0x12, 0xE3, 0x01, 0x06, 0x40, 0, 0, 479, 0x28, 0x01, 0x05, 80, 30, 16, 0xA000,
     0x09},
    {"mode13h", 0, 0x13, 0x63, 0x01, 0x0E, 0x41, 0, 0, 399, 0x28, 0x41, 0x05, 40, 25, 8, 0xFA00,
     0x09},
};

TEST_F(VideoBiosTest, ModeSetsReachTheirRegistersAndBiosData) {
  for (const ModeCase& c : kModeCases) {
    SCOPED_TRACE(c.name);
    // The selection has to come before the mode set, because it is the mode set that applies it.
    // AL = 12h on return says that the function is supported.
    Regs r = Int10(static_cast<uint16_t>(0x1200 | c.selection), 0x0030);
    EXPECT_EQ(r.al(), 0x12);
    Int10(c.mode);
    EXPECT_EQ(Misc(), c.misc);
    EXPECT_EQ(Sequencer(0x01), c.clocking);
    // Bit 0 of the memory mode has no function on the VGA.
    EXPECT_EQ(Sequencer(0x04) & 0x0E, c.memoryMode);
    EXPECT_EQ(Crtc(0x09), c.maxScanLine);
    if (c.mode <= 3) {
      EXPECT_EQ(Crtc(0x0A), c.cursorStart);
      EXPECT_EQ(Crtc(0x0B), c.cursorEnd);
      // The BIOS data word has the start line in its high byte and the end line in its low byte,
      // the same layout as CX in the cursor shape call.
      EXPECT_EQ(pc.Read16(bda::kCursorShape), Word(c.cursorStart, c.cursorEnd));
      // These three settings make up text addressing: planes 0 and 1 are writable, plane 0 is the
      // one read, and odd and even addresses go to different planes. Font loading changes such
      // settings, so they must be back once the mode set has loaded its font.
      EXPECT_EQ(Sequencer(0x02), 0x03);
      EXPECT_EQ(Graphics(0x04), 0x00);
      EXPECT_EQ(Graphics(0x05), 0x10);
    }
    EXPECT_EQ(VerticalDisplayEnd(), c.displayEnd);
    EXPECT_EQ(Crtc(0x13), c.offset);
    // Bit 7 of register 11h write-protects CRTC registers 0 to 7, so a mode set has to clear it to
    // program them and set it again afterwards.
    EXPECT_EQ(Crtc(0x11) & 0x80, 0x80) << "registers 0-7 protected again";
    EXPECT_EQ(Attribute(0x10), c.attrMode);
    EXPECT_EQ(Graphics(0x06), c.gcMisc);
    EXPECT_EQ(pc.In8(0x3C0) & 0x20, 0x20) << "palette drives the display";
    EXPECT_EQ(pc.Read8(bda::kVideoMode), c.mode);
    EXPECT_EQ(pc.Read16(bda::kColumns), c.columns);
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(CharHeight(), c.charHeight);
    EXPECT_EQ(pc.Read16(bda::kPageSize), c.pageSize);
    EXPECT_EQ(pc.Read8(bda::kModeControl), c.cgaModeControl);
    EXPECT_EQ(pc.Read8(bda::kEgaMisc) & 0x80, 0);
    if (c.mode <= 3) {
      EXPECT_EQ(Glyph('g', c.charHeight), RomGlyph('g', c.charHeight));
    }
  }
}

TEST_F(VideoBiosTest, ScanLineSelectionIsKeptInBiosDataBits7And4) {
  // Indexed by AL: 0 is 200 lines, 1 is 350 and 2 is 400.
  const uint8_t expected[3] = {0x80, 0x00, 0x10};
  for (uint8_t al = 0; al < 3; ++al) {
    Int10(static_cast<uint16_t>(0x1200 | al), 0x30);
    EXPECT_EQ(pc.Read8(bda::kVgaFlags) & 0x90, expected[al]) << int{al};
    EXPECT_EQ(pc.Read8(bda::kVgaFlags) & 0x01, 0x01) << "VGA active bit kept";
  }
  // An unknown selection changes nothing and reports the function unsupported.
  EXPECT_NE(Int10(0x1203, 0x30).al(), 0x12);
  // The last accepted selection, 400 lines, is still there after the rejected one.
  EXPECT_EQ(pc.Read8(bda::kVgaFlags) & 0x90, 0x10);
}

TEST_F(VideoBiosTest, DefaultColours) {
  // The 16-colour modes: the EGA's 64 colours, the attribute palette choosing the 16.
  Int10(0x0003);
  EXPECT_EQ(Dac(0x00), (std::array<uint8_t, 3>{0x00, 0x00, 0x00}));
  EXPECT_EQ(Dac(0x01), (std::array<uint8_t, 3>{0x00, 0x00, 0x2A}));
  EXPECT_EQ(Dac(0x07), (std::array<uint8_t, 3>{0x2A, 0x2A, 0x2A}));
  // In these colour numbers bits 2-0 are red, green and blue at 2Ah, and bits 5-3 are the same
  // three at 15h. 14h sets bit 2 and bit 4, so red is 2Ah and green 15h, which is brown; 3Ch has
  // both reds and reaches 3Fh.
  EXPECT_EQ(Dac(0x14), (std::array<uint8_t, 3>{0x2A, 0x15, 0x00}));
  EXPECT_EQ(Dac(0x38), (std::array<uint8_t, 3>{0x15, 0x15, 0x15}));
  EXPECT_EQ(Dac(0x3C), (std::array<uint8_t, 3>{0x3F, 0x15, 0x15}));
  EXPECT_EQ(Dac(0x3F), (std::array<uint8_t, 3>{0x3F, 0x3F, 0x3F}));
  // In text modes the attribute palette supplies the link between colour 6 and DAC entry 14h.
  EXPECT_EQ(Attribute(0x06), 0x14);
  EXPECT_EQ(Attribute(0x0F), 0x3F);
  EXPECT_EQ(pc.In8(0x3C6), 0xFF);

  // Mode 13h: the 16 colours, a grey ramp, the rings of hues.
  Int10(0x0013);
  EXPECT_EQ(Dac(0x06), (std::array<uint8_t, 3>{0x2A, 0x15, 0x00}));
  EXPECT_EQ(Dac(0x0F), (std::array<uint8_t, 3>{0x3F, 0x3F, 0x3F}));
  EXPECT_EQ(Dac(0x10), (std::array<uint8_t, 3>{0x00, 0x00, 0x00}));
  EXPECT_EQ(Dac(0x18), (std::array<uint8_t, 3>{0x1C, 0x1C, 0x1C}));
  EXPECT_EQ(Dac(0x1F), (std::array<uint8_t, 3>{0x3F, 0x3F, 0x3F}));
  // The hues lie in rings of 24 entries. Three rings of falling saturation start at 20h, 38h and
  // 50h, and such groups of 72 follow at 68h and B0h with lower brightness. They end at F7h, which
  // leaves F8h on black.
  EXPECT_EQ(Dac(0x20), (std::array<uint8_t, 3>{0x00, 0x00, 0x3F}));  // blue
  EXPECT_EQ(Dac(0x28), (std::array<uint8_t, 3>{0x3F, 0x00, 0x00}));  // red
  EXPECT_EQ(Dac(0x2C), (std::array<uint8_t, 3>{0x3F, 0x3F, 0x00}));  // yellow
  EXPECT_EQ(Dac(0x30), (std::array<uint8_t, 3>{0x00, 0x3F, 0x00}));  // green
  EXPECT_EQ(Dac(0x37), (std::array<uint8_t, 3>{0x00, 0x10, 0x3F}));
  EXPECT_EQ(Dac(0x38), (std::array<uint8_t, 3>{0x1F, 0x1F, 0x3F}));
  EXPECT_EQ(Dac(0x68), (std::array<uint8_t, 3>{0x00, 0x00, 0x1C}));
  EXPECT_EQ(Dac(0xB0), (std::array<uint8_t, 3>{0x00, 0x00, 0x10}));
  EXPECT_EQ(Dac(0xF7), (std::array<uint8_t, 3>{0x0B, 0x0C, 0x10}));
  EXPECT_EQ(Dac(0xF8), (std::array<uint8_t, 3>{0x00, 0x00, 0x00}));
  // Here the palette maps a colour to the DAC entry of the same number, unlike the text modes
  // above.
  EXPECT_EQ(Attribute(0x0A), 0x0A);

  // With default palette loading off, a mode set leaves the colours alone.
  Int10(0x1010, 0x0005, 0x0102, 0x0300);
  // Entry 5 was just given red 3, green 1 and blue 2, a colour the defaults do not have there, so
  // a reload would be noticed.
  EXPECT_EQ(Int10(0x1201, 0x31).al(), 0x12);
  Int10(0x0003);
  EXPECT_EQ(Dac(0x05), (std::array<uint8_t, 3>{0x03, 0x01, 0x02}));
  // Turning the loading back on does not bring the colours back by itself; the mode set that
  // follows does.
  Int10(0x1200, 0x31);
  Int10(0x0003);
  EXPECT_EQ(Dac(0x05), (std::array<uint8_t, 3>{0x2A, 0x00, 0x2A}));
}

TEST_F(VideoBiosTest, ModeSetClearsMemoryUnlessBit7) {
  PutText(100, 'Q', 0x1E);
  // Adding 80h to the mode number asks for display memory to be kept.
  Int10(0x0083);
  EXPECT_EQ(TextChar(100), 'Q');
  EXPECT_EQ(TextAttr(100), 0x1E);
  EXPECT_EQ(pc.Read8(bda::kVideoMode), 3) << "bit 7 is not part of the mode";
  EXPECT_EQ(pc.Read8(bda::kEgaMisc) & 0x80, 0x80);
  EXPECT_EQ(Int10(0x0F00).al(), 0x83);
  Int10(0x0003);
  EXPECT_EQ(TextChar(100), 0x20);
  EXPECT_EQ(TextAttr(100), 0x07);
  EXPECT_EQ(Int10(0x0F00).al(), 0x03);

  // The graphics modes clear what their window shows: in mode 12h all four planes, in mode 13h
  // every pixel (chain 4 reaches a quarter of each plane).
  const std::vector<uint8_t> ones(0x10000, 0xFF);
  Int10(0x0012);
  pc.WriteBlock(0xA0000, ones.data(), ones.size());
  // Makes sure the fill reached the planes. Without this the check for zeros below could pass on
  // memory that was never written.
  ASSERT_EQ(pc.vga().Plane(3)[0x9000], 0xFF);
  Int10(0x0012);
  // The planes are read directly because the window at A0000h shows one plane at a time in the
  // read mode this mode uses.
  for (int p = 0; p < 4; ++p) {
    const uint8_t* plane = pc.vga().Plane(p);
    for (uint32_t i = 0; i < 0x10000; ++i)
      ASSERT_EQ(plane[i], 0) << "plane " << p << " at " << i;
  }
  Int10(0x0013);
  pc.WriteBlock(0xA0000, ones.data(), ones.size());
  // Byte 63999 is the last of the 320 * 200 visible pixels. The loop below goes on to the end of
  // the 64 KB window.
  ASSERT_EQ(pc.Read8(0xA0000 + 63999), 0xFF);
  Int10(0x0013);
  for (uint32_t i = 0; i < 0x10000; ++i)
    ASSERT_EQ(pc.Read8(0xA0000 + i), 0) << i;
}

TEST_F(VideoBiosTest, UnknownModeChangesNothing) {
  PutText(0, 'Z', 0x4F);
  // Mode 7 is the monochrome text mode, which is refused on this colour set-up just as the
  // undefined 55h is.
  Int10(0x0007);
  Int10(0x0055);
  EXPECT_EQ(pc.Read8(bda::kVideoMode), 3);
  EXPECT_EQ(TextChar(0), 'Z');
  EXPECT_EQ(Misc(), 0x63);
}

// --- Fonts and rows -----------------------------------------------------------------------------

TEST_F(VideoBiosTest, UserFontLoadKeepsScreenAndGeometry) {
  // Cells 0 and 1999 are the first and last of the 80 x 25 screen. Their text is in planes 0 and
  // 1, so it would suffer if the font load wrote outside plane 2.
  PutText(0, 'H', 0x1F);
  PutText(1999, 'i', 0x70);
  std::vector<uint8_t> font(256 * 16);
  // The pattern repeats every 256 bytes, or 16 glyphs. The codes compared below lie at different
  // places in it, with first bytes 1, 113, 129 and 145, so a glyph put in the wrong one of these
  // slots would show.
  for (size_t i = 0; i < font.size(); ++i)
    font[i] = static_cast<uint8_t>(i * 7 + 1);
  const uint8_t maxScan = Crtc(0x09);

  Int10(0x1100, 0x1000, 256, 0, font.data());  // BH 16 bytes a glyph, block 0, 256 from code 0

  EXPECT_EQ(TextChar(0), 'H');
  EXPECT_EQ(TextAttr(0), 0x1F);
  EXPECT_EQ(TextChar(1999), 'i');
  EXPECT_EQ(TextAttr(1999), 0x70);
  for (int code : {0, 65, 200, 255}) {
    EXPECT_EQ(Glyph(code, 16),
              std::vector<uint8_t>(font.begin() + code * 16, font.begin() + code * 16 + 16));
  }
  EXPECT_EQ(Crtc(0x09), maxScan);
  EXPECT_EQ(Rows(), 25);
  EXPECT_EQ(CharHeight(), 16);
  // Text addressing is back: odd/even, planes 0 and 1, the B8000h window.
  EXPECT_EQ(Sequencer(0x02), 0x03);
  EXPECT_EQ(Sequencer(0x04) & 0x04, 0);
  EXPECT_EQ(Graphics(0x04), 0x00);
  EXPECT_EQ(Graphics(0x05), 0x10);
  EXPECT_EQ(Graphics(0x06), 0x0E);
}

TEST_F(VideoBiosTest, PartialUserFontGoesToItsCodesAndBlock) {
  // Two glyphs of 8 bytes. The first call stores both in block 1 from code 41h on, and the second
  // stores just the first one in block 4 at code 0.
  const std::array<uint8_t, 2 * 8> glyphs = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // Block 1 starts at 16 KB, block 4 at 8 KB of plane 2.
  Int10(0x1100, 0x0801, 2, 0x41, const_cast<uint8_t*>(glyphs.data()));
  Int10(0x1100, 0x0804, 1, 0x00, const_cast<uint8_t*>(glyphs.data()));
  const uint8_t* plane = pc.vga().Plane(2);
  for (int i = 0; i < 8; ++i) {
    // Glyphs are packed in the source but 32 bytes apart in the plane, so code 41h of block 1 is
    // at 4000h + 820h.
    EXPECT_EQ(plane[0x4000 + 0x41 * 32 + i], glyphs[i]);
    EXPECT_EQ(plane[0x4000 + 0x42 * 32 + i], glyphs[8 + i]);
    EXPECT_EQ(plane[0x2000 + i], glyphs[i]);
  }
  EXPECT_EQ(Glyph(0x41, 16), RomGlyph(0x41, 16)) << "block 0 untouched";
}

TEST_F(VideoBiosTest, ModeSetRestoresTheRomFont) {
  std::vector<uint8_t> font(256 * 16, 0x5A);
  Int10(0x1100, 0x1000, 256, 0, font.data());
  // Confirms that the ROM font is really gone before the mode set is asked to bring it back.
  ASSERT_EQ(Glyph('B', 16), std::vector<uint8_t>(16, 0x5A));
  PutText(5, 'k', 0x2E);
  Int10(0x0083);  // even when display memory is kept
  EXPECT_EQ(TextChar(5), 'k');
  for (int code = 0; code < 256; ++code)
    ASSERT_EQ(Glyph(code, 16), RomGlyph(code, 16)) << code;
}

TEST_F(VideoBiosTest, RomFontLoadWithoutRecomputeKeepsGeometry) {
  Int10(0x1102);  // 8 x 8 into block 0, no recomputation
  EXPECT_EQ(Glyph('x', 8), RomGlyph('x', 8));
  // Loads with AL below 10h replace glyph bytes and nothing else. The cell stays 16 lines high
  // although the new glyphs have 8, which is why only 8 lines were compared.
  EXPECT_EQ(Rows(), 25);
  EXPECT_EQ(CharHeight(), 16);
  EXPECT_EQ(CellHeight(), 16);
  EXPECT_EQ(VerticalDisplayEnd(), 399);
}

// A ROM font load after a mode set with known scan lines, with the rows and cursor lines it should
// produce.
struct RecomputeCase {
  const char* name;
  uint8_t selection;  // scan lines of the mode set before the load
  uint16_t load;      // AX of the font load
  int height;
  int rows;
  uint8_t cursorStart, cursorEnd;
};

// Rows are the selected lines divided by the glyph height, rounded down: 350 / 8 = 43, 350 / 16 =
// 21 and 200 / 14 = 14. The cursor lines follow the new height, so that the cursor stays inside a
// cell that has become shorter.
const RecomputeCase kRecomputeCases[] = {
    {"400_8x8", 2, 0x1112, 8, 50, 6, 7},     {"400_8x14", 2, 0x1111, 14, 28, 11, 12},
    {"400_8x16", 2, 0x1114, 16, 25, 13, 14}, {"350_8x8", 1, 0x1112, 8, 43, 6, 7},
    {"350_8x14", 1, 0x1111, 14, 25, 11, 12}, {"350_8x16", 1, 0x1114, 16, 21, 13, 14},
    {"200_8x8", 0, 0x1112, 8, 25, 6, 7},     {"200_8x14", 0, 0x1111, 14, 14, 11, 12},
    {"200_8x16", 0, 0x1114, 16, 12, 13, 14},
};

TEST_F(VideoBiosTest, RomFontLoadRecomputesRows) {
  for (const RecomputeCase& c : kRecomputeCases) {
    SCOPED_TRACE(c.name);
    Int10(static_cast<uint16_t>(0x1200 | c.selection), 0x30);
    Int10(0x0003);
    // The 200-line modes show each line twice on a 400-line picture, so the display end counts
    // twice the lines of the cells.
    const int doubled = c.selection == 0 ? 2 : 1;
    Int10(c.load);
    EXPECT_EQ(Glyph('R', c.height), RomGlyph('R', c.height));
    EXPECT_EQ(CellHeight(), c.height);
    EXPECT_EQ(Crtc(0x09) & 0xE0, doubled == 2 ? 0xC0 : 0x40) << "double scan, line compare kept";
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(CharHeight(), c.height);
    // The display ends after the last whole row. For 350 lines and 8-line cells that is 43 * 8 - 1
    // = 343, and the 6 lines left over are not shown.
    EXPECT_EQ(VerticalDisplayEnd(), c.rows * c.height * doubled - 1);
    EXPECT_EQ(Crtc(0x0A), c.cursorStart);
    EXPECT_EQ(Crtc(0x0B), c.cursorEnd);
    EXPECT_EQ(pc.Read16(bda::kCursorShape), Word(c.cursorStart, c.cursorEnd));
    // After a recomputation the page size is two bytes for each of the 80 columns in every row,
    // plus 256. For 50 rows this gives 8256, no longer the fixed 1000h of the mode set.
    EXPECT_EQ(pc.Read16(bda::kPageSize), c.rows * 160 + 256);
    EXPECT_EQ(Crtc(0x11) & 0x80, 0x80);
    // The mask BDh leaves out bits 1 and 6, the two that belong to the display end and may change.
    // The rest must still be what the mode set wrote.
    EXPECT_EQ(Crtc(0x07) & 0xBD, 0x1F & 0xBD) << "other overflow bits kept";
  }
}

TEST_F(VideoBiosTest, SuccessiveFontLoadsDoNotDrift) {
  // Each load works from the lines the mode shows, not from the display end the last load left.
  Int10(0x1201, 0x30);
  Int10(0x0003);
  Int10(0x1114);
  // 21 rows of 16 lines end the display at 335. Taking those 336 lines as the base for the 14-line
  // font would give 24 rows instead of 25.
  EXPECT_EQ(Rows(), 21);
  Int10(0x1111);
  EXPECT_EQ(Rows(), 25);
  EXPECT_EQ(VerticalDisplayEnd(), 349);
}

TEST_F(VideoBiosTest, UserFontLoadWithRecompute) {
  std::vector<uint8_t> font(256 * 10, 0x81);
  // BH = 10 is the glyph height, and 400 / 10 gives the 40 rows.
  Int10(0x1110, 0x0A00, 256, 0, font.data());
  EXPECT_EQ(Rows(), 40);
  EXPECT_EQ(CharHeight(), 10);
  EXPECT_EQ(CellHeight(), 10);
}

TEST_F(VideoBiosTest, UserFontsOfEveryHeightGiveTheRowsThe400LinesHold) {
  for (int height = 1; height <= 32; ++height) {
    // Puts the ROM font and its 25 rows back, so that each height is tested from the same state.
    Int10(0x0003);
    std::vector<uint8_t> font(256 * static_cast<size_t>(height));
    for (size_t i = 0; i < font.size(); ++i)
      font[i] = static_cast<uint8_t>(i * 3 + 1);
    Int10(0x1110, static_cast<uint16_t>(height << 8), 256, 0, font.data());
    EXPECT_EQ(CellHeight(), height);
    EXPECT_EQ(CharHeight(), height);
    // The BIOS data keeps rows minus one in a single byte, so the expected value is cut in the
    // same way. A height of 1 gives 399, stored as 143; from height 2 on the number fits.
    EXPECT_EQ(Rows() - 1, (400 / height - 1) & 0xFF) << height << " lines";
    // Whole rows only: with 3-line glyphs 133 rows use 399 lines, and the display ends at 398.
    EXPECT_EQ(VerticalDisplayEnd(), 400 / height * height - 1) << height << " lines";
    // Each glyph at its 32-byte slot of plane 2, its lines in order.
    const uint8_t* plane = pc.vga().Plane(2);
    for (int code : {0, 1, 0x41, 0xFF}) {
      const std::vector<uint8_t> glyph(plane + code * 32, plane + code * 32 + height);
      const std::vector<uint8_t> given(font.begin() + code * height,
                                       font.begin() + (code + 1) * height);
      EXPECT_EQ(glyph, given) << height << " lines, code " << code;
    }
  }
}

TEST_F(VideoBiosTest, ASecondCharacterSetGoesToItsBlockAndTheMapSelectChoosesIt) {
  std::vector<uint8_t> first(256 * 12, 0x11), second(256 * 12, 0x22);
  // Both loads recompute the rows, and since both fonts are 12 lines high they agree on 400 / 12 =
  // 33.
  Int10(0x1110, 0x0C00, 256, 0, first.data());
  Int10(0x1110, 0x0C01, 256, 0, second.data());
  Int10(0x1103, 0x0004);  // attribute bit 3 clear: block 0; set: block 1
  const uint8_t* plane = pc.vga().Plane(2);
  EXPECT_EQ(plane['A' * 32], 0x11);
  EXPECT_EQ(plane[0x4000 + 'A' * 32], 0x22) << "block 1 starts 16 KB on";
  EXPECT_EQ(plane[0x4000 + 'A' * 32 + 11], 0x22);
  EXPECT_EQ(plane[0x4000 + 'A' * 32 + 12], 0x00) << "the lines below the glyph stay";
  EXPECT_EQ(Sequencer(0x03), 0x04);
  // Bits 3-2 of the map select, with bit 5 above them, choose the block for characters whose
  // attribute bit 3 is set. The value 04h therefore gives 1 there and 0 for the others.
  EXPECT_EQ(pc.vga().sequencer().characterMapSelect.mapA(), 1);
  EXPECT_EQ(pc.vga().sequencer().characterMapSelect.mapB(), 0);
  EXPECT_EQ(Rows(), 33);
  Int10(0x0003);
  EXPECT_EQ(Sequencer(0x03), 0x00) << "a mode set brings back one character set";
}

TEST_F(VideoBiosTest, RecomputeOnlyInTextModes) {
  Int10(0x0012);
  // This load would give 60 rows on 480 lines if it recomputed. In a graphics mode the rows, the
  // character height and the cell height have to stay.
  Int10(0x1112);
  EXPECT_EQ(Rows(), 30);
  EXPECT_EQ(CharHeight(), 16);
  EXPECT_EQ(Crtc(0x09), 0x40);
}

// The row settings the viewer uses: mode 3 with memory kept, the scan lines for the next mode
// set, and a ROM font with the rows recomputed.
std::vector<Call> SetRows(int rows) {
  // Picks the scan lines and font whose quotient is the wanted number of rows, for example 350 / 8
  // for 43 and 200 / 16 for 12. A number not named here ends up as 400 lines with the 8 x 16 font,
  // which is 25 rows.
  const uint16_t lines = rows == 12 || rows == 14 ? 0 : rows == 21 || rows == 43 ? 1 : 2;
  const uint16_t font = rows == 43 || rows == 50   ? 0x1112
                        : rows == 14 || rows == 28 ? 0x1111
                                                   : 0x1114;
  // The mode set comes first and so uses the selection made before this list. The new selection
  // waits for the next mode set, while the font load works with the lines shown now.
  return {{0x0083}, {static_cast<uint16_t>(0x1200 | lines), 0x30}, {font}};
}

// Takes the first list by value, so joining leaves the caller's list as it was and the calls can
// be nested.
std::vector<Call> Then(std::vector<Call> a, const std::vector<Call>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(VideoBiosTest, RowSettingTakesScanLinesFromTheCallBefore) {
  // After a 400-line mode: once gives 50 rows (the 350 lines it selects are not yet in force),
  // twice gives 43 rows of 8 x 8.
  Run(SetRows(43));
  EXPECT_EQ(MonitorLines(), 400);
  EXPECT_EQ(Rows(), 50);
  Run(SetRows(43));
  EXPECT_EQ(MonitorLines(), 350);
  EXPECT_EQ(Rows(), 43);
  EXPECT_EQ(CellHeight(), 8);
  EXPECT_EQ(CharHeight(), 8);
  EXPECT_EQ(VerticalDisplayEnd(), 343);
}

// A list of calls and the text set-up it must end in, with the monitor's scan lines, the cell
// height and the rows.
struct ChainCase {
  const char* name;
  std::vector<Call> chain;
  bool userFont;  // VGA25 loads the viewer's own font afterwards
  int lines;
  int height;
  int rows;
};

TEST_F(VideoBiosTest, TheViewerChainsReachTheirTextSetUps) {
  // The first list of a chain serves to leave a known scan-line selection for the mode set that
  // follows. In EGA25, SetRows(43) selects 350 lines and mode 3 then applies them with its own
  // 14-line font. In EGA43 the first SetRows(43) still runs on 400 lines, and the second gets the
  // 350 it selected.
  const std::vector<ChainCase> chains = {
      {"EGA25", Then(SetRows(43), {{0x0003}}), false, 350, 14, 25},
      {"VGA25", Then(SetRows(50), SetRows(25)), true, 400, 16, 25},
      {"EGA43", Then(Then(SetRows(50), SetRows(25)), Then(SetRows(43), SetRows(43))), false, 350, 8,
       43},
      {"VGA50", Then(Then(SetRows(50), SetRows(25)), SetRows(50)), false, 400, 8, 50},
  };
  std::vector<uint8_t> viewerFont(256 * 16);
  for (size_t i = 0; i < viewerFont.size(); ++i)
    viewerFont[i] = static_cast<uint8_t>(i ^ 0xA5);
  // From the power-on state, from the graphics modes and from each other set-up: the result may
  // depend only on the chain.
  std::vector<std::vector<Call>> starts = {{}, {{0x0013}}, {{0x0012}}, {{0x1200, 0x30}, {0x0001}}};
  // Each chain also serves as a start, so every chain is run after every other one and after
  // itself.
  for (const ChainCase& c : chains)
    starts.push_back(c.chain);
  // One machine serves all the passes. An empty start is therefore the power-on state for the
  // first chain only, and the later chains follow on from the one before.
  for (size_t s = 0; s < starts.size(); ++s) {
    for (const ChainCase& c : chains) {
      SCOPED_TRACE(std::string(c.name) + " after start " + std::to_string(s));
      Run(starts[s]);
      // In a graphics mode memory at B8000h does not hold text cells, so there is no text to
      // preserve. Cell 3 is in the top row, which puts it at the same address in 40 and in 80
      // columns.
      const bool fromText = pc.Read8(bda::kVideoMode) <= 3;
      if (fromText)
        PutText(3, 'A', 0x4E);
      Run(c.chain);
      // Loaded without recomputation, since the chain has already set the geometry for 16-line
      // glyphs.
      if (c.userFont)
        Int10(0x1100, 0x1000, 256, 0, viewerFont.data());
      EXPECT_EQ(pc.Read8(bda::kVideoMode), 3);
      EXPECT_EQ(pc.Read16(bda::kColumns), 80);
      EXPECT_EQ(MonitorLines(), c.lines);
      EXPECT_EQ(CellHeight(), c.height);
      EXPECT_EQ(CharHeight(), c.height);
      EXPECT_EQ(Rows(), c.rows);
      EXPECT_EQ(VerticalDisplayEnd(), c.rows * c.height - 1);
      EXPECT_EQ(Crtc(0x13), 0x28);
      const std::vector<uint8_t> glyph =
          c.userFont ? std::vector<uint8_t>(viewerFont.begin() + 'M' * 16,
                                            viewerFont.begin() + 'M' * 16 + 16)
                     : RomGlyph('M', c.height);
      EXPECT_EQ(Glyph('M', c.height), glyph);
      // EGA25 ends with a clearing mode set; the others keep what was on the screen.
      if (fromText && std::string(c.name) != "EGA25") {
        EXPECT_EQ(TextChar(3), 'A');
        EXPECT_EQ(TextAttr(3), 0x4E);
      }
    }
  }
}

TEST_F(VideoBiosTest, FontInformation) {
  Run(SetRows(50));
  // BH chooses the font whose address is returned, while CX and DL describe the screen. In 50 rows
  // CX is therefore 8 and DL 49, even though the address is that of the 8 x 16 font.
  Regs r = Int10(0x1130, 0x0600);
  EXPECT_EQ(r.cx, 8);
  EXPECT_EQ(r.dl(), 49);
  EXPECT_EQ(r.esPtr, kRomFont8x16);
  EXPECT_EQ(r.es, 0xC000);
  EXPECT_EQ(Int10(0x1130, 0x0200).esPtr, kRomFont8x14);
  EXPECT_EQ(Int10(0x1130, 0x0300).esPtr, kRomFont8x8);
  // BH = 4 asks for the upper half of the 8 x 8 font, which starts at code 128, 1024 bytes in.
  EXPECT_EQ(Int10(0x1130, 0x0400).esPtr, kRomFont8x8 + 128 * 8);
}

TEST_F(VideoBiosTest, BlockSpecifier) {
  // 12h sets bits from both parts of the field, the low pair and the separate high bit of one
  // selection, so a block above 3 must get through whole.
  Int10(0x1103, 0x0012);
  EXPECT_EQ(Sequencer(0x03), 0x12);
}

// --- Cursor and pages ---------------------------------------------------------------------------

TEST_F(VideoBiosTest, CursorShapeAndPosition) {
  // Bit 5 of the start line hides the cursor. The line numbers are still in the low bits, 13 and
  // 14, and must be read back unchanged.
  Int10(0x0100, 0, 0x2D0E);  // hidden, lines kept
  EXPECT_EQ(Crtc(0x0A), 0x2D);
  EXPECT_EQ(Crtc(0x0B), 0x0E);
  EXPECT_EQ(Int10(0x0300).cx, 0x2D0E);

  Int10(0x0200, 0x0000, 0, Word(12, 34));
  EXPECT_EQ(CursorOf(0), Word(12, 34));
  EXPECT_EQ(CursorLocation(), 12 * 80 + 34);
  Regs r = Int10(0x0300, 0x0000);
  EXPECT_EQ(r.dx, Word(12, 34));

  // A page that is not shown keeps its position in the BIOS data only.
  Int10(0x0200, 0x0300, 0, Word(2, 5));
  EXPECT_EQ(CursorOf(3), Word(2, 5));
  EXPECT_EQ(CursorLocation(), 12 * 80 + 34);
  EXPECT_EQ(Int10(0x0300, 0x0300).dx, Word(2, 5));
}

TEST_F(VideoBiosTest, DisplayPageMovesStartAddressAndCursor) {
  // The position is set while page 3 is hidden. Showing the page must then pick it up from the
  // BIOS data.
  Int10(0x0200, 0x0300, 0, Word(2, 5));
  Int10(0x0503);
  EXPECT_EQ(pc.Read8(bda::kActivePage), 3);
  EXPECT_EQ(pc.Read16(bda::kPageStart), 3 * 0x1000);
  // The BIOS data holds the page start in bytes and the CRTC holds it in cells, so 3000h there is
  // 1800h here.
  EXPECT_EQ(Crtc(0x0C) << 8 | Crtc(0x0D), 3 * 0x800);
  EXPECT_EQ(CursorLocation(), 3 * 0x800 + 2 * 80 + 5);
  EXPECT_EQ(Int10(0x0F00).bh(), 3);
  // Teletype writes on the shown page.
  Int10(0x0E41);
  EXPECT_EQ(pc.Read8(0xB8000 + 3 * 0x1000 + (2 * 80 + 5) * 2), 'A');
  EXPECT_EQ(CursorOf(3), Word(2, 6));
  Int10(0x0508);  // no page 8
  EXPECT_EQ(pc.Read8(bda::kActivePage), 3);
  Int10(0x0500);
  EXPECT_EQ(Crtc(0x0C) << 8 | Crtc(0x0D), 0);
  // The cursor of page 0 was not touched by the work on page 3 and is still at the top left.
  EXPECT_EQ(CursorLocation(), 0);
}

// --- Characters, scrolling, teletype ------------------------------------------------------------

TEST_F(VideoBiosTest, WriteAndReadCharacters) {
  // Row 1, column 78 is cell 158, so three characters fill the last two cells of the row and the
  // first of the next.
  Int10(0x0200, 0, 0, Word(1, 78));
  Int10(0x0958, 0x001E, 3);  // 'X' three times in yellow on blue, running into the next row
  for (uint32_t cell : {158u, 159u, 160u}) {
    EXPECT_EQ(TextChar(cell), 'X');
    EXPECT_EQ(TextAttr(cell), 0x1E);
  }
  EXPECT_EQ(TextChar(161), 0x20);
  EXPECT_EQ(CursorOf(0), Word(1, 78)) << "the cursor does not move";
  Int10(0x0A59, 0x0070, 1);  // character only
  EXPECT_EQ(TextChar(158), 'Y');
  // BL held 70h, but this call writes the character alone and the old attribute remains.
  EXPECT_EQ(TextAttr(158), 0x1E);
  const Regs r = Int10(0x0800);
  EXPECT_EQ(r.al(), 'Y');
  EXPECT_EQ(r.ah(), 0x1E);
}

TEST_F(VideoBiosTest, ScrollWindow) {
  for (uint32_t row = 0; row < 25; ++row) {
    for (uint32_t col = 0; col < 80; ++col) {
      // Each row is filled with its own letter, so a letter read later tells which row it came
      // from.
      PutText(row * 80 + col, static_cast<uint8_t>('A' + row), 0x07);
    }
  }
  // Up by 2 in rows 5-10, columns 10-19, blanks in white on red.
  Int10(0x0602, 0x4F00, Word(5, 10), Word(10, 19));
  // Row 5 now shows the letter of row 7 and row 8 that of row 10, which leaves rows 9 and 10
  // blank.
  EXPECT_EQ(TextChar(5 * 80 + 10), 'A' + 7);
  EXPECT_EQ(TextChar(8 * 80 + 19), 'A' + 10);
  EXPECT_EQ(TextChar(9 * 80 + 10), 0x20);
  EXPECT_EQ(TextAttr(10 * 80 + 19), 0x4F);
  EXPECT_EQ(TextChar(5 * 80 + 9), 'A' + 5) << "outside the window";
  EXPECT_EQ(TextChar(5 * 80 + 20), 'A' + 5);
  EXPECT_EQ(TextChar(11 * 80 + 10), 'A' + 11);
  // Down by 1 in rows 0-2 of the whole width.
  Int10(0x0701, 0x1700, Word(0, 0), Word(2, 79));
  EXPECT_EQ(TextChar(0), 0x20);
  EXPECT_EQ(TextAttr(0), 0x17);
  EXPECT_EQ(TextChar(80), 'A');
  EXPECT_EQ(TextChar(2 * 80), 'B');
  EXPECT_EQ(TextChar(3 * 80), 'D');
  // AL = 0 blanks the window; a window past the screen is cut at its edge.
  Int10(0x0600, 0x0200, Word(20, 70), Word(200, 200));
  EXPECT_EQ(TextChar(24 * 80 + 79), 0x20);
  EXPECT_EQ(TextAttr(24 * 80 + 79), 0x02);
  EXPECT_EQ(TextAttr(20 * 80 + 69), 0x07);
  // This cell is just past the visible screen in the same page. A window not cut at row 24 would
  // have coloured it.
  EXPECT_EQ(TextAttr(25 * 80), 0x07);
}

TEST_F(VideoBiosTest, TeletypeControlCharacters) {
  Int10(0x0200, 0, 0, Word(3, 0));
  Int10(0x0E08);  // BS at the left edge stays
  EXPECT_EQ(CursorOf(0), Word(3, 0));
  // Gives the cell an attribute of its own, to show that teletype output replaces the character
  // only.
  PutText(3 * 80 + 1, ' ', 0x1C);
  for (uint8_t ch : {'o', 'k'})
    Int10(static_cast<uint16_t>(0x0E00 | ch));
  EXPECT_EQ(TextChar(3 * 80), 'o');
  EXPECT_EQ(TextChar(3 * 80 + 1), 'k');
  EXPECT_EQ(TextAttr(3 * 80 + 1), 0x1C) << "the cell keeps its attribute";
  EXPECT_EQ(CursorOf(0), Word(3, 2));
  Int10(0x0E08);
  EXPECT_EQ(CursorOf(0), Word(3, 1));
  // Line feed moves down in the same column, and carriage return below goes back to column 0 of
  // the same row.
  Int10(0x0E0A);
  EXPECT_EQ(CursorOf(0), Word(4, 1));
  Int10(0x0E0D);
  EXPECT_EQ(CursorOf(0), Word(4, 0));
  EXPECT_EQ(CursorLocation(), 4 * 80);
  // The last column wraps to the next row.
  Int10(0x0200, 0, 0, Word(4, 79));
  Int10(0x0E21);
  EXPECT_EQ(TextChar(4 * 80 + 79), '!');
  EXPECT_EQ(CursorOf(0), Word(5, 0));
}

TEST_F(VideoBiosTest, TeletypeScrollsAtTheLastRow) {
  for (uint32_t row = 0; row < 25; ++row)
    PutText(row * 80, static_cast<uint8_t>('a' + row), 0x07);
  // This cell is where the cursor will be, and its attribute is unlike that of the rest of the
  // screen, so the source of the new row's colour can be told.
  PutText(24 * 80 + 6, 'z', 0x5E);
  Int10(0x0200, 0, 0, Word(24, 6));
  Int10(0x0E0A);  // LF on row 24
  EXPECT_EQ(CursorOf(0), Word(24, 6));
  for (uint32_t row = 0; row < 24; ++row)
    EXPECT_EQ(TextChar(row * 80), 'b' + row) << row;
  EXPECT_EQ(TextChar(24 * 80), 0x20);
  EXPECT_EQ(TextChar(23 * 80 + 6), 'z');
  // The new row takes the attribute of the cell under the cursor.
  for (uint32_t col = 0; col < 80; ++col)
    EXPECT_EQ(TextAttr(24 * 80 + col), 0x5E) << col;

  // Writing into the last cell of the screen scrolls too.
  Int10(0x0200, 0, 0, Word(24, 79));
  Int10(0x0E2A);
  EXPECT_EQ(CursorOf(0), Word(24, 0));
  // The character is stored before the scroll and so is found one row higher. This second scroll
  // also moves 'c' into row 0.
  EXPECT_EQ(TextChar(23 * 80 + 79), '*');
  EXPECT_EQ(TextChar(0), 'c');
}

TEST_F(VideoBiosTest, TeletypeScrollsInTheCurrentRows) {
  Run(SetRows(50));
  PutText(0, '1', 0x07);
  PutText(80, '2', 0x07);
  // Row 49 is the last one after the font load. The limit has to come from the current row count,
  // as a fixed 25 would scroll much too early.
  Int10(0x0200, 0, 0, Word(49, 0));
  Int10(0x0E0A);
  EXPECT_EQ(CursorOf(0), Word(49, 0));
  EXPECT_EQ(TextChar(0), '2');
}

TEST_F(VideoBiosTest, BellSoundsForAQuarterSecond) {
  Int10(0x0200, 0, 0, Word(7, 7));
  const uint64_t start = pc.Now();
  Int10(0x0E07);
  EXPECT_EQ(CursorOf(0), Word(7, 7));
  EXPECT_EQ(TextChar(7 * 80 + 7), 0x20) << "BEL shows nothing";
  // The tone has started by the time the call returns, and it is the first speaker change since
  // power-on. The call does not wait for the end of the tone.
  ASSERT_EQ(host.changes.size(), 1u);
  EXPECT_TRUE(host.changes[0].on);
  EXPECT_NEAR(host.changes[0].hz, 896, 5);
  // Lets the emulated machine run on until the tone stops. The limit of one second turns a tone
  // that goes on into a failed assertion rather than an endless loop.
  while (host.changes.size() < 2 && pc.Now() - start < kTicksPerSecond)
    pc.Halt();
  ASSERT_EQ(host.changes.size(), 2u);
  EXPECT_FALSE(host.changes[1].on);
  // The length may be off by a hundredth of a second either way.
  EXPECT_NEAR(static_cast<double>(host.changes[1].tick - start), kTicksPerSecond / 4.0,
              kTicksPerSecond / 100.0);
}

TEST_F(VideoBiosTest, GraphicsTeletypeDrawsGlyphsInTheColour) {
  Int10(0x0013);
  Int10(0x0200, 0, 0, Word(2, 3));
  Int10(0x0E41, 0x000C);
  const uint8_t* glyph = kRomFont8x8 + 'A' * 8;
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 8; ++x) {
      const uint8_t pixel = pc.Read8(0xA0000 + (2 * 8 + y) * 320 + 3 * 8 + x);
      // Bit 7 of a glyph byte is the leftmost pixel, and shifting by x brings the bit of pixel x
      // there.
      ASSERT_EQ(pixel, (glyph[y] << x) & 0x80 ? 0x0C : 0x00) << x << "," << y;
    }
  }
  EXPECT_EQ(CursorOf(0), Word(2, 4));

  Int10(0x0012);
  Int10(0x0200, 0, 0, Word(29, 79));
  Int10(0x0E42, 0x0005);  // 'B' in colour 5 into the last cell, which scrolls the screen
  EXPECT_EQ(CursorOf(0), Word(29, 0));
  const uint8_t* b = kRomFont8x16 + 'B' * 16;
  for (uint32_t y = 0; y < 16; ++y) {
    // The glyph is drawn in row 29 and then moved up by the scroll, so it is looked for in row 28.
    // A line has 80 bytes of eight pixels in each plane.
    const uint32_t offset = (28 * 16 + y) * 80 + 79;
    for (int p = 0; p < 4; ++p) {
      // A plane holds one bit of the colour. Colour 5 has bits 0 and 2, so planes 0 and 2 contain
      // the glyph and planes 1 and 3 stay empty.
      ASSERT_EQ(pc.vga().Plane(p)[offset], (5 >> p) & 1 ? b[y] : 0) << p << "," << y;
      ASSERT_EQ(pc.vga().Plane(p)[offset + 16 * 80], 0) << "blank bottom row";
    }
  }
  // The services leave write mode 0 with all planes enabled and every bit.
  EXPECT_EQ(Sequencer(0x02), 0x0F);
  EXPECT_EQ(Graphics(0x03), 0x00);
  EXPECT_EQ(Graphics(0x05), 0x00);
  EXPECT_EQ(Graphics(0x08), 0xFF);
}

// --- Palette and information --------------------------------------------------------------------

TEST_F(VideoBiosTest, BlinkOrIntensity) {
  // Bit 3 of the attribute mode register switches between blinking and bright backgrounds, taking
  // 0Ch to 04h. Bit 5 of the mode control byte in the BIOS data has to follow it.
  Int10(0x1003, 0x0000);
  EXPECT_EQ(Attribute(0x10), 0x04);
  EXPECT_EQ(pc.Read8(bda::kModeControl) & 0x20, 0);
  Int10(0x1003, 0x0001);
  EXPECT_EQ(Attribute(0x10), 0x0C);
  EXPECT_EQ(pc.Read8(bda::kModeControl) & 0x20, 0x20);
  Int10(0x1003, 0x0002);  // not a setting
  EXPECT_EQ(Attribute(0x10), 0x0C);
  EXPECT_EQ(pc.In8(0x3C0) & 0x20, 0x20) << "display on";
}

TEST_F(VideoBiosTest, PaletteRegisters) {
  // BL is the register and BH the value, so this puts 2Ah into register 6.
  Int10(0x1000, 0x2A06);
  EXPECT_EQ(Attribute(0x06), 0x2A);
  EXPECT_EQ(Int10(0x1007, 0x0006).bh(), 0x2A);
  Int10(0x1001, 0x0900);
  EXPECT_EQ(Attribute(0x11), 0x09);
  EXPECT_EQ(Int10(0x1008).bh(), 0x09);
  // Sixteen palette registers followed by the border colour, which is register 11h. The values run
  // from 63 down to 47 and fit the six bits of a palette entry.
  std::array<uint8_t, 17> all{};
  for (uint8_t i = 0; i < 17; ++i)
    all[i] = static_cast<uint8_t>(63 - i);
  Int10(0x1002, 0, 0, 0, all.data());
  for (uint8_t i = 0; i < 16; ++i)
    EXPECT_EQ(Attribute(i), 63 - i);
  EXPECT_EQ(Attribute(0x11), 63 - 16);
  std::array<uint8_t, 17> back{};
  Int10(0x1009, 0, 0, 0, back.data());
  EXPECT_EQ(back, all);
  EXPECT_EQ(pc.In8(0x3C0) & 0x20, 0x20) << "display on";
}

TEST_F(VideoBiosTest, DacRegisters) {
  // Red is passed in DH, green in CH and blue in CL, so the registers are not in the order in
  // which the DAC gives the colours back.
  Int10(0x1010, 0x00C8, Word(0x11, 0x22), Word(0x33, 0));
  EXPECT_EQ(Dac(0xC8), (std::array<uint8_t, 3>{0x33, 0x11, 0x22}));
  Regs r = Int10(0x1015, 0x00C8);
  EXPECT_EQ(r.dh(), 0x33);
  EXPECT_EQ(r.ch(), 0x11);
  EXPECT_EQ(r.cl(), 0x22);

  std::array<uint8_t, 3 * 4> block{};
  for (uint8_t i = 0; i < block.size(); ++i)
    block[i] = static_cast<uint8_t>(i * 5);
  // The four colours go to entries 254, 255, 0 and 1. The last one consists of bytes 9 to 11 of
  // the block, which are 45, 50 and 55.
  Int10(0x1012, 0x00FE, 4, 0, block.data());  // wraps from 255 to 0
  EXPECT_EQ(Dac(0xFE), (std::array<uint8_t, 3>{0, 5, 10}));
  EXPECT_EQ(Dac(0x01), (std::array<uint8_t, 3>{45, 50, 55}));
  std::array<uint8_t, 3 * 4> back{};
  Int10(0x1017, 0x00FE, 4, 0, back.data());
  EXPECT_EQ(back, block);
}

TEST_F(VideoBiosTest, InformationCalls) {
  Regs r = Int10(0x1A00);
  EXPECT_EQ(r.al(), 0x1A);
  EXPECT_EQ(r.bl(), 0x08);  // VGA with colour analog display
  EXPECT_EQ(r.bh(), 0x00);
  r = Int10(0x1200, 0x0010);
  EXPECT_EQ(r.bh(), 0x00);  // colour
  EXPECT_EQ(r.bl(), 0x03);  // 256 KB
  // A 40-column mode, so that the column count returned in AH must come from the current mode and
  // cannot be a fixed 80.
  Int10(0x0001);
  r = Int10(0x0F00);
  EXPECT_EQ(r.al(), 0x01);
  EXPECT_EQ(r.ah(), 40);
  EXPECT_EQ(r.bh(), 0);
}

}  // namespace
}  // namespace zentil::machine
