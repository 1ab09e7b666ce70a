// Feeds arbitrary bytes to the XBin decoder and checks the picture it makes (art_fuzz.h).
#include "art_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zentil::fuzzing::CheckDecoder(
      data, size, [](std::span<const uint8_t> file) { return zentil::DecodeXBin(file); });
  return 0;
}
