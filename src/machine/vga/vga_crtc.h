// The VGA CRT controller (3D4h index, 3D5h data; 3B4h/3B5h when the I/O address select bit of the
// miscellaneous output register picks monochrome addressing): display timing, where each row
// starts in display memory, the text cursor and the split-screen line.
//
// The defaults are those of the 80 x 25 colour text mode with 400 lines, so a fresh card scans out
// a valid picture before any BIOS has run.
#pragma once

#include <cstdint>

#include "machine/vga/bits.h"

namespace zentil::machine {

struct Crtc {
  // Horizontal Total Register (Index 00h): character clocks per line minus 5.
  struct HorizontalTotal {
    uint8_t raw = 0x5F;
  };

  // End Horizontal Display Register (Index 01h): displayed character clocks minus 1.
  struct EndHorizontalDisplay {
    uint8_t raw = 0x4F;
  };

  // Start Horizontal Blanking Register (Index 02h)
  struct StartHorizontalBlanking {
    uint8_t raw = 0x50;
  };

  // End Horizontal Blanking Register (Index 03h)
  struct EndHorizontalBlanking {
    uint8_t raw = 0x82;
    uint8_t endBlanking() const { return Bits<0, 5>(raw); }
    uint8_t displayEnableSkew() const { return Bits<5, 2>(raw); }
  };

  // Start Horizontal Retrace Register (Index 04h)
  struct StartHorizontalRetrace {
    uint8_t raw = 0x55;
  };

  // End Horizontal Retrace Register (Index 05h)
  struct EndHorizontalRetrace {
    uint8_t raw = 0x81;
    uint8_t endRetrace() const { return Bits<0, 5>(raw); }
    uint8_t retraceSkew() const { return Bits<5, 2>(raw); }
    bool endBlankingBit5() const { return Flag<7>(raw); }
  };

  // Vertical Total Register (Index 06h): scan lines per frame minus 2, low eight bits.
  struct VerticalTotal {
    uint8_t raw = 0xBF;
  };

  // Overflow Register (Index 07h): bit 8 (and bit 9) of the vertical counts.
  struct Overflow {
    uint8_t raw = 0x1F;
    bool verticalTotal8() const { return Flag<0>(raw); }
    bool verticalDisplayEnd8() const { return Flag<1>(raw); }
    bool verticalRetraceStart8() const { return Flag<2>(raw); }
    bool startVerticalBlanking8() const { return Flag<3>(raw); }
    bool lineCompare8() const { return Flag<4>(raw); }
    bool verticalTotal9() const { return Flag<5>(raw); }
    bool verticalDisplayEnd9() const { return Flag<6>(raw); }
    bool verticalRetraceStart9() const { return Flag<7>(raw); }
  };

  // Preset Row Scan Register (Index 08h)
  struct PresetRowScan {
    uint8_t raw = 0x00;
    // The row scan the first character row of the frame starts at: scrolls text up by lines.
    uint8_t presetRowScan() const { return Bits<0, 5>(raw); }
    // Character clocks added to the start address: coarse horizontal panning.
    uint8_t bytePanning() const { return Bits<5, 2>(raw); }
  };

  // Maximum Scan Line Register (Index 09h)
  struct MaximumScanLine {
    uint8_t raw = 0x4F;
    // Scan lines per character row minus 1.
    uint8_t maximumScanLine() const { return Bits<0, 5>(raw); }
    bool startVerticalBlanking9() const { return Flag<5>(raw); }
    bool lineCompare9() const { return Flag<6>(raw); }
    // Every scan line is shown twice: 200-line modes on a 400-line display.
    bool scanDoubling() const { return Flag<7>(raw); }
  };

  // Cursor Start Register (Index 0Ah)
  struct CursorStart {
    uint8_t raw = 0x0D;
    uint8_t cursorStart() const { return Bits<0, 5>(raw); }
    bool cursorDisabled() const { return Flag<5>(raw); }
  };

  // Cursor End Register (Index 0Bh)
  struct CursorEnd {
    uint8_t raw = 0x0E;
    uint8_t cursorEnd() const { return Bits<0, 5>(raw); }
    uint8_t cursorSkew() const { return Bits<5, 2>(raw); }
  };

  // Start Address High Register (Index 0Ch)
  struct StartAddressHigh {
    uint8_t raw = 0x00;
  };

  // Start Address Low Register (Index 0Dh)
  struct StartAddressLow {
    uint8_t raw = 0x00;
  };

  // Cursor Location High Register (Index 0Eh)
  struct CursorLocationHigh {
    uint8_t raw = 0x00;
  };

