// Feeds arbitrary bytes to ARC's and PAK's methods as a member's packed bytes, and checks that
// each answer is the whole member or "invalid data" with nothing, "unsupported" only for the
// methods no decoder reads, made the same way twice. A second part crunches the input with the
// tests' packer (methods 5 to 7) and checks that it comes back.
//
// The first byte steers: its value modulo 13 is the method byte (0 to 12), bit 7 whether the
// input is crunched instead of decoded. The next two bytes are the member's stated size; the rest
// are the bytes.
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
  const int method = (data[0] & 0x7F) % 13;
  const std::span<const uint8_t> bytes(data + 3, size - 3);

  if (data[0] & 0x80) {
    const int crunch = 5 + method % 3;
    const auto hashing =
        crunch == 7 ? zentil::testing::CrunchHashing::kNew : zentil::testing::CrunchHashing::kOld;
    const zentil::testing::Bytes packed =
        zentil::testing::ArcCrunch(crunch == 5 ? zentil::testing::Bytes(bytes.begin(), bytes.end())
                                               : zentil::testing::ArcRunLength(bytes),
                                   hashing);
    std::vector<uint8_t> out;
    Check(ArcDecode(packed, bytes.size(), crunch, out) == MethodResult::kOk);
    Check(std::equal(out.begin(), out.end(), bytes.begin(), bytes.end()));
    return 0;
  }

  const uint64_t stated = data[1] | uint64_t{data[2]} << 8;
  std::vector<uint8_t> out;
  const MethodResult result = ArcDecode(bytes, stated, method, out);
  const bool known = method >= 1 && method <= 9;
  Check((result == MethodResult::kUnsupported) == !known);
  Check(result == MethodResult::kOk ? out.size() == stated : out.empty());
  std::vector<uint8_t> again;
  Check(ArcDecode(bytes, stated, method, again) == result && again == out);
  return 0;
}
