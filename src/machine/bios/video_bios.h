// The ROM BIOS video services (INT 10h) of a VGA: mode sets 00h-03h, 12h and 13h with the 200-,
// 350- and 400-line text variants, ROM and user font loads with the row recomputation, cursor shape
// and position, display pages, scrolling, character output, the teletype, the attribute palette
// and the DAC, and the few information calls a program makes.
//
// Like a real VGA BIOS it keeps nothing of its own between calls: everything it needs it finds in
// the BIOS data area or reads back from the card's registers, and it reaches the card only through
// its ports and its memory window. A chain of calls therefore reaches the state a real card
// reaches.
#pragma once

#include <cstdint>

#include "machine/cpu.h"
#include "machine/scheduler.h"

namespace zentil::machine {

class Machine;

class VideoBios {
 public:
  // Installs INT 10h and brings the card up as the power-on self test leaves it: mode 3 with 400
  // scan lines, 80 x 25, cleared to light grey on black, cursor at the top left of page 0.
  explicit VideoBios(Machine& machine);
  VideoBios(const VideoBios&) = delete;
  VideoBios& operator=(const VideoBios&) = delete;

  // INT 10h, dispatched on AH.
  void Service(Regs& regs);

 private:
  // --- Register access, as the card's index/data pairs ------------------------------------------
  void WriteSequencer(uint8_t index, uint8_t value);
  void WriteCrtc(uint8_t index, uint8_t value);
  uint8_t ReadCrtc(uint8_t index);
  void WriteGraphics(uint8_t index, uint8_t value);
  void WriteAttribute(uint8_t index, uint8_t value);
  uint8_t ReadAttribute(uint8_t index);
  void EnableDisplay();

  // --- Mode set (video_bios_modes.cpp) ----------------------------------------------------------
  void SetMode(uint8_t modeAndFlags);  // AH=00h; bit 7 keeps display memory
  void ClearDisplayMemory(uint8_t mode);
  void LoadDefaultDac(uint8_t mode);

  // --- Fonts (video_bios_fonts.cpp) -------------------------------------------------------------
  void CharacterGenerator(Regs& regs);  // AH=11h
  // Writes `count` glyphs of `bytesPerGlyph` scan lines from code `first` into font block `block`
  // of plane 2, leaving planes 0 and 1 (the text) untouched.
  void LoadFont(const uint8_t* glyphs, uint8_t bytesPerGlyph, uint8_t block, uint16_t count,
                uint16_t first);
  // AL=1xh: adapts the CRTC and the BIOS data area to a new character height.
  void RecomputeRows(uint8_t charHeight);
  uint16_t DisplayedScanLines();

  // --- Cursor, pages, text (video_bios_text.cpp) ------------------------------------------------
  void SetCursorShape(uint8_t start, uint8_t end);
  void SetCursorPosition(uint8_t page, uint8_t row, uint8_t column);
  void SetActivePage(uint8_t page);
  void Scroll(Regs& regs, bool up);
  void ReadCharacter(Regs& regs);
  void WriteCharacters(uint8_t page, uint8_t character, uint8_t attribute, uint16_t count,
                       bool withAttribute);
  void Teletype(uint8_t character, uint8_t graphicsColour);
  void Bell();
  void ScrollWindow(int lines, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right,
                    uint8_t fill, bool up);
  void DrawGraphicsGlyph(uint8_t character, uint8_t row, uint8_t column, uint8_t colour);
  void CopyGraphicsRow(uint8_t fromRow, uint8_t toRow, uint8_t left, uint8_t right);
  void FillGraphicsRow(uint8_t row, uint8_t left, uint8_t right, uint8_t colour);

  // --- Palette (video_bios.cpp) -----------------------------------------------------------------
  void Palette(Regs& regs);          // AH=10h
  void AlternateSelect(Regs& regs);  // AH=12h

  Machine& machine_;
  // Turns the speaker off again a quarter of a second after a bell.
  TimedEvent bellOff_;
};

}  // namespace zentil::machine