  // Cursor Location Low Register (Index 0Fh)
  struct CursorLocationLow {
    uint8_t raw = 0x00;
  };

  // Vertical Retrace Start Register (Index 10h)
  struct VerticalRetraceStart {
    uint8_t raw = 0x9C;
  };

  // Vertical Retrace End Register (Index 11h)
  struct VerticalRetraceEnd {
    uint8_t raw = 0x8E;
    // The retrace ends at the first line whose low four bits equal this value.
    uint8_t verticalRetraceEnd() const { return Bits<0, 4>(raw); }
    bool verticalInterruptDisabled() const { return Flag<5>(raw); }
    // Registers 00h-07h are read-only, except the line compare bit 8 of the overflow register.
    bool protect() const { return Flag<7>(raw); }
  };

  // Vertical Display End Register (Index 12h): displayed scan lines minus 1, low eight bits.
  struct VerticalDisplayEnd {
    uint8_t raw = 0x8F;
  };

  // Offset Register (Index 13h): half the address step from one character row to the next.
  struct Offset {
    uint8_t raw = 0x28;
  };

  // Underline Location Register (Index 14h)
  struct UnderlineLocation {
    uint8_t raw = 0x1F;
    uint8_t underlineLocation() const { return Bits<0, 5>(raw); }
    bool countByFour() const { return Flag<5>(raw); }
    // Display addresses are counter x 4: the chained 256-colour mode.
    bool doubleWordAddressing() const { return Flag<6>(raw); }
  };

  // Start Vertical Blanking Register (Index 15h)
  struct StartVerticalBlanking {
    uint8_t raw = 0x96;
  };

  // End Vertical Blanking Register (Index 16h)
  struct EndVerticalBlanking {
    uint8_t raw = 0xB9;
  };

  // CRTC Mode Control Register (Index 17h)
  struct ModeControl {
    uint8_t raw = 0xA3;
    // 0: row scan bit 0 replaces display address bit 13 (the CGA's interleaved banks).
    bool mapDisplayAddress13() const { return Flag<0>(raw); }
    // 0: row scan bit 1 replaces display address bit 14.
    bool mapDisplayAddress14() const { return Flag<1>(raw); }
    bool divideScanLineClockBy2() const { return Flag<2>(raw); }
    bool countByTwo() const { return Flag<3>(raw); }
    // In word mode, counter bit 15 (1) or bit 13 (0) becomes display address bit 0.
    bool addressWrapSelect() const { return Flag<5>(raw); }
    // 1: byte addressing; 0: word addressing (display address = counter x 2), used by text modes.
    bool byteMode() const { return Flag<6>(raw); }
    bool syncEnable() const { return Flag<7>(raw); }
  };

  // Line Compare Register (Index 18h): the scan line at which the display address restarts at 0.
  struct LineCompare {
    uint8_t raw = 0xFF;
  };

  // CRTC Address Register (3D4h)
  uint8_t index = 0;
  HorizontalTotal horizontalTotal;
  EndHorizontalDisplay endHorizontalDisplay;
  StartHorizontalBlanking startHorizontalBlanking;
  EndHorizontalBlanking endHorizontalBlanking;
  StartHorizontalRetrace startHorizontalRetrace;
  EndHorizontalRetrace endHorizontalRetrace;
  VerticalTotal verticalTotal;
  Overflow overflow;
  PresetRowScan presetRowScan;
  MaximumScanLine maximumScanLine;
  CursorStart cursorStart;
  CursorEnd cursorEnd;
  StartAddressHigh startAddressHigh;
  StartAddressLow startAddressLow;
  CursorLocationHigh cursorLocationHigh;
  CursorLocationLow cursorLocationLow;
  VerticalRetraceStart verticalRetraceStart;
  VerticalRetraceEnd verticalRetraceEnd;
  VerticalDisplayEnd verticalDisplayEnd;
  Offset offset;
  UnderlineLocation underlineLocation;
  StartVerticalBlanking startVerticalBlanking;
  EndVerticalBlanking endVerticalBlanking;
  ModeControl modeControl;
  LineCompare lineCompare;

  uint8_t ReadData() const;
  void WriteData(uint8_t value);

  // The counts that span several registers.
  uint16_t StartAddress() const;
  uint16_t CursorLocation() const;
  uint32_t HorizontalTotalChars() const { return horizontalTotal.raw + 5u; }
  uint32_t HorizontalDisplayChars() const { return endHorizontalDisplay.raw + 1u; }
  uint32_t VerticalTotalLines() const;
  uint32_t VerticalDisplayLines() const;
  uint32_t VerticalRetraceStartLine() const;
  uint32_t LineCompareLine() const;
};

}  // namespace zentil::machine
