// The VGA graphics controller (3CEh index, 3CFh data): how CPU writes combine with the latches and
// the set/reset value, how CPU reads choose a plane, and where display memory appears in the CPU's
// address space.
#pragma once

#include <cstdint>
#include <type_traits>

#include "machine/vga/bits.h"

namespace zentil::machine {

struct GraphicsController {
  // Set/Reset Register (Index 00h): the colour that write modes 0 and 3 put into the planes.
  struct SetReset {
    uint8_t raw = 0x00;
    uint8_t setReset() const { return Bits<0, 4>(raw); }
  };

  // Enable Set/Reset Register (Index 01h): planes that take set/reset instead of CPU data in
  // write mode 0.
  struct EnableSetReset {
    uint8_t raw = 0x00;
    uint8_t enableSetReset() const { return Bits<0, 4>(raw); }
  };

  // Color Compare Register (Index 02h)
  struct ColorCompare {
    uint8_t raw = 0x00;
    uint8_t colorCompare() const { return Bits<0, 4>(raw); }
  };

  // Data Rotate Register (Index 03h)
  enum class LogicalOperation : uint8_t { kReplace = 0, kAnd = 1, kOr = 2, kXor = 3 };
  struct DataRotate {
    uint8_t raw = 0x00;
    uint8_t rotateCount() const { return Bits<0, 3>(raw); }
    LogicalOperation logicalOperation() const {
      return static_cast<LogicalOperation>(Bits<3, 2>(raw));
    }
  };

  // Read Map Select Register (Index 04h)
  struct ReadMapSelect {
    uint8_t raw = 0x00;
    uint8_t readMapSelect() const { return Bits<0, 2>(raw); }
  };

  // Graphics Mode Register (Index 05h)
  struct GraphicsMode {
    uint8_t raw = 0x10;
    uint8_t writeMode() const { return Bits<0, 2>(raw); }
    // 1: reads return the colour compare of the four latches instead of one plane.
    bool readMode() const { return Flag<3>(raw); }
    // 1: CPU reads pick plane 0/2 at even and 1/3 at odd addresses.
    bool hostOddEven() const { return Flag<4>(raw); }
    // The shift registers interleave two bits per pixel from planes 0/1 and 2/3 (CGA modes).
    bool shiftRegisterInterleave() const { return Flag<5>(raw); }
    // The shift registers send eight-bit pixels, one from each plane in turn (256 colours).
    bool shift256() const { return Flag<6>(raw); }
  };

  // Miscellaneous Graphics Register (Index 06h)
  struct Miscellaneous {
    uint8_t raw = 0x0E;
    bool alphanumericDisable() const { return Flag<0>(raw); }
    bool chainOddEven() const { return Flag<1>(raw); }
    // 0: A0000h-BFFFFh, 1: A0000h-AFFFFh, 2: B0000h-B7FFFh, 3: B8000h-BFFFFh.
    uint8_t memoryMapSelect() const { return Bits<2, 2>(raw); }
  };

  // Color Don't Care Register (Index 07h)
  struct ColorDontCare {
    uint8_t raw = 0x00;
    uint8_t colorDontCare() const { return Bits<0, 4>(raw); }
  };

  // Bit Mask Register (Index 08h): bits taken from the computed value; the others keep the latch.
  struct BitMask {
    uint8_t raw = 0xFF;
  };

  // Graphics Controller Address Register (3CEh)
  uint8_t index = 0;
  SetReset setReset;
  EnableSetReset enableSetReset;
  ColorCompare colorCompare;
  DataRotate dataRotate;
  ReadMapSelect readMapSelect;
  GraphicsMode graphicsMode;
  Miscellaneous miscellaneous;
  ColorDontCare colorDontCare;
  BitMask bitMask;

  // The register the index selects; 0FFh is read and writes are dropped for an index past 08h.
  // Inline, since a 16-colour drawing writes three registers for every pixel.
  uint8_t ReadData() const {
    const uint8_t* raw = Register(*this, index);
    return raw ? *raw : uint8_t{0xFF};
  }
  void WriteData(uint8_t value) {
    if (uint8_t* raw = Register(*this, index))
      *raw = value;
  }

 private:
  template <typename G>
  using RawOf = std::conditional_t<std::is_const_v<G>, const uint8_t*, uint8_t*>;
  template <typename G>
  static RawOf<G> Register(G& gc, uint8_t index) {
    using Raw = RawOf<G>;
    switch (index) {
      case 0x00:
        return Raw{&gc.setReset.raw};
      case 0x01:
        return Raw{&gc.enableSetReset.raw};
      case 0x02:
        return Raw{&gc.colorCompare.raw};
      case 0x03:
        return Raw{&gc.dataRotate.raw};
      case 0x04:
        return Raw{&gc.readMapSelect.raw};
      case 0x05:
        return Raw{&gc.graphicsMode.raw};
      case 0x06:
        return Raw{&gc.miscellaneous.raw};
      case 0x07:
        return Raw{&gc.colorDontCare.raw};
      case 0x08:
        return Raw{&gc.bitMask.raw};
      default:
        return Raw{nullptr};
    }
  }
};

}  // namespace zentil::machine
