// PKZIP's shrink (ZIP method 1): LZW with codes of 9 to 13 bits, LSB-first, and partial
// clearing.
//
// Codes 0 to 255 are the bytes; 256 is followed by a control code: 1 makes every code after it
// one bit longer, 2 clears the table partly, freeing every code that is no other code's prefix.
// After each code but the first, the previous code's string plus the first byte of this one's
// becomes a new code, in the lowest free slot from 257 up; a code may name that slot before it
// is filled (the string is then the previous one plus its own first byte), and after a partial
// clear a code may also lead through it, as a code made from a freed prefix does once that
// prefix's slot is taken again. When no slot is free, no code is added until the packer clears.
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

  // The free slot that the string of `code` reaches on its way to its first byte (`code` itself,
  // or a prefix freed by a partial clear), -1 when it reaches a byte, -2 when it never does.
  int FreeSlotOnWay(int code) const {
    for (int steps = 0; code >= kFirstFree; ++steps) {
      if (prefix[code] == kFreeSlot)
        return code;
      if (steps == kCodes)
        return -2;
      code = prefix[code];
    }
    return -1;
  }

  // The first byte of the string of `code`, or -1 when it has none.
  int FirstByte(int code) const {
    if (FreeSlotOnWay(code) != -1)
      return -1;
    while (code >= kFirstFree)
      code = prefix[code];
    return code < 256 ? code : -1;
  }

  // Writes the string of `code`, whose way holds no free slot, and gives its first byte; -1 when
  // it runs past the end of the output.
  int Write(int code, MemberOutput& output) {
    size_t depth = 0;
    while (code >= kFirstFree) {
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
    const int blocked = table->FreeSlotOnWay(code);
    if (blocked == -2)
      return output.Fail();
    if (blocked >= 0) {
      // The code, or a prefix of it, is the slot about to be filled: the previous string and,
      // as the string being written starts with that slot's, the previous string's first byte.
      const int first = table->FirstByte(previous);
      if (blocked != table->nextFree || first < 0)
        return output.Fail();
      table->Add(previous, static_cast<uint8_t>(first));
      if (table->FreeSlotOnWay(code) != -1 || table->Write(code, output) < 0)
        return output.Fail();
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
