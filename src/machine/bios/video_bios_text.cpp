// Cursor, display pages and character output: AH=01h, 02h, 05h, 06h-0Ah and the teletype 0Eh.
//
// Text modes keep character/attribute pairs at B8000h; the graphics modes draw characters from the
// ROM font of the mode's character height, in mode 12h plane by plane and in mode 13h one byte a
// pixel.

#include <algorithm>
#include <array>

#include "machine/bios/bda.h"
#include "machine/bios/video_bios.h"
#include "machine/bios/video_bios_modes.h"
#include "machine/fonts/rom_fonts.h"
#include "machine/machine.h"

namespace zentil::machine {

namespace {

constexpr uint32_t kGraphicsWindow = 0xA0000;
constexpr uint32_t kTextWindow = 0xB8000;
constexpr uint8_t kMode12h = 0x12;
constexpr uint8_t kMode13h = 0x13;
constexpr int kPages = 8;

// The bell: the BIOS beep's divisor 533h gives about 896 Hz.
constexpr double kBellHz = 1'193'182.0 / 0x533;
constexpr uint64_t kBellTicks = kTicksPerSecond / 4;

}  // namespace

// --- Cursor and pages ---------------------------------------------------------------------------

void VideoBios::SetCursorShape(uint8_t start, uint8_t end) {
  // CRTC Cursor Start (Index 0Ah): bit 5 turns the cursor off. Cursor End (Index 0Bh): no skew.
  machine_.Write16(bda::kCursorShape, Word(start, end));
  WriteCrtc(0x0A, start & 0x3F);
  WriteCrtc(0x0B, end & 0x1F);
}

void VideoBios::SetCursorPosition(uint8_t page, uint8_t row, uint8_t column) {
  page &= kPages - 1;
  machine_.Write16(bda::kCursorPositions + page * 2u, Word(row, column));
  if (page != machine_.Read8(bda::kActivePage) || machine_.Read8(bda::kVideoMode) > 3)
    return;
  // Cursor Location (Index 0Eh/0Fh) counts character positions from the start of memory.
  const uint16_t columns = machine_.Read16(bda::kColumns);
  const uint16_t location =
      static_cast<uint16_t>(machine_.Read16(bda::kPageStart) / 2 + row * columns + column);
  WriteCrtc(0x0E, static_cast<uint8_t>(location >> 8));
  WriteCrtc(0x0F, static_cast<uint8_t>(location));
}

void VideoBios::SetActivePage(uint8_t page) {
  const bool text = machine_.Read8(bda::kVideoMode) <= 3;
  if (page >= (text ? kPages : 1))
    return;
  const uint16_t start = static_cast<uint16_t>(page * machine_.Read16(bda::kPageSize));
  machine_.Write8(bda::kActivePage, page);
  machine_.Write16(bda::kPageStart, start);
  // Start Address (Index 0Ch/0Dh) counts words in the text modes.
  const uint16_t address = text ? static_cast<uint16_t>(start / 2) : start;
  WriteCrtc(0x0C, static_cast<uint8_t>(address >> 8));
  WriteCrtc(0x0D, static_cast<uint8_t>(address));
  const uint16_t cursor = machine_.Read16(bda::kCursorPositions + page * 2u);
  SetCursorPosition(page, static_cast<uint8_t>(cursor >> 8), static_cast<uint8_t>(cursor));
}

// --- Scrolling ----------------------------------------------------------------------------------

void VideoBios::Scroll(Regs& regs, bool up) {
  const uint8_t lastRow = machine_.Read8(bda::kRowsMinusOne);
  const uint8_t lastColumn = static_cast<uint8_t>(machine_.Read16(bda::kColumns) - 1);
  const uint8_t bottom = std::min(regs.dh(), lastRow);
  const uint8_t right = std::min(regs.dl(), lastColumn);
  const uint8_t top = regs.ch();
  const uint8_t left = regs.cl();
  if (top > bottom || left > right)
    return;
  // AL = 0, or more lines than the window has, blanks the whole window.
  const int height = bottom - top + 1;
  const int lines = regs.al() == 0 || regs.al() > height ? height : regs.al();
  ScrollWindow(lines, top, left, bottom, right, regs.bh(), up);
}

void VideoBios::ScrollWindow(int lines, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right,
                             uint8_t fill, bool up) {
  const uint8_t mode = machine_.Read8(bda::kVideoMode);
  const int height = bottom - top + 1;
  if (mode <= 3) {
    const uint32_t columns = machine_.Read16(bda::kColumns);
    const uint32_t page = kTextWindow + machine_.Read16(bda::kPageStart);
    const size_t width = (right - left + 1) * 2u;
    std::array<uint8_t, 512> row{};
    if (width > row.size())
      return;
    auto at = [&](int r) { return page + (r * columns + left) * 2; };
    for (int i = 0; i < height - lines; ++i) {
      const int to = up ? top + i : bottom - i;
      const int from = up ? to + lines : to - lines;
      machine_.ReadBlock(at(from), row.data(), width);
      machine_.WriteBlock(at(to), row.data(), width);
    }
    for (size_t i = 0; i < width; i += 2) {
      row[i] = 0x20;
      row[i + 1] = fill;
    }
    for (int i = 0; i < lines; ++i)
      machine_.WriteBlock(at(up ? bottom - i : top + i), row.data(), width);
    return;
  }
  if (mode != kMode12h && mode != kMode13h)
    return;
  for (int i = 0; i < height - lines; ++i) {
    const int to = up ? top + i : bottom - i;
    const int from = up ? to + lines : to - lines;
    CopyGraphicsRow(static_cast<uint8_t>(from), static_cast<uint8_t>(to), left, right);
  }
  for (int i = 0; i < lines; ++i) {
    FillGraphicsRow(static_cast<uint8_t>(up ? bottom - i : top + i), left, right, fill);
  }
}

// --- Graphics-mode character cells --------------------------------------------------------------

// Mode 12h is written one plane at a time: the map mask picks the plane written, the read map the
// plane read, with write mode 0, no set/reset, no logical function and every bit enabled. Mode 13h
// is linear, 320 bytes a line.

void VideoBios::CopyGraphicsRow(uint8_t fromRow, uint8_t toRow, uint8_t left, uint8_t right) {
  const uint32_t height = machine_.Read16(bda::kCharHeight);
  const uint32_t cells = right - left + 1u;
  std::array<uint8_t, 320> line{};
  if (machine_.Read8(bda::kVideoMode) == kMode13h) {
    for (uint32_t y = 0; y < height; ++y) {
      const uint32_t from = kGraphicsWindow + (fromRow * height + y) * 320 + left * 8u;
      const uint32_t to = kGraphicsWindow + (toRow * height + y) * 320 + left * 8u;
      if (cells * 8 > line.size())
        return;
      machine_.ReadBlock(from, line.data(), cells * 8);
      machine_.WriteBlock(to, line.data(), cells * 8);
    }
    return;
  }
  WriteGraphics(0x01, 0x00);
  WriteGraphics(0x03, 0x00);
  WriteGraphics(0x05, 0x00);
  WriteGraphics(0x08, 0xFF);
  for (uint8_t plane = 0; plane < 4; ++plane) {
    WriteGraphics(0x04, plane);
    WriteSequencer(0x02, static_cast<uint8_t>(1u << plane));
    for (uint32_t y = 0; y < height; ++y) {
      const uint32_t from = kGraphicsWindow + (fromRow * height + y) * 80 + left;
      const uint32_t to = kGraphicsWindow + (toRow * height + y) * 80 + left;
      machine_.ReadBlock(from, line.data(), cells);
      machine_.WriteBlock(to, line.data(), cells);
    }
  }
  WriteGraphics(0x04, 0x00);
  WriteSequencer(0x02, 0x0F);
}

void VideoBios::FillGraphicsRow(uint8_t row, uint8_t left, uint8_t right, uint8_t colour) {
  const uint32_t height = machine_.Read16(bda::kCharHeight);
  const uint32_t cells = right - left + 1u;
  std::array<uint8_t, 320> line{};
  if (machine_.Read8(bda::kVideoMode) == kMode13h) {
    if (cells * 8 > line.size())
      return;
    line.fill(colour);
    for (uint32_t y = 0; y < height; ++y) {
      machine_.WriteBlock(kGraphicsWindow + (row * height + y) * 320 + left * 8u, line.data(),
                          cells * 8);
    }
    return;
  }
  WriteGraphics(0x01, 0x00);
  WriteGraphics(0x03, 0x00);
  WriteGraphics(0x05, 0x00);
  WriteGraphics(0x08, 0xFF);
  for (uint8_t plane = 0; plane < 4; ++plane) {
    WriteSequencer(0x02, static_cast<uint8_t>(1u << plane));
    line.fill((colour >> plane) & 1 ? 0xFF : 0x00);
    for (uint32_t y = 0; y < height; ++y) {
      machine_.WriteBlock(kGraphicsWindow + (row * height + y) * 80 + left, line.data(), cells);
    }
  }
  WriteSequencer(0x02, 0x0F);
}

void VideoBios::DrawGraphicsGlyph(uint8_t character, uint8_t row, uint8_t column, uint8_t colour) {
  const uint8_t height = static_cast<uint8_t>(machine_.Read16(bda::kCharHeight));
  const uint8_t* glyph = video::RomFont(height) + character * height;
  // Bit 7 of the colour combines the glyph with the picture by exclusive or.
  const bool exclusive = (colour & 0x80) != 0;
  if (machine_.Read8(bda::kVideoMode) == kMode13h) {
    for (uint32_t y = 0; y < height; ++y) {
      const uint32_t line = kGraphicsWindow + (row * height + y) * 320u + column * 8u;
      for (uint32_t x = 0; x < 8; ++x) {
        const bool set = (glyph[y] << x) & 0x80;
        if (exclusive) {
          if (set)
            machine_.Write8(line + x, machine_.Read8(line + x) ^ (colour & 0x7F));
        } else {
          machine_.Write8(line + x, set ? colour : uint8_t{0});
        }
      }
    }
    return;
  }
  WriteGraphics(0x01, 0x00);
  WriteGraphics(0x05, 0x00);
  WriteGraphics(0x08, 0xFF);
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t address = kGraphicsWindow + (row * height + y) * 80u + column;
    if (exclusive) {
      // Data Rotate (Index 03h) function 18h: the byte written is XORed with the latches.
      WriteGraphics(0x03, 0x18);
      WriteSequencer(0x02, colour & 0x0F);
      machine_.Read8(address);
      machine_.Write8(address, glyph[y]);
    } else {
      WriteGraphics(0x03, 0x00);
      WriteSequencer(0x02, 0x0F);
      machine_.Write8(address, 0x00);
      WriteSequencer(0x02, colour & 0x0F);
      machine_.Write8(address, glyph[y]);
    }
  }
  WriteGraphics(0x03, 0x00);
  WriteSequencer(0x02, 0x0F);
}

