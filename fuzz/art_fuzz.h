// What the art format fuzzers check of every picture a decoder makes from arbitrary bytes: its
// size fields agree with the cells it holds, the font is as large as its header fields say, and
// decoding the same bytes again gives the same picture. Reads or writes past a buffer are
// AddressSanitizer's to find; a decoder that looped without end would time out.
#pragma once

#include <cstdlib>
#include <span>

#include "viewer/formats/art.h"

namespace zentil::fuzzing {

inline void CheckArt(bool condition) {
  if (!condition)
    std::abort();
}

template <class Decode>
void CheckDecoder(const uint8_t* data, size_t size, Decode decode) {
  const std::span<const uint8_t> file(data, size);
  const ArtPicture p = decode(file);
  CheckArt(p.width >= 1 && p.width <= kArtMaxWidth);
  CheckArt(p.height <= kArtMaxRows);
  CheckArt(p.cells.size() % (2u * p.width) == 0);
  CheckArt(p.CellRows() <= p.height);
  CheckArt(p.fontHeight <= 32);
  CheckArt(p.font.size() == size_t{p.fontChars} * p.fontHeight);
  CheckArt(p.fontHeight == 0 || p.fontChars == 256 || p.fontChars == 512);
  for (const uint8_t component : p.palette)
    CheckArt(component < 64);
  const ArtPicture again = decode(file);
  CheckArt(again.cells == p.cells && again.height == p.height && again.font == p.font &&
           again.palette == p.palette);
}

}  // namespace zentil::fuzzing
