// TundraDraw TND: 18h and "TUNDRA24", then a stream of characters 80 columns wide in which four
// bytes are commands: 01h moves the cursor (row and column as 32-bit big-endian numbers), 02h,
// 04h and 06h draw the character after them in a new foreground, background or both, each a
// 24-bit colour as a 32-bit big-endian number.
//
// The text modes show 16 colours: the 16 that the picture's cells use most become the palette,
// and every cell's colour is taken to the nearest of them. A colour that is one of the 16 the
// text modes start with keeps its colour number, so a picture drawn in those is told in the same
// attributes as a BIN of it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include "viewer/formats/art.h"

namespace zentil {

namespace {

constexpr size_t kHeaderBytes = 9;
constexpr uint16_t kColumns = 80;

constexpr uint8_t kPosition = 1;
constexpr uint8_t kForeground = 2;
constexpr uint8_t kBackground = 4;
constexpr uint8_t kBoth = 6;

using Rgb = uint32_t;  // 0x00RRGGBB

constexpr Rgb kLightGrey = 0xAAAAAA;
constexpr Rgb kRegisterBits = 0xFCFCFC;
constexpr Rgb kBlack = 0x000000;

// The colours the text modes start with, in colour-number order.
constexpr std::array<Rgb, 16> kStandardColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

uint32_t BigEndian32(std::span<const uint8_t> file, size_t offset) {
  uint32_t value = 0;
  for (size_t k = 0; k < 4; ++k)
    value = value << 8 | (offset + k < file.size() ? file[offset + k] : 0u);
  return value;
}

struct TundraCell {
  uint8_t ch = 0;
  bool written = false;
  Rgb foreground = kBlack;
  Rgb background = kBlack;
};

// The 16 colours the cells use most, each colour counted once for every cell that shows it as
// its foreground or its background; equal counts go to the colour seen first.
std::vector<Rgb> MostUsed(const std::vector<TundraCell>& cells) {
  std::unordered_map<Rgb, std::pair<uint32_t, uint32_t>> uses;  // count, first seen
  uint32_t order = 0;
  const auto count = [&](Rgb c) {
    auto [it, inserted] = uses.try_emplace(c, 0u, order);
    if (inserted)
      ++order;
    ++it->second.first;
  };
  for (const TundraCell& cell : cells) {
    if (!cell.written)
      continue;
    count(cell.foreground);
    count(cell.background);
  }
  std::vector<std::pair<Rgb, std::pair<uint32_t, uint32_t>>> ranked(uses.begin(), uses.end());
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    if (a.second.first != b.second.first)
      return a.second.first > b.second.first;
    return a.second.second < b.second.second;
  });
  std::vector<Rgb> chosen;
  for (size_t i = 0; i < ranked.size() && i < 16; ++i)
    chosen.push_back(ranked[i].first);
  return chosen;
}

struct NumberedColours {
  std::array<Rgb, 16> colours{};
  std::array<bool, 16> taken{};  // the number holds one of the chosen colours
};

// The colour numbers of the chosen colours: a standard colour keeps its own number, the others
// fill the numbers left free in order. Numbers left over stay black and are never chosen.
NumberedColours AssignNumbers(const std::vector<Rgb>& chosen) {
  NumberedColours numbered;
  std::array<Rgb, 16>& palette = numbered.colours;
  std::array<bool, 16>& taken = numbered.taken;
  std::vector<Rgb> others;
  for (const Rgb c : chosen) {
    // Compared as the colour registers hold them: a file that took its colours from the
    // registers (A8h for AAh) still names the standard ones.
    const auto* standard = std::find_if(kStandardColours.begin(), kStandardColours.end(),
                                        [c](Rgb s) { return (s & kRegisterBits) == c; });
    const auto number = static_cast<size_t>(standard - kStandardColours.begin());
    if (standard != kStandardColours.end() && !taken[number]) {
      palette[number] = c;
      taken[number] = true;
    } else {
      others.push_back(c);
    }
  }
  size_t next = 0;
  for (const Rgb c : others) {
    while (taken[next])
      ++next;
    palette[next] = c;
    taken[next] = true;
  }
  return numbered;
}

