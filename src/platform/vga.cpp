#include "platform/vga.h"

#include "platform/pc.h"

namespace zentil {

namespace {

constexpr uint16_t kAttributeWrite = 0x3C0;
constexpr uint16_t kAttributeRead = 0x3C1;
constexpr uint8_t kPaletteAddressSource = 0x20;  // the display keeps the palette registers
constexpr uint8_t kModeControl = 0x10;
constexpr uint8_t kLineGraphics = 0x04;
constexpr uint8_t kPixelPanning = 0x13;
constexpr uint16_t kMiscWrite = 0x3C2;
constexpr uint16_t kMiscRead = 0x3CC;
constexpr uint8_t kClockSelect = 0x0C;
constexpr uint8_t kClock28MHz = 0x04;
constexpr uint16_t kSequencerIndex = 0x3C4;
constexpr uint16_t kSequencerData = 0x3C5;
constexpr uint8_t kEightDotClocks = 0x01;
constexpr uint16_t kDacReadIndex = 0x3C7;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint16_t kCrtcIndex = 0x3D4;
constexpr uint16_t kCrtcData = 0x3D5;
constexpr uint16_t kInputStatus1 = 0x3DA;
constexpr uint8_t kVerticalRetrace = 0x08;

constexpr uint32_t kColumnsWord = 0x44A;  // BIOS data area 0040h:004Ah
constexpr uint32_t kGraphicsSegment = 0xA0000;

uint8_t StepToward(uint8_t value, uint8_t target) {
  if (value > target)
    return static_cast<uint8_t>(value - 1);
  if (value < target)
    return static_cast<uint8_t>(value + 1);
  return value;
}

}  // namespace

void SetVideoMode(uint8_t mode) {
  machine::Regs r;
  r.ax = mode;  // AH 00h
  Pc().Int(0x10, r);
}

uint16_t LastColumnIndex() {
  return static_cast<uint16_t>(Pc().Read16(kColumnsWord) - 1);
}

void WaitVerticalRetrace() {
  machine::Machine& pc = Pc();
  // Each read costs bus time, so the loops themselves move the clock to the retrace: first out of
  // one under way, then into the next.
  pc.PollUntil(kInputStatus1, kVerticalRetrace, 0);
  pc.PollUntil(kInputStatus1, kVerticalRetrace, kVerticalRetrace);
}

void ReadDacEntry(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue) {
  machine::Machine& pc = Pc();
  pc.Out8(kDacReadIndex, index);
  red = pc.In8(kDacData);
  green = pc.In8(kDacData);
  blue = pc.In8(kDacData);
}

void WriteDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  machine::Machine& pc = Pc();
  pc.Out8(kDacWriteIndex, index);
  pc.Out8(kDacData, red);
  pc.Out8(kDacData, green);
  pc.Out8(kDacData, blue);
}

void StepDacEntryToward(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  uint8_t r = 0, g = 0, b = 0;
  ReadDacEntry(index, r, g, b);
  WriteDacEntry(index, StepToward(r, red), StepToward(g, green), StepToward(b, blue));
}

void ReadDacTable(DacTable& table) {
  for (int i = 0; i < 256; ++i) {
    ReadDacEntry(static_cast<uint8_t>(i), table[i * 3], table[i * 3 + 1], table[i * 3 + 2]);
  }
}

void WriteDacTable(const DacTable& table) {
  // Written from a copy taken on entry, so that a table changed while the 1,024 port writes run
  // (an interrupt handler may change it) still reaches the registers as one picture.
  const DacTable copy = table;
  for (int i = 0; i < 256; ++i) {
    WriteDacEntry(static_cast<uint8_t>(i), copy[i * 3], copy[i * 3 + 1], copy[i * 3 + 2]);
  }
}

void SetHorizontalPanning(uint8_t pixels) {
  machine::Machine& pc = Pc();
  // Register 13h with the palette address source bit set, so the display stays on.
  pc.Out8(kAttributeWrite, 0x33);
  pc.Out8(kAttributeWrite, pixels);
}

uint8_t ReadPaletteRegister(uint8_t index) {
  machine::Machine& pc = Pc();
  pc.In8(kInputStatus1);  // the flip-flop to the index state
  pc.Out8(kAttributeWrite, static_cast<uint8_t>(kPaletteAddressSource | (index & 0x0F)));
  const uint8_t value = pc.In8(kAttributeRead);
  pc.In8(kInputStatus1);
  return value;
}

void SetColourPlaneEnable(uint8_t planes) {
  machine::Machine& pc = Pc();
  pc.In8(kInputStatus1);
  pc.Out8(kAttributeWrite, kPaletteAddressSource | 0x12);
  pc.Out8(kAttributeWrite, static_cast<uint8_t>(planes & 0x0F));
  pc.In8(kInputStatus1);
}

void SetNineDotCharacters() {
  machine::Machine& pc = Pc();
  // Sequencer Reset Register (Index 00h): a synchronous reset while the dot clock changes.
  pc.Out8(kSequencerIndex, 0x00);
  pc.Out8(kSequencerData, 0x01);
  // Clocking Mode Register (Index 01h): bit 0 clear gives 9-dot character clocks.
  pc.Out8(kSequencerIndex, 0x01);
  const uint8_t clocking = pc.In8(kSequencerData);
  pc.Out8(kSequencerData, static_cast<uint8_t>(clocking & ~kEightDotClocks));
  const uint8_t misc = pc.In8(kMiscRead);
  pc.Out8(kMiscWrite, static_cast<uint8_t>((misc & ~kClockSelect) | kClock28MHz));
  pc.Out8(kSequencerIndex, 0x00);
  pc.Out8(kSequencerData, 0x03);

  pc.In8(kInputStatus1);
  pc.Out8(kAttributeWrite, kPaletteAddressSource | kModeControl);
  const uint8_t mode = pc.In8(kAttributeRead);
  pc.Out8(kAttributeWrite, static_cast<uint8_t>(mode | kLineGraphics));
  pc.Out8(kAttributeWrite, kPaletteAddressSource | kPixelPanning);
  pc.Out8(kAttributeWrite, 0x08);
  pc.In8(kInputStatus1);
}

uint8_t PanningFor(uint8_t dots, uint8_t cellDots) {
  if (cellDots == 9)
    return static_cast<uint8_t>(dots == 0 ? 8 : dots - 1);
  return static_cast<uint8_t>(dots & 7);
}

void SetPresetRowScan(uint8_t rows) {
  machine::Machine& pc = Pc();
  pc.Out8(kCrtcIndex, 0x08);
  pc.Out8(kCrtcData, rows);
}

void SetRowOffset(uint8_t words) {
  machine::Machine& pc = Pc();
  pc.Out8(kCrtcIndex, 0x13);
  pc.Out8(kCrtcData, words);
}

void PutPlanarPixel(uint16_t x, uint16_t y, uint8_t colour) {
  // Enable Set/Reset: all four planes from Set/Reset; Set/Reset: the colour; Bit Mask: only this
  // pixel's bit. The read loads the latches, which supply the byte's other seven pixels on the
  // write.
  const uint32_t address = kGraphicsSegment + uint32_t{y} * 80 + x / 8u;
  Pc().PlotSetResetPixel(address, colour, static_cast<uint8_t>(0x80 >> (x & 7)));
}

}  // namespace zentil
