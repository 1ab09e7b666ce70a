#include "machine/vga/vga_crtc.h"

namespace zentil::machine {

namespace {

template <typename C>
auto* Register(C& crtc, uint8_t index) {
  using Raw = decltype(&crtc.horizontalTotal.raw);
  switch (index) {
    case 0x00:
      return Raw{&crtc.horizontalTotal.raw};
    case 0x01:
      return Raw{&crtc.endHorizontalDisplay.raw};
    case 0x02:
      return Raw{&crtc.startHorizontalBlanking.raw};
    case 0x03:
      return Raw{&crtc.endHorizontalBlanking.raw};
    case 0x04:
      return Raw{&crtc.startHorizontalRetrace.raw};
    case 0x05:
      return Raw{&crtc.endHorizontalRetrace.raw};
    case 0x06:
      return Raw{&crtc.verticalTotal.raw};
    case 0x07:
      return Raw{&crtc.overflow.raw};
    case 0x08:
      return Raw{&crtc.presetRowScan.raw};
    case 0x09:
      return Raw{&crtc.maximumScanLine.raw};
    case 0x0A:
      return Raw{&crtc.cursorStart.raw};
    case 0x0B:
      return Raw{&crtc.cursorEnd.raw};
    case 0x0C:
      return Raw{&crtc.startAddressHigh.raw};
    case 0x0D:
      return Raw{&crtc.startAddressLow.raw};
    case 0x0E:
      return Raw{&crtc.cursorLocationHigh.raw};
    case 0x0F:
      return Raw{&crtc.cursorLocationLow.raw};
    case 0x10:
      return Raw{&crtc.verticalRetraceStart.raw};
    case 0x11:
      return Raw{&crtc.verticalRetraceEnd.raw};
    case 0x12:
      return Raw{&crtc.verticalDisplayEnd.raw};
    case 0x13:
      return Raw{&crtc.offset.raw};
    case 0x14:
      return Raw{&crtc.underlineLocation.raw};
    case 0x15:
      return Raw{&crtc.startVerticalBlanking.raw};
    case 0x16:
      return Raw{&crtc.endVerticalBlanking.raw};
    case 0x17:
      return Raw{&crtc.modeControl.raw};
    case 0x18:
      return Raw{&crtc.lineCompare.raw};
    default:
      return Raw{nullptr};
  }
}

constexpr uint8_t kLineCompare8 = 0x10;

}  // namespace

uint8_t Crtc::ReadData() const {
  const uint8_t* raw = Register(*this, index);
  return raw ? *raw : uint8_t{0xFF};
}

void Crtc::WriteData(uint8_t value) {
  uint8_t* raw = Register(*this, index);
  if (raw == nullptr)
    return;
  if (verticalRetraceEnd.protect() && index <= 0x07) {
    // The protect bit keeps old software from upsetting the timing; the line compare bit in the
    // overflow register stays writable so split screens still work.
    if (index == 0x07) {
      *raw = static_cast<uint8_t>((*raw & ~kLineCompare8) | (value & kLineCompare8));
    }
    return;
  }
  *raw = value;
}

uint16_t Crtc::StartAddress() const {
  return static_cast<uint16_t>((startAddressHigh.raw << 8) | startAddressLow.raw);
}

uint16_t Crtc::CursorLocation() const {
  return static_cast<uint16_t>((cursorLocationHigh.raw << 8) | cursorLocationLow.raw);
}

uint32_t Crtc::VerticalTotalLines() const {
  return verticalTotal.raw + (overflow.verticalTotal8() ? 0x100u : 0u) +
         (overflow.verticalTotal9() ? 0x200u : 0u) + 2u;
}

uint32_t Crtc::VerticalDisplayLines() const {
  return verticalDisplayEnd.raw + (overflow.verticalDisplayEnd8() ? 0x100u : 0u) +
         (overflow.verticalDisplayEnd9() ? 0x200u : 0u) + 1u;
}

uint32_t Crtc::VerticalRetraceStartLine() const {
  return verticalRetraceStart.raw + (overflow.verticalRetraceStart8() ? 0x100u : 0u) +
         (overflow.verticalRetraceStart9() ? 0x200u : 0u);
}

uint32_t Crtc::LineCompareLine() const {
  return lineCompare.raw + (overflow.lineCompare8() ? 0x100u : 0u) +
         (maximumScanLine.lineCompare9() ? 0x200u : 0u);
}

}  // namespace zentil::machine
