// The character generator services (INT 10h AH=11h): font loads into plane 2, the block
// specifier, the row recomputation of the AL=1xh variants and the font information call.

#include <algorithm>

#include "machine/bios/bda.h"
#include "machine/bios/video_bios.h"
#include "machine/fonts/rom_fonts.h"
#include "machine/machine.h"

namespace zentil::machine {

namespace {

constexpr uint32_t kGraphicsWindow = 0xA0000;

// Each glyph takes 32 bytes of plane 2, whatever its height. Blocks 0-3 start 16 KB apart, blocks
// 4-7 in the second halves of those (the VGA's interleaved order).
constexpr uint32_t kGlyphStride = 32;
uint32_t BlockOffset(uint8_t block) {
  return (block & 3u) * 0x4000u + ((block >> 2) & 1u) * 0x2000u;
}

// Where the ROM tables would be in the card's ROM at C000h; AX=1130h returns these, together with
// a host pointer to the table itself.
constexpr uint16_t kRomSegment = 0xC000;
constexpr uint16_t kRomFont8x8Offset = 0x0100;
constexpr uint16_t kRomFont8x14Offset = 0x0900;
constexpr uint16_t kRomFont8x16Offset = 0x1700;
constexpr uint16_t kRomAlternateOffset = 0x2700;

// The 9-dot replacement glyphs: none, only the table's terminating code 0. The text modes this
// BIOS sets use 8-dot cells, where a replacement would never show.
constexpr uint8_t kNoAlternates[1] = {0};

}  // namespace

void VideoBios::CharacterGenerator(Regs& regs) {
  const uint8_t function = regs.al();
  const bool recompute = (function & 0xF0) == 0x10;
  const bool textMode = machine_.Read8(bda::kVideoMode) <= 3;
  switch (function) {
    case 0x00:
    case 0x10: {
      if (regs.esPtr == nullptr)
        return;
      const uint8_t height = std::min<uint8_t>(regs.bh(), kGlyphStride);
      LoadFont(static_cast<const uint8_t*>(regs.esPtr), height, regs.bl(), regs.cx, regs.dx);
      if (recompute && textMode && height > 0)
        RecomputeRows(height);
      return;
    }
    case 0x01:
    case 0x11:
      LoadFont(kRomFont8x14, 14, regs.bl(), 256, 0);
      if (recompute && textMode)
        RecomputeRows(14);
      return;
    case 0x02:
    case 0x12:
      LoadFont(kRomFont8x8, 8, regs.bl(), 256, 0);
      if (recompute && textMode)
        RecomputeRows(8);
      return;
    case 0x04:
    case 0x14:
      LoadFont(kRomFont8x16, 16, regs.bl(), 256, 0);
      if (recompute && textMode)
        RecomputeRows(16);
      return;
    case 0x03:
      // Character Map Select (Sequencer Index 03h): the blocks that attribute bit 3 chooses.
      WriteSequencer(0x03, regs.bl());
      return;
    case 0x30: {
      const uint8_t* table = nullptr;
      FarPtr where;
      switch (regs.bh()) {
        case 0x00:
          where = machine_.ReadVector(0x1F);
          break;
        case 0x01:
          where = machine_.ReadVector(0x43);
          break;
        case 0x02:
          table = kRomFont8x14;
          where = FarPtr{kRomFont8x14Offset, kRomSegment};
          break;
        case 0x03:
          table = kRomFont8x8;
          where = FarPtr{kRomFont8x8Offset, kRomSegment};
          break;
        case 0x04:
          table = kRomFont8x8 + 128 * 8;
          where = FarPtr{static_cast<uint16_t>(kRomFont8x8Offset + 128 * 8), kRomSegment};
          break;
        case 0x05:
        case 0x07:
          table = kNoAlternates;
          where = FarPtr{kRomAlternateOffset, kRomSegment};
          break;
        case 0x06:
          table = kRomFont8x16;
          where = FarPtr{kRomFont8x16Offset, kRomSegment};
          break;
        default:
          break;
      }
      regs.es = where.segment;
      regs.bp = where.offset;
      // The ROM is read-only: the caller may read the table, never write through the pointer.
      regs.esPtr = const_cast<uint8_t*>(table);
      regs.cx = machine_.Read16(bda::kCharHeight);
      regs.set_dl(machine_.Read8(bda::kRowsMinusOne));
      return;
    }
    default:
      return;
  }
}

void VideoBios::LoadFont(const uint8_t* glyphs, uint8_t bytesPerGlyph, uint8_t block,
                         uint16_t count, uint16_t first) {
  // Open plane 2 alone at A0000h: map mask plane 2, sequential addressing (odd/even off), read
  // map 2, write mode 0 without odd/even, the 64 KB window at A0000h.
  WriteSequencer(0x02, 0x04);
  WriteSequencer(0x04, 0x07);
  WriteGraphics(0x04, 0x02);
  WriteGraphics(0x05, 0x00);
  WriteGraphics(0x06, 0x04);

  const uint32_t base = BlockOffset(block & 7);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t offset = (base + (first + i) * kGlyphStride) & 0xFFFF;
    machine_.WriteBlock(kGraphicsWindow + offset, glyphs + i * bytesPerGlyph, bytesPerGlyph);
  }

