#include "machine/vga/vga_text_cells.h"

#include "machine/vga/vga.h"

namespace zentil::machine {

TextCellDecoder::TextCellDecoder(const Vga& vga, BlinkPhase phase) : fonts_(vga.Plane(2)) {
  const Sequencer& seq = vga.sequencer();
  const AttributeController& attr = vga.attribute();
  fontA_ = FontMapOffset(seq.characterMapSelect.mapA());
  fontB_ = FontMapOffset(seq.characterMapSelect.mapB());
  cellHeight_ = vga.crtc().maximumScanLine.maximumScanLine() + 1u;
  blinkEnable_ = attr.modeControl.blinkEnable();
  blinkVisible_ =
      phase == BlinkPhase::kShown || (vga.FrameNumber() / Vga::kBlinkHalfPeriodFrames) % 2 == 0;
  planeEnable_ = attr.colorPlaneEnable.colorPlaneEnable();
}

DacColour AttributeColour(const Vga& vga, uint8_t paletteRegister) {
  return PixelColour(vga, vga.attribute().DacIndex(paletteRegister & 0x0F));
}

DacColour PixelColour(const Vga& vga, uint8_t value) {
  const Dac& dac = vga.dac();
  return dac.entries[value & dac.pelMask];
}

}  // namespace zentil::machine
