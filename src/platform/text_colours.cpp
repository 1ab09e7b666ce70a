#include "platform/text_colours.h"

#include <array>
#include <climits>
#include <cstddef>

namespace zentil {

namespace {

// Two thirds of full intensity for a primary, one third for the bright bit: the EGA colours of
// the text palette.
constexpr std::array<Rgb24, 16> kTextColours = {{
    {0, 0, 0},
    {0, 0, 170},
    {0, 170, 0},
    {0, 170, 170},
    {170, 0, 0},
    {170, 0, 170},
    {170, 85, 0},
    {170, 170, 170},
    {85, 85, 85},
    {85, 85, 255},
    {85, 255, 85},
    {85, 255, 255},
    {255, 85, 85},
    {255, 85, 255},
    {255, 255, 85},
    {255, 255, 255},
}};

// ANSI colour number 0..7 to the PC colour number.
constexpr std::array<uint8_t, 8> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

Rgb24 TextColour(uint8_t colour) {
  return kTextColours[colour & 0x0F];
}

uint8_t NearestTextColour(Rgb24 c) {
  uint8_t best = 0;
  int bestDistance = INT_MAX;
  for (uint8_t i = 0; i < kTextColours.size(); ++i) {
    const Rgb24& t = kTextColours[i];
    const int distance = (c.red - t.red) * (c.red - t.red) +
                         (c.green - t.green) * (c.green - t.green) +
                         (c.blue - t.blue) * (c.blue - t.blue);
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

Rgb24 TerminalColour256(uint8_t n) {
  if (n < 16)
    return kTextColours[kAnsiToPc[n & 7] + (n & 8)];
  if (n < 232) {
    constexpr std::array<int, 6> kSteps = {0, 95, 135, 175, 215, 255};
    const int cube = n - 16;
    return {kSteps[static_cast<size_t>(cube / 36)], kSteps[static_cast<size_t>(cube / 6 % 6)],
            kSteps[static_cast<size_t>(cube % 6)]};
  }
  const int grey = 8 + 10 * (n - 232);
  return {grey, grey, grey};
}

}  // namespace zentil