  // Back to the text mode's mapping: planes 0 and 1, odd/even, the 32 KB window at B8000h.
  WriteSequencer(0x02, 0x03);
  WriteSequencer(0x04, 0x03);
  WriteGraphics(0x04, 0x00);
  WriteGraphics(0x05, 0x10);
  WriteGraphics(0x06, 0x0E);
}

uint16_t VideoBios::DisplayedScanLines() {
  // The sync polarity in the Miscellaneous Output Register tells the monitor how many lines the
  // mode shows; a double-scanned mode shows each of its lines twice.
  uint16_t lines = 400;
  switch (machine_.In8(0x3CC) >> 6) {
    case 2:
      lines = 350;
      break;
    case 3:
      lines = 480;
      break;
    default:
      break;
  }
  if (ReadCrtc(0x09) & 0x80)
    lines /= 2;
  return lines;
}

void VideoBios::RecomputeRows(uint8_t charHeight) {
  const uint16_t lines = DisplayedScanLines();
  const uint8_t maxScanLine = ReadCrtc(0x09);
  const uint16_t rows = static_cast<uint16_t>(std::max(1, lines / charHeight));
  const uint16_t scanFactor = (maxScanLine & 0x80) ? 2 : 1;

  // CRTC Maximum Scan Line Register (Index 09h): the cell height in bits 4-0; double scanning,
  // line compare bit 9 and start vertical blank bit 9 above it stay.
  WriteCrtc(0x09, static_cast<uint8_t>((maxScanLine & 0xE0) | ((charHeight - 1) & 0x1F)));

  // Only whole rows are shown: the display ends after the last full character row.
  const uint16_t displayEnd = static_cast<uint16_t>(rows * charHeight * scanFactor - 1);
  const uint8_t protect = ReadCrtc(0x11);
  WriteCrtc(0x11, static_cast<uint8_t>(protect & 0x7F));
  WriteCrtc(0x12, static_cast<uint8_t>(displayEnd));
  // Overflow (Index 07h): bit 1 is bit 8 and bit 6 bit 9 of the vertical display end.
  const uint8_t overflow = ReadCrtc(0x07);
  WriteCrtc(0x07, static_cast<uint8_t>((overflow & ~0x42) | ((displayEnd >> 8) & 1) << 1 |
                                       ((displayEnd >> 9) & 1) << 6));
  WriteCrtc(0x11, protect);

  // The cursor sits on the underline rows of the cell: the last two above the bottom line in the
  // tall fonts, the last two lines in the 8-line font.
  if (charHeight > 8) {
    SetCursorShape(static_cast<uint8_t>(charHeight - 3), static_cast<uint8_t>(charHeight - 2));
  } else {
    SetCursorShape(static_cast<uint8_t>(std::max(0, charHeight - 2)),
                   static_cast<uint8_t>(charHeight - 1));
  }

  machine_.Write8(bda::kRowsMinusOne, static_cast<uint8_t>(rows - 1));
  machine_.Write16(bda::kCharHeight, charHeight);
  // The page length the BIOS computes on a font reload is the rows' text plus 256 bytes.
  const uint16_t columns = machine_.Read16(bda::kColumns);
  machine_.Write16(bda::kPageSize, static_cast<uint16_t>(rows * columns * 2 + 0x100));
}

}  // namespace zentil::machine
