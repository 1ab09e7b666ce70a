// PKZIP's reduce (ZIP methods 2 to 5, compression factors 1 to 4): bytes coded against the
// byte before them, then expanded by a small LZ77 escaped with DLE (90h).
//
// The member starts with 256 follower sets, for byte values 255 down to 0: a 6-bit count and
// that many 8-bit bytes, the bytes that most often follow that value. Each byte after it is,
// when the previous byte's set is empty, 8 plain bits; otherwise a 1 bit and 8 plain bits, or a
// 0 bit and the index of the byte in the set, in as few bits as the set's size needs. (LSB-first
// bits throughout; the "previous byte" is the one decoded so, before the expansion.)
//
// The bytes so decoded are then expanded: DLE 00 is a DLE; DLE V starts a match whose length
// less 3 is V's low 8 - factor bits (all ones: plus the next byte), and whose distance less 1 is
// V's high factor bits times 256 plus the byte after.
#include <array>

#include "machine/dos/packs/bit_reader.h"
#include "machine/dos/packs/member_output.h"
#include "machine/dos/packs/methods.h"

namespace zentil::machine::packs {

namespace {

constexpr uint8_t kDle = 0x90;
// Larger follower sets than this are not made by the packer; a count above it is damage.
constexpr uint32_t kMaxFollowers = 32;

// The bits an index into a follower set of `count` bytes takes.
int IndexBits(uint32_t count) {
  int bits = 1;
  while ((1u << bits) < count)
    ++bits;
  return bits;
}

// The expansion of the decoded bytes into the member's bytes.
class ReduceExpander {
 public:
  ReduceExpander(MemberOutput& output, int factor)
      : output_(output),
        lengthMask_(static_cast<uint8_t>(0xFF >> factor)),
        distanceShift_(8 - factor) {}

  // One decoded byte; false when it asks for a match that cannot be made. The caller has
  // checked that the output is not full.
  bool Take(uint8_t byte) {
    switch (state_) {
      case State::kPlain:
        if (byte == kDle)
          state_ = State::kAfterDle;
        else
          output_.Put(byte);
        return true;
      case State::kAfterDle:
        if (byte == 0) {
          output_.Put(kDle);
          state_ = State::kPlain;
          return true;
        }
        v_ = byte;
        length_ = byte & lengthMask_;
        state_ = length_ == lengthMask_ ? State::kLengthByte : State::kDistanceByte;
        return true;
      case State::kLengthByte:
        length_ += byte;
        state_ = State::kDistanceByte;
        return true;
      case State::kDistanceByte: {
        state_ = State::kPlain;
        const size_t distance = (static_cast<size_t>(v_ >> distanceShift_) << 8) + byte + 1;
        // What lies before the member's first byte reads as zeros, as PKZIP's dictionary starts.
        return output_.CopyFromZeroedStart(distance, length_ + 3);
      }
    }
    return false;
  }

 private:
  enum class State { kPlain, kAfterDle, kLengthByte, kDistanceByte };

  MemberOutput& output_;
  const uint8_t lengthMask_;
  const int distanceShift_;
  State state_ = State::kPlain;
  uint8_t v_ = 0;
  size_t length_ = 0;
};

}  // namespace

MethodResult Unreduce(std::span<const uint8_t> packed, uint64_t size, int factor,
                      std::vector<uint8_t>& out) {
  if (factor < 1 || factor > 4) {
    out.clear();
    return MethodResult::kUnsupported;
  }
  MemberOutput output(out, size);
  if (!output.Valid())
    return output.Fail();
  if (output.Full())
    return MethodResult::kOk;

  LsbBitReader bits(packed);
  std::array<std::array<uint8_t, kMaxFollowers>, 256> followers;
  std::array<uint8_t, 256> followerCount{};
  std::array<uint8_t, 256> indexBits{};
  for (int value = 255; value >= 0; --value) {
    const uint32_t count = bits.Read(6);
    if (count > kMaxFollowers)
      return output.Fail();
    for (uint32_t i = 0; i < count; ++i)
      followers[value][i] = static_cast<uint8_t>(bits.Read(8));
    followerCount[value] = static_cast<uint8_t>(count);
    indexBits[value] = static_cast<uint8_t>(IndexBits(count));
  }
  if (bits.Overrun())
    return output.Fail();

  ReduceExpander expander(output, factor);
  uint8_t last = 0;
  while (!output.Full()) {
    if (bits.Overrun())
      return output.Fail();
    const uint32_t count = followerCount[last];
    uint8_t byte = 0;
    if (count == 0 || bits.Read(1)) {
      byte = static_cast<uint8_t>(bits.Read(8));
    } else {
      const uint32_t index = bits.Read(indexBits[last]);
      if (index >= count)
        return output.Fail();
      byte = followers[last][index];
    }
    last = byte;
    if (!expander.Take(byte))
      return output.Fail();
  }
  return output.Finish(!bits.Overrun());
}

}  // namespace zentil::machine::packs
