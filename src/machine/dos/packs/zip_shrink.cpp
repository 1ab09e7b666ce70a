// PKZIP's shrink (ZIP method 1): LZW with codes of 9 to 13 bits, LSB-first, and partial
// clearing.
//
// Codes 0 to 255 are the bytes; 256 is followed by a control code: 1 makes every code after it
// one bit longer, 2 clears the table partly, freeing every code that is no other code's prefix.
// After each code but the first, the previous code's string plus the first byte of this one's
// becomes a new code, in the lowest free slot from 257 up; a code may name that slot before it
// is filled (the string is then the previous one plus its own first byte). When no slot is
// free, no code is added until the packer clears.
#include <array>
#include <memory>

#include "machine/dos/packs/bit_reader.h"
#include "machine/dos/packs/member_output.h"
#include "machine/dos/packs/methods.h"

namespace zentil::machine::packs {

namespace {

constexpr int kFirstCodeBits = 9;
constexpr int kMaxCodeBits = 13;
constexpr int kCodes = 1 << kMaxCodeBits;
constexpr uint32_t kControl = 256;
constexpr int kFirstFree = 257;
constexpr int16_t kFreeSlot = -1;
constexpr int kNoCode = -1;

struct ShrinkTable {
  // For codes from kFirstFree: the code whose string this one extends, or kFreeSlot.
  std::array<int16_t, kCodes> prefix;
  std::array<uint8_t, kCodes> suffix;
  // A string's bytes, last first, while it is written out.
  std::array<uint8_t, kCodes> stack;
  int nextFree = kFirstFree;  // the lowest free slot, kCodes when none

  ShrinkTable() { prefix.fill(kFreeSlot); }

  bool Used(int code) const { return code < kFirstFree ? code < 256 : prefix[code] != kFreeSlot; }

  void Add(int prefixCode, uint8_t byte) {
    prefix[nextFree] = static_cast<int16_t>(prefixCode);
    suffix[nextFree] = byte;
    FindFree(nextFree + 1);
  }

  void FindFree(int from) {
    nextFree = from;
    while (nextFree < kCodes && prefix[nextFree] != kFreeSlot)
      ++nextFree;
  }

  // Frees every code that no code in use extends.
  void PartialClear() {
    std::array<bool, kCodes> isPrefix{};
    for (int code = kFirstFree; code < kCodes; ++code) {
      if (prefix[code] != kFreeSlot)
        isPrefix[prefix[code]] = true;
    }
    for (int code = kFirstFree; code < kCodes; ++code) {
      if (!isPrefix[code])
        prefix[code] = kFreeSlot;
    }
    FindFree(kFirstFree);
  }

  // Writes the string of `code` and gives its first byte; -1 when the string cannot be made (a
  // slot on its way that was freed, a loop) or runs past the end of the output.
  int Write(int code, MemberOutput& output) {
    size_t depth = 0;
    while (code >= kFirstFree) {
      if (prefix[code] == kFreeSlot || depth == stack.size())
        return -1;
      stack[depth++] = suffix[code];
      code = prefix[code];
    }
    if (code >= 256 || depth + 1 > output.Left())
      return -1;
    output.Put(static_cast<uint8_t>(code));
    while (depth > 0)
      output.Put(stack[--depth]);
    return code;
  }
};

}  // namespace

MethodResult Unshrink(std::span<const uint8_t> packed, uint64_t size, std::vector<uint8_t>& out) {
  MemberOutput output(out, size);
  if (!output.Valid())
    return output.Fail();
  if (output.Full())
    return MethodResult::kOk;

  LsbBitReader bits(packed);
  const std::unique_ptr<ShrinkTable> table(new ShrinkTable);
  int codeBits = kFirstCodeBits;
  int previous = kNoCode;
  while (!output.Full()) {
    if (bits.Overrun())
      return output.Fail();
    const int code = static_cast<int>(bits.Read(codeBits));
    if (code == kControl) {
      const uint32_t control = bits.Read(codeBits);
      if (control == 1 && codeBits < kMaxCodeBits)
        ++codeBits;
      else if (control == 2)
        table->PartialClear();
      else
        return output.Fail();
      continue;
    }
    if (previous == kNoCode) {
      if (code >= 256)
        return output.Fail();
      output.Put(static_cast<uint8_t>(code));
      previous = code;
      continue;
    }
    if (!table->Used(code)) {
      // The code about to be added: the previous string and its own first byte.
      if (code != table->nextFree)
        return output.Fail();
      const int first = table->Write(previous, output);
      if (first < 0 || output.Full())
        return output.Fail();
      output.Put(static_cast<uint8_t>(first));
      table->Add(previous, static_cast<uint8_t>(first));
    } else {
      const int first = table->Write(code, output);
      if (first < 0)
        return output.Fail();
      if (table->nextFree < kCodes)
        table->Add(previous, static_cast<uint8_t>(first));
    }
    previous = code;
  }
  return output.Finish(!bits.Overrun());
}

}  // namespace zentil::machine::packs
