// Feeds arbitrary bytes to ARJ's methods 1 to 4 as a member's packed bytes, and checks that each
// answer is the whole member or "invalid data" with nothing, made the same way twice, and that
// methods 1 to 3, one stream, answer alike.
//
// The first byte steers: its value modulo 4, plus 1, is the method. The next two bytes are the
// member's stated size; the rest are the bytes.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_drive.h"
#include "machine/dos/packs/methods.h"

using namespace zentil::machine::packs;
using zentil::fuzzing::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3)
    return 0;
  const int method = 1 + data[0] % 4;
  const uint64_t stated = data[1] | uint64_t{data[2]} << 8;
  const std::span<const uint8_t> bytes(data + 3, size - 3);
  std::vector<uint8_t> out;
  const MethodResult result = ArjDecode(bytes, stated, method, out);
  Check(result != MethodResult::kUnsupported);
  Check(result == MethodResult::kOk ? out.size() == stated : out.empty());
  std::vector<uint8_t> again;
  const int sameStream = method == 4 ? 4 : 1 + method % 3;
  Check(ArjDecode(bytes, stated, sameStream, again) == result && again == out);
  return 0;
}