// --- Characters ---------------------------------------------------------------------------------

void VideoBios::ReadCharacter(Regs& regs) {
  const uint8_t page = regs.bh() & (kPages - 1);
  if (machine_.Read8(bda::kVideoMode) > 3) {
    regs.ax = 0;  // no glyph matching in the graphics modes
    return;
  }
  const uint16_t cursor = machine_.Read16(bda::kCursorPositions + page * 2u);
  const uint32_t columns = machine_.Read16(bda::kColumns);
  const uint32_t address = kTextWindow + page * machine_.Read16(bda::kPageSize) +
                           ((cursor >> 8) * columns + (cursor & 0xFF)) * 2;
  regs.set_al(machine_.Read8(address));
  regs.set_ah(machine_.Read8(address + 1));
}

void VideoBios::WriteCharacters(uint8_t page, uint8_t character, uint8_t attribute, uint16_t count,
                                bool withAttribute) {
  page &= kPages - 1;
  const uint8_t mode = machine_.Read8(bda::kVideoMode);
  const uint16_t cursor = machine_.Read16(bda::kCursorPositions + page * 2u);
  const uint8_t row = static_cast<uint8_t>(cursor >> 8);
  const uint8_t column = static_cast<uint8_t>(cursor);
  const uint32_t columns = machine_.Read16(bda::kColumns);
  if (mode <= 3) {
    // The characters run on past the end of the row; the cursor stays where it is.
    uint32_t address =
        kTextWindow + page * machine_.Read16(bda::kPageSize) + (row * columns + column) * 2;
    for (uint32_t i = 0; i < count && address < kTextWindow + 0x8000; ++i, address += 2) {
      machine_.Write8(address, character);
      if (withAttribute)
        machine_.Write8(address + 1, attribute);
    }
    return;
  }
  if (mode != kMode12h && mode != kMode13h)
    return;
  // In the graphics modes a character always takes the colour in BL; they end at the row's end.
  for (uint32_t c = column; c < columns && c < column + count; ++c) {
    DrawGraphicsGlyph(character, row, static_cast<uint8_t>(c), attribute);
  }
}

