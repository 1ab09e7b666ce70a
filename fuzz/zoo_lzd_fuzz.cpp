// Feeds arbitrary bytes to ZOO's lzd decoder as a member's packed bytes, and checks that each
// answer is the whole member or "invalid data" with nothing, made the same way twice. A second
// part packs the input with the tests' LZW packer and checks that it comes back.
//
// The first byte steers: bit 0 whether the input is packed instead of decoded. The next two
// bytes are the member's stated size; the rest are the bytes.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_drive.h"
#include "machine/dos/packs/methods.h"
#include "machine/packs/method_encoders.h"

using namespace zentil::machine::packs;
using zentil::fuzzing::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3)
    return 0;
  const std::span<const uint8_t> bytes(data + 3, size - 3);
  if (data[0] & 1) {
    const zentil::testing::Bytes packed = zentil::testing::Lzd(bytes);
    std::vector<uint8_t> out;
    Check(ZooLzd(packed, bytes.size(), out) == MethodResult::kOk);
    Check(std::equal(out.begin(), out.end(), bytes.begin(), bytes.end()));
    return 0;
  }
  const uint64_t stated = data[1] | uint64_t{data[2]} << 8;
  std::vector<uint8_t> out;
  const MethodResult result = ZooLzd(bytes, stated, out);
  Check(result != MethodResult::kUnsupported);
  Check(result == MethodResult::kOk ? out.size() == stated : out.empty());
  std::vector<uint8_t> again;
  Check(ZooLzd(bytes, stated, again) == result && again == out);
  return 0;
}
