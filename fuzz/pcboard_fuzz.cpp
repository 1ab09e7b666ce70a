// Feeds arbitrary bytes to the PCBoard decoder and checks the picture it makes (art_fuzz.h). The
// first byte chooses the width the SAUCE record would give, 1 to 320 columns; the rest is the
// file.
#include "art_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  const auto width = static_cast<uint16_t>(1 + data[0] * 319 / 255);
  zentil::fuzzing::CheckDecoder(data + 1, size - 1, [width](std::span<const uint8_t> file) {
    return zentil::DecodePcBoard(file, width);
  });
  return 0;
}
