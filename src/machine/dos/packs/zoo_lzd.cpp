// ZOO's lzd (method 1): LZW with codes of 9 to 13 bits, LSB-first. Code 256 clears the table
// and 257 ends the data; new strings take the codes from 258 up, and the codes grow by a bit as
// soon as the next free code no longer fits, until 13 bits. The packer starts with a clear.
#include <array>
#include <memory>

#include "machine/dos/packs/bit_reader.h"
#include "machine/dos/packs/member_output.h"
#include "machine/dos/packs/methods.h"

namespace zentil::machine::packs {

namespace {

constexpr uint32_t kClear = 256;
constexpr uint32_t kEnd = 257;
constexpr int kFirstFree = 258;
constexpr int kFirstBits = 9;
constexpr int kMaxBits = 13;
constexpr int kCodes = 1 << kMaxBits;

struct LzdTable {
  std::array<uint16_t, kCodes> prefix;
  std::array<uint8_t, kCodes> suffix;
  std::array<uint8_t, kCodes> stack;
};

}  // namespace

MethodResult ZooLzd(std::span<const uint8_t> packed, uint64_t size, std::vector<uint8_t>& out) {
  MemberOutput output(out, size);
  if (!output.Valid())
    return output.Fail();
  if (output.Full())
    return MethodResult::kOk;

  const std::unique_ptr<LzdTable> table(new LzdTable);
  LsbBitReader bits(packed);
  int codeBits = kFirstBits;
  int nextFree = kFirstFree;
  bool cleared = true;  // the next code is a byte that starts the table afresh
  uint32_t previous = 0;
  uint8_t first = 0;
  while (!output.Full()) {
    if (bits.Overrun())
      return output.Fail();
    const uint32_t code = bits.Read(codeBits);
    if (code == kClear) {
      codeBits = kFirstBits;
      nextFree = kFirstFree;
      cleared = true;
      continue;
    }
    if (code == kEnd)
      return output.Fail();
    if (cleared) {
      if (code > 255)
        return output.Fail();
      first = static_cast<uint8_t>(code);
      output.Put(first);
      previous = code;
      cleared = false;
      continue;
    }
    if (code > static_cast<uint32_t>(nextFree))
      return output.Fail();
    // The code about to be added: the previous string and its own first byte.
    const bool ahead = code == static_cast<uint32_t>(nextFree);
    uint32_t walk = ahead ? previous : code;
    size_t depth = 0;
    if (ahead)
      table->stack[depth++] = first;
    while (walk > 255) {
      if (depth == table->stack.size())
        return output.Fail();
      table->stack[depth++] = table->suffix[walk];
      walk = table->prefix[walk];
    }
    first = static_cast<uint8_t>(walk);
    if (depth + 1 > output.Left())
      return output.Fail();
    output.Put(first);
    while (depth > 0)
      output.Put(table->stack[--depth]);
    if (nextFree < kCodes) {
      table->prefix[nextFree] = static_cast<uint16_t>(previous);
      table->suffix[nextFree] = first;
      ++nextFree;
      if (nextFree == 1 << codeBits && codeBits < kMaxBits)
        ++codeBits;
    }
    previous = code;
  }
  return output.Finish(!bits.Overrun());
}

}  // namespace zentil::machine::packs
