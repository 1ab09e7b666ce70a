// Feeds arbitrary bytes to the iCE Draw IDF decoder and checks the picture it makes
// (art_fuzz.h). An IDF ends with 4,144 bytes of font and palette, more than the inputs the
// fuzzer makes: when the first byte is odd, the rest is followed by them, so that the decoder
// finds a font and the cells end where it starts; otherwise the rest is the whole file.
#include <vector>

#include "art_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  std::vector<uint8_t> file(data + 1, data + size);
  if (data[0] & 1)
    file.insert(file.end(), 4096 + 48, 0x15);
  zentil::fuzzing::CheckDecoder(file.data(), file.size(), [](std::span<const uint8_t> bytes) {
    return zentil::DecodeIdf(bytes);
  });
  return 0;
}
