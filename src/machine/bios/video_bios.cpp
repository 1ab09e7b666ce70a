#include "machine/bios/video_bios.h"

#include "machine/bios/bda.h"
#include "machine/machine.h"

namespace zentil::machine {

namespace {

constexpr uint16_t kSequencerIndex = 0x3C4;
constexpr uint16_t kCrtcIndex = 0x3D4;
constexpr uint16_t kCrtcData = 0x3D5;
constexpr uint16_t kGraphicsIndex = 0x3CE;
constexpr uint16_t kAttributeWrite = 0x3C0;
constexpr uint16_t kAttributeRead = 0x3C1;
constexpr uint16_t kInputStatus1 = 0x3DA;
constexpr uint16_t kDacReadIndex = 0x3C7;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;

// Attribute Address Register bit 5, Palette Address Source: set, the palette drives the display;
// clear, the palette registers 00h-0Fh can be written and the screen shows the overscan colour.
constexpr uint8_t kPaletteAddressSource = 0x20;

constexpr uint8_t kOverscanRegister = 0x11;
constexpr uint8_t kModeControlRegister = 0x10;

}  // namespace

VideoBios::VideoBios(Machine& machine) : machine_(machine) {
  bellOff_.fire = [this] { machine_.Speaker(false, 0); };
  machine_.Clock().Register(&bellOff_);
  machine_.WriteVector(0x10, machine_.RegisterHandler(0xF000, [this](Regs& r) { Service(r); }));

  // What the power-on self test leaves: 256 KB of display memory, colour display (the feature and
  // switch settings of a VGA on a colour monitor), 400 lines for the text modes, the VGA active,
  // default palette loading on.
  machine_.Write8(bda::kEgaMisc, 0x60);
  machine_.Write8(bda::kEgaSwitches, 0xF9);
  machine_.Write8(bda::kVgaFlags, 0x11);
  machine_.Write8(bda::kVgaFlags + 1, 0x0B);  // 048Ah: display combination code table index
  SetMode(0x03);
}

// --- Register access --------------------------------------------------------------------------

void VideoBios::WriteSequencer(uint8_t index, uint8_t value) {
  machine_.Out16(kSequencerIndex, Word(value, index));
}

void VideoBios::WriteCrtc(uint8_t index, uint8_t value) {
  machine_.Out16(kCrtcIndex, Word(value, index));
}

uint8_t VideoBios::ReadCrtc(uint8_t index) {
  machine_.Out8(kCrtcIndex, index);
  return machine_.In8(kCrtcData);
}

void VideoBios::WriteGraphics(uint8_t index, uint8_t value) {
  machine_.Out16(kGraphicsIndex, Word(value, index));
}

void VideoBios::WriteAttribute(uint8_t index, uint8_t value) {
  // Reading input status 1 puts the address/data flip-flop of port 3C0h in the address state.
  machine_.In8(kInputStatus1);
  if (index < 0x10) {
    // The palette registers take writes only while the palette is off the display.
    machine_.Out8(kAttributeWrite, index);
    machine_.Out8(kAttributeWrite, value);
    EnableDisplay();
  } else {
    machine_.Out8(kAttributeWrite, static_cast<uint8_t>(index | kPaletteAddressSource));
    machine_.Out8(kAttributeWrite, value);
  }
}

uint8_t VideoBios::ReadAttribute(uint8_t index) {
  machine_.In8(kInputStatus1);
  machine_.Out8(kAttributeWrite, static_cast<uint8_t>(index | kPaletteAddressSource));
  const uint8_t value = machine_.In8(kAttributeRead);
  // The flip-flop now waits for data; leave it in the address state.
  machine_.In8(kInputStatus1);
  return value;
}

void VideoBios::EnableDisplay() {
  machine_.In8(kInputStatus1);
  machine_.Out8(kAttributeWrite, kPaletteAddressSource);
}

// --- Dispatch -----------------------------------------------------------------------------------

void VideoBios::Service(Regs& regs) {
  switch (regs.ah()) {
    case 0x00:
      SetMode(regs.al());
      return;
    case 0x01:
      SetCursorShape(regs.ch(), regs.cl());
      return;
    case 0x02:
      SetCursorPosition(regs.bh(), regs.dh(), regs.dl());
      return;
    case 0x03: {
      regs.cx = machine_.Read16(bda::kCursorShape);
      regs.dx = machine_.Read16(bda::kCursorPositions + (regs.bh() & 7u) * 2);
      return;
    }
    case 0x05:
      SetActivePage(regs.al());
      return;
    case 0x06:
    case 0x07:
      Scroll(regs, regs.ah() == 0x06);
      return;
    case 0x08:
      ReadCharacter(regs);
      return;
    case 0x09:
    case 0x0A:
      WriteCharacters(regs.bh(), regs.al(), regs.bl(), regs.cx, regs.ah() == 0x09);
      return;
    case 0x0E:
      Teletype(regs.al(), regs.bl());
      return;
    case 0x0F:
      // Bit 7 of AL repeats the keep-memory bit of the last mode set.
      regs.set_al(static_cast<uint8_t>(machine_.Read8(bda::kVideoMode) |
                                       (machine_.Read8(bda::kEgaMisc) & 0x80)));
      regs.set_ah(static_cast<uint8_t>(machine_.Read16(bda::kColumns)));
      regs.set_bh(machine_.Read8(bda::kActivePage));
      return;
    case 0x10:
      Palette(regs);
      return;
    case 0x11:
      CharacterGenerator(regs);
      return;
    case 0x12:
      AlternateSelect(regs);
      return;
    case 0x1A:
      // Display combination: a VGA with a colour analog monitor, no second display.
      if (regs.al() == 0x00) {
        regs.bx = 0x0008;
        regs.set_al(0x1A);
      } else if (regs.al() == 0x01) {
        regs.set_al(0x1A);
      }
      return;
    default:
      return;
  }
}

// --- Palette and DAC (AH=10h) -------------------------------------------------------------------

void VideoBios::Palette(Regs& regs) {
  auto* table = static_cast<uint8_t*>(regs.esPtr);
  switch (regs.al()) {
    case 0x00:
      if (regs.bl() <= 0x14)
        WriteAttribute(regs.bl(), regs.bh());
      return;
    case 0x01:
      WriteAttribute(kOverscanRegister, regs.bh());
      return;
    case 0x02:
      if (table == nullptr)
        return;
      for (uint8_t i = 0; i < 16; ++i)
        WriteAttribute(i, table[i]);
      WriteAttribute(kOverscanRegister, table[16]);
      return;
    case 0x03: {
      // Attribute Mode Control Register (Index 10h) bit 3: attribute bit 7 blinks the foreground
      // (1) or selects the bright backgrounds (0). The BIOS data area keeps the CGA's blink bit.
      if (regs.bl() > 1)
        return;
      const uint8_t control = ReadAttribute(kModeControlRegister);
      WriteAttribute(kModeControlRegister,
                     static_cast<uint8_t>(regs.bl() ? control | 0x08 : control & ~0x08));
      const uint8_t cga = machine_.Read8(bda::kModeControl);
      machine_.Write8(bda::kModeControl,
                      static_cast<uint8_t>(regs.bl() ? cga | 0x20 : cga & ~0x20));
      return;
    }
    case 0x07:
      if (regs.bl() <= 0x14)
        regs.set_bh(ReadAttribute(regs.bl()));
      return;
    case 0x08:
      regs.set_bh(ReadAttribute(kOverscanRegister));
      return;
    case 0x09:
      if (table == nullptr)
        return;
      for (uint8_t i = 0; i < 16; ++i)
        table[i] = ReadAttribute(i);
      table[16] = ReadAttribute(kOverscanRegister);
      return;
    case 0x10:
      machine_.Out8(kDacWriteIndex, regs.bl());
      machine_.Out8(kDacData, regs.dh());
      machine_.Out8(kDacData, regs.ch());
      machine_.Out8(kDacData, regs.cl());
      return;
    case 0x12:
      // The DAC's index advances by itself after every third component.
      if (table == nullptr)
        return;
      machine_.Out8(kDacWriteIndex, regs.bl());
      for (uint32_t i = 0; i < regs.cx * 3u; ++i)
        machine_.Out8(kDacData, table[i]);
      return;
    case 0x15:
      machine_.Out8(kDacReadIndex, regs.bl());
      regs.set_dh(machine_.In8(kDacData));
      regs.set_ch(machine_.In8(kDacData));
      regs.set_cl(machine_.In8(kDacData));
      return;
    case 0x17:
      if (table == nullptr)
        return;
      machine_.Out8(kDacReadIndex, regs.bl());
      for (uint32_t i = 0; i < regs.cx * 3u; ++i)
        table[i] = machine_.In8(kDacData);
      return;
    default:
      return;
  }
}

// --- Alternate select (AH=12h) ------------------------------------------------------------------

void VideoBios::AlternateSelect(Regs& regs) {
  switch (regs.bl()) {
    case 0x10:
      // EGA information: colour mode, 256 KB, no feature bits, the switch settings.
      regs.set_bh(0x00);
      regs.set_bl(0x03);
      regs.set_ch(0x00);
      regs.set_cl(machine_.Read8(bda::kEgaSwitches) & 0x0F);
      return;
    case 0x30: {
      // Scan lines for the next text mode set, in bits 7 and 4 of 0489h: 200 (10), 350 (00),
      // 400 (01).
      if (regs.al() > 2)
        return;
      constexpr uint8_t selection[3] = {0x80, 0x00, 0x10};
      const uint8_t flags = machine_.Read8(bda::kVgaFlags);
      machine_.Write8(bda::kVgaFlags, static_cast<uint8_t>((flags & ~0x90) | selection[regs.al()]));
      regs.set_al(0x12);
      return;
    }
    case 0x31: {
      // Default palette loading at mode sets: on (AL 0) or off (AL 1), bit 3 of 0489h.
      if (regs.al() > 1)
        return;
      const uint8_t flags = machine_.Read8(bda::kVgaFlags);
      machine_.Write8(bda::kVgaFlags,
                      static_cast<uint8_t>(regs.al() ? flags | 0x08 : flags & ~0x08));
      regs.set_al(0x12);
      return;
    }
    default:
      return;
  }
}

}  // namespace zentil::machine
