// Feeds arbitrary bytes to PKZIP 1.x's shrink, reduce and implode decoders as a member's packed
// bytes, and checks that each answer is the whole member or "invalid data" with nothing, made
// the same way twice. A second part packs the input with the tests' packers and checks that
// every method gives it back.
//
// The first byte steers: bits 0-2 the method (shrink, reduce with factor 1 to 4, implode),
// bits 3-4 implode's flags (8 KB dictionary, three trees), bits 5 and 6 both set that the input
// is packed instead of decoded (a quarter of the inputs: the packers take longer). The next two
// bytes are the member's stated size; the rest are the bytes.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_drive.h"
#include "machine/dos/packs/methods.h"
#include "machine/packs/method_encoders.h"

namespace {

using namespace zentil::machine::packs;
using zentil::fuzzing::Check;

MethodResult Decode(int method, uint16_t flags, std::span<const uint8_t> packed, uint64_t size,
                    std::vector<uint8_t>& out) {
  if (method == 0)
    return Unshrink(packed, size, out);
  if (method <= 4)
    return Unreduce(packed, size, method, out);
  return Explode(packed, size, flags, out);
}

// The reduce packer tries every distance, so the inputs packed are kept short.
constexpr size_t kMaxPackedInput = 256;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3)
    return 0;
  const int method = (data[0] & 7) % 6;
  const auto flags = static_cast<uint16_t>((data[0] >> 2) & 6);
  const std::span<const uint8_t> bytes(data + 3, size - 3);

  if ((data[0] & 0x60) == 0x60) {
    const std::span<const uint8_t> input = bytes.first(std::min(bytes.size(), kMaxPackedInput));
    zentil::testing::Bytes packed;
    if (method == 0)
      packed = zentil::testing::Shrink(input, {.partialClearEvery = 1 + data[1] % 64});
    else if (method <= 4)
      packed = zentil::testing::Reduce(input, method);
    else
      packed = zentil::testing::Implode(input, {.bigDictionary = (flags & 2) != 0,
                                                .literalTree = (flags & 4) != 0,
                                                .matchZerosBeforeStart = (data[1] & 1) != 0});
    std::vector<uint8_t> out;
    Check(Decode(method, flags, packed, input.size(), out) == MethodResult::kOk);
    Check(std::equal(out.begin(), out.end(), input.begin(), input.end()));
    return 0;
  }

  const uint64_t stated = data[1] | uint64_t{data[2]} << 8;
  std::vector<uint8_t> out;
  const MethodResult result = Decode(method, flags, bytes, stated, out);
  Check(result != MethodResult::kUnsupported);
  Check(result == MethodResult::kOk ? out.size() == stated : out.empty());
  std::vector<uint8_t> again;
  Check(Decode(method, flags, bytes, stated, again) == result && again == out);
  return 0;
}
