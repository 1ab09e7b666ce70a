// Feeds arbitrary bytes to the ArtWorx ADF decoder and checks the picture it makes (art_fuzz.h).
// The cells of an ADF start after 4,289 bytes of header, palette and font, beyond the inputs the
// fuzzer makes: when the first byte is odd, the rest follows such a header, so that the cells
// are reached; otherwise the rest is the whole file.
#include <vector>

#include "art_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  std::vector<uint8_t> file;
  if (data[0] & 1) {
    file.assign(1 + 64 * 3 + 4096, 0x2A);
    file[0] = 1;
  }
  file.insert(file.end(), data + 1, data + size);
  zentil::fuzzing::CheckDecoder(file.data(), file.size(), [](std::span<const uint8_t> bytes) {
    return zentil::DecodeAdf(bytes);
  });
  return 0;
}
