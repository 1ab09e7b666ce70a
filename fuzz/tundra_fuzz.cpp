// Feeds arbitrary bytes to the TundraDraw decoder and checks the picture it makes (art_fuzz.h).
#include "art_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zentil::fuzzing::CheckDecoder(
      data, size, [](std::span<const uint8_t> file) { return zentil::DecodeTundra(file); });
  return 0;
}
