// How the run reads the art it shows, set from the command line before the program starts and
// the same for every piece: whether SAUCE font names and letter widths are honoured, and whether
// ANSI is read as today's drawing programs write it.
#pragma once

#include <cstdint>

namespace zentil {

enum class SauceFonts : uint8_t {
  kSauce,  // the font a SAUCE record names, in the letter width it asks for
  kVga,    // every piece in the viewer's font and 8-pixel cells
};

enum class AnsiReading : uint8_t {
  kClassic,  // the interpreter's own reading, sequence for sequence
  kModern,   // private sequences, 24-bit colours and a SAUCE record without an end-of-file mark
             // read as today's drawing programs mean them
};

struct ArtReading {
  SauceFonts fonts = SauceFonts::kSauce;
  AnsiReading ansi = AnsiReading::kClassic;
};

extern ArtReading artReading;

}  // namespace zentil