int32_t Component(Rgb c, int shift) {
  return static_cast<int32_t>((c >> shift) & 0xFF);
}

uint8_t Nearest(Rgb c, const NumberedColours& palette) {
  uint8_t best = 0;
  int64_t bestDistance = std::numeric_limits<int64_t>::max();
  for (size_t i = 0; i < 16; ++i) {
    if (!palette.taken[i])
      continue;
    int64_t d = 0;
    for (const int shift : {16, 8, 0}) {
      const int64_t delta = Component(c, shift) - Component(palette.colours[i], shift);
      d += delta * delta;
    }
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<uint8_t>(i);
    }
  }
  return best;
}

}  // namespace

ArtPicture DecodeTundra(std::span<const uint8_t> file) {
  ArtPicture picture;
  picture.iceColours = true;

  std::vector<TundraCell> cells;
  uint32_t rows = 0;
  uint32_t x = 0;
  uint32_t y = 0;
  Rgb foreground = kLightGrey;
  Rgb background = kBlack;
  const auto draw = [&](uint8_t ch) {
    if (x < kColumns && y < kArtMaxRows) {
      if (y >= rows) {
        rows = y + 1;
        cells.resize(size_t{rows} * kColumns);
      }
      // The colour registers hold six bits a component: colours that differ only below them
      // are one colour on the screen, and are counted as one.
      cells[size_t{y} * kColumns + x] = {ch, true, foreground & kRegisterBits,
                                         background & kRegisterBits};
    }
    if (++x >= kColumns) {
      x = 0;
      y = std::min(y + 1, kArtMaxRows);
    }
  };

  const size_t end = ArtDataEnd(file);
  size_t i = kHeaderBytes;
  while (i < end) {
    const uint8_t b = file[i];
    switch (b) {
      case kPosition:
        if (i + 8 >= end) {
          i = end;  // cut short: nothing more to draw
          break;
        }
        y = std::min(BigEndian32(file, i + 1), kArtMaxRows);
        x = std::min<uint32_t>(BigEndian32(file, i + 5), kColumns);
        i += 9;
        break;
      case kForeground:
      case kBackground:
        if (i + 5 >= end) {
          i = end;
          break;
        }
        (b == kForeground ? foreground : background) = BigEndian32(file, i + 2) & 0xFFFFFF;
        draw(file[i + 1]);
        i += 6;
        break;
      case kBoth:
        if (i + 9 >= end) {
          i = end;
          break;
        }
        foreground = BigEndian32(file, i + 2) & 0xFFFFFF;
        background = BigEndian32(file, i + 6) & 0xFFFFFF;
        draw(file[i + 1]);
        i += 10;
        break;
      default:
        draw(b);
        ++i;
        break;
    }
  }

  const std::vector<Rgb> chosen = MostUsed(cells);
  const NumberedColours numbered = AssignNumbers(chosen);
  const std::array<Rgb, 16>& palette = numbered.colours;
  picture.hasPalette = true;
  for (size_t k = 0; k < 16; ++k) {
    picture.palette[k * 3] = static_cast<uint8_t>(Component(palette[k], 16) >> 2);
    picture.palette[k * 3 + 1] = static_cast<uint8_t>(Component(palette[k], 8) >> 2);
    picture.palette[k * 3 + 2] = static_cast<uint8_t>(Component(palette[k], 0) >> 2);
  }

  CellGrid grid(kColumns);
  for (uint32_t row = 0; row < rows; ++row) {
    for (uint32_t column = 0; column < kColumns; ++column) {
      const TundraCell& cell = cells[size_t{row} * kColumns + column];
      if (!cell.written)
        continue;
      const uint8_t f = Nearest(cell.foreground, numbered);
      const uint8_t g = Nearest(cell.background, numbered);
      grid.Put(column, row, cell.ch, static_cast<uint8_t>(f | g << 4));
    }
  }
  grid.MoveInto(picture, rows);
  return picture;
}

}  // namespace zentil
