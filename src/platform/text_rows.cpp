#include "platform/text_rows.h"

#include "machine/cpu.h"
#include "platform/pc.h"

namespace zentil {

namespace {

// Bit 5 of the cursor start line turns the cursor off.
constexpr uint8_t kCursorOff = 0x20;

void VideoService(machine::Regs& r) {
  Pc().Int(0x10, r);
}

void SetCursorOff(bool off) {
  machine::Regs r;
  r.ax = 0x0300;  // read cursor position and shape, page 0
  r.bx = 0;
  VideoService(r);
  const uint8_t start =
      off ? static_cast<uint8_t>(r.ch() | kCursorOff) : static_cast<uint8_t>(r.ch() & ~kCursorOff);
  r.ax = 0x0100;
  r.set_ch(start);
  VideoService(r);
}

}  // namespace

void SetTextRows(uint8_t rows) {
  machine::Regs r;
  r.ax = 0x0083;  // mode 3, display memory kept
  VideoService(r);

  r = {};
  r.ax = 0x1200;
  if (rows == 12 || rows == 14) {
    r.set_al(0);  // 200 scan lines
  } else if (rows == 21 || rows == 43) {
    r.set_al(1);  // 350
  } else {
    r.set_al(2);  // 400
  }
  r.set_bl(0x30);
  VideoService(r);

  r = {};
  if (rows == 43 || rows == 50) {
    r.ax = 0x1112;  // ROM 8 x 8
  } else if (rows == 14 || rows == 28) {
    r.ax = 0x1111;  // ROM 8 x 14
  } else {
    r.ax = 0x1114;  // ROM 8 x 16
  }
  r.set_bl(0);
  VideoService(r);
}

void ShowCursor() {
  SetCursorOff(false);
}

void HideCursor() {
  SetCursorOff(true);
}

}  // namespace zentil