void VideoBios::Teletype(uint8_t character, uint8_t graphicsColour) {
  const uint8_t page = machine_.Read8(bda::kActivePage) & (kPages - 1);
  const uint8_t mode = machine_.Read8(bda::kVideoMode);
  const uint16_t cursor = machine_.Read16(bda::kCursorPositions + page * 2u);
  int row = cursor >> 8;
  int column = cursor & 0xFF;
  const int columns = machine_.Read16(bda::kColumns);
  const int rows = machine_.Read8(bda::kRowsMinusOne) + 1;

  switch (character) {
    case 0x07:  // BEL
      Bell();
      return;
    case 0x08:  // BS: back one column, never past the left edge
      if (column > 0)
        --column;
      break;
    case 0x0A:  // LF: down one row; the column stays
      ++row;
      break;
    case 0x0D:  // CR
      column = 0;
      break;
    default:
      if (mode <= 3) {
        // The character takes the attribute already in the cell.
        const uint32_t address = kTextWindow + page * machine_.Read16(bda::kPageSize) +
                                 static_cast<uint32_t>(row * columns + column) * 2;
        machine_.Write8(address, character);
      } else if (mode == kMode12h || mode == kMode13h) {
        DrawGraphicsGlyph(character, static_cast<uint8_t>(row), static_cast<uint8_t>(column),
                          graphicsColour);
      }
      if (++column >= columns) {
        column = 0;
        ++row;
      }
      break;
  }

  if (row >= rows) {
    row = rows - 1;
    // The new bottom row takes the attribute of the cell the cursor is on before the scroll.
    uint8_t fill = 0;
    if (mode <= 3) {
      const uint32_t address = kTextWindow + page * machine_.Read16(bda::kPageSize) +
                               static_cast<uint32_t>(row * columns + column) * 2;
      fill = machine_.Read8(address + 1);
    }
    ScrollWindow(1, 0, 0, static_cast<uint8_t>(rows - 1), static_cast<uint8_t>(columns - 1), fill,
                 true);
  }
  SetCursorPosition(page, static_cast<uint8_t>(row), static_cast<uint8_t>(column));
}

void VideoBios::Bell() {
  machine_.Speaker(true, kBellHz);
  machine_.Clock().Set(&bellOff_, machine_.Now() + kBellTicks);
}

}  // namespace zentil::machine
