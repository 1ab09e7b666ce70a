// The VGA DAC: 256 colour registers of three 6-bit intensities, reached through a read index
// (3C7h), a write index (3C8h) and one data port (3C9h) that steps red, green, blue and then on to
// the next entry; and the pixel mask (3C6h).
#pragma once

#include <array>
#include <cstdint>

namespace zentil::machine {

// One colour register: red, green and blue intensities 0..63.
struct DacColour {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  friend bool operator==(DacColour, DacColour) = default;
};

struct Dac {
  // The power-on contents: the 64 colours of the EGA's rgbRGB signals in entries 0-63, as the
  // 16-colour modes expect them, and black above.
  static std::array<DacColour, 256> DefaultEntries();

  // A 6-bit intensity on the 8-bit scale of a frame: 0 -> 0, 63 -> 255.
  static constexpr uint8_t Expand(uint8_t intensity) {
    const unsigned v = intensity & 0x3Fu;
    return static_cast<uint8_t>((v << 2) | (v >> 4));
  }

  // DAC State Register (3C7h read): what the data port did last.
  enum class State : uint8_t { kWrite = 0x00, kRead = 0x03 };

  std::array<DacColour, 256> entries = DefaultEntries();
  // PEL Mask Register (3C6h): ANDed with every pixel's DAC index.
  uint8_t pelMask = 0xFF;
  // DAC Address Read Mode Register (3C7h write)
  uint8_t readIndex = 0;
  // DAC Address Write Mode Register (3C8h)
  uint8_t writeIndex = 0;
  uint8_t readComponent = 0;   // 0 red, 1 green, 2 blue
  uint8_t writeComponent = 0;  // 0 red, 1 green, 2 blue
  // A written entry takes effect only when its blue component arrives.
  std::array<uint8_t, 3> pending{};
  State state = State::kWrite;

  void SetReadIndex(uint8_t index);
  void SetWriteIndex(uint8_t index);
  uint8_t ReadData();
  void WriteData(uint8_t value);
};

}  // namespace zentil::machine
