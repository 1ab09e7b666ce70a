#include "platform/bios_data.h"

#include "machine/cpu.h"
#include "platform/pc.h"

namespace zentil {

uint8_t activePage = 0;

namespace {
constexpr uint32_t kVideoMode = 0x449;
constexpr uint32_t kActivePage = 0x462;
constexpr uint32_t kRowsMinusOne = 0x484;
}  // namespace

uint8_t GetBiosVideoMode() {
  return Pc().Read8(kVideoMode);
}

uint8_t GetActivePage() {
  return Pc().Read8(kActivePage);
}

uint8_t GetRowsMinusOne() {
  return Pc().Read8(kRowsMinusOne);
}

void SetCursorPosition(uint8_t column, uint8_t row) {
  machine::Regs r;
  r.ax = 0x0200;
  r.set_bh(activePage);
  r.dx = machine::Word(row, column);
  Pc().Int(0x10, r);
}

void WriteTeletype(uint8_t character, uint8_t page) {
  machine::Regs r;
  r.ax = machine::Word(0x0E, character);
  r.bx = machine::Word(page, 0);
  Pc().Int(0x10, r);
}

void InitVideoUnits() {
  machine::Regs r;
  r.ax = 0x0500;  // select display page 0
  Pc().Int(0x10, r);
  activePage = GetActivePage();
}

void ResetBiosDataUnit() {
  activePage = 0;
}

}  // namespace zentil
