// The methods of ARC's member headers, by their method byte:
//   1, 2  stored;
//   3     packed: run-length coding with DLE (90h): DLE 00 is a DLE, DLE n (n > 0) makes the last
//         byte before it that was not such a DLE n bytes long in all;
//   4     squeezed: a Huffman tree, then its codes (LSB-first) up to an end code, the bytes
//         they give then run-length decoded as for 3;
//   5     crunched: LZW with fixed 12-bit codes (MSB-first), strings placed in a 4,096-slot
//         table by a hash of the string's prefix code and last byte;
//   6     as 5 with run-length coding underneath;
//   7     as 6 with a different hash;
//   8     crunched, dynamically: a byte giving the longest code's bits (12, as ARC wrote it),
//         then LZW with codes of 9 bits up to that, LSB-first, code 256 clearing the table, and
//         run-length coding underneath;
//   9     squashed: as 8 with codes of up to 13 bits, no leading byte and no run-length coding.
// PAK's 10 (crushed) and 11 (distilled) have no published description and are not read.
#include <algorithm>
#include <array>
#include <memory>

#include "machine/dos/packs/bit_reader.h"
#include "machine/dos/packs/member_output.h"
#include "machine/dos/packs/methods.h"

namespace zentil::machine::packs {

namespace {

constexpr uint8_t kDle = 0x90;

// Where a method's bytes go: straight into the member, or through the run-length coding.
class DirectSink {
 public:
  explicit DirectSink(MemberOutput& output) : output_(output) {}
  bool Full() const { return output_.Full(); }
  // False when the output is already complete: the stream holds more than the member's size.
  bool Take(uint8_t byte) {
    if (output_.Full())
      return false;
    output_.Put(byte);
    return true;
  }

 private:
  MemberOutput& output_;
};

class RunLengthSink {
 public:
  explicit RunLengthSink(MemberOutput& output) : output_(output) {}
  bool Full() const { return output_.Full(); }
  // False when a run has no byte to repeat or any byte falls past the member's size.
  bool Take(uint8_t byte) {
    if (escaped_) {
      escaped_ = false;
      // A DLE so written is not the byte a run after it repeats: that stays the byte before.
      if (byte == 0)
        return PutByte(kDle);
      return haveLast_ && output_.Repeat(last_, byte - 1u);
    }
    if (byte == kDle) {
      escaped_ = true;
      return true;
    }
    if (!PutByte(byte))
      return false;
    last_ = byte;
    haveLast_ = true;
    return true;
  }

 private:
  bool PutByte(uint8_t byte) {
    if (output_.Full())
      return false;
    output_.Put(byte);
    return true;
  }

  MemberOutput& output_;
  bool escaped_ = false;
  bool haveLast_ = false;
  uint8_t last_ = 0;
};

template <typename Sink>
bool FeedAll(std::span<const uint8_t> bytes, Sink& sink) {
  for (uint8_t byte : bytes) {
    if (sink.Full())
      return true;
    if (!sink.Take(byte))
      return false;
  }
  return true;
}

// --- Squeeze ---------------------------------------------------------------------------------

constexpr int kSqueezeEnd = 256;
constexpr size_t kMaxSqueezeNodes = 256;

bool Unsqueeze(std::span<const uint8_t> packed, RunLengthSink& sink) {
  if (packed.size() < 2)
    return false;
  const size_t nodes = packed[0] | size_t{packed[1]} << 8;
  if (nodes > kMaxSqueezeNodes || packed.size() < 2 + 4 * nodes)
    return false;
  // Each child: 0 up to nodes - 1 another node, -1 to -256 the bytes 0 to 255, -257 the end.
  std::array<std::array<int, 2>, kMaxSqueezeNodes> child{};
  for (size_t i = 0; i < nodes; ++i) {
    for (int side = 0; side < 2; ++side) {
      const uint8_t* at = packed.data() + 2 + 4 * i + 2 * side;
      child[i][side] = static_cast<int16_t>(at[0] | at[1] << 8);
    }
  }
  // An empty tree holds only the end.
  if (nodes == 0)
    return false;
  LsbBitReader bits(packed.subspan(2 + 4 * nodes));
  while (!sink.Full()) {
    int node = 0;
    // A path from the root visits each node once at most; more steps mean a loop.
    for (size_t step = 0;; ++step) {
      if (step == nodes || bits.Overrun())
        return false;
      node = child[node][bits.Read(1)];
      if (node < 0)
        break;
      if (static_cast<size_t>(node) >= nodes)
        return false;
    }
    const int value = -(node + 1);
    if (value >= kSqueezeEnd || !sink.Take(static_cast<uint8_t>(value)))
      return false;
  }
  return !bits.Overrun();
}

// --- Crunch with a hashed table (methods 5 to 7) ---------------------------------------------

constexpr int kCrunchSlots = 4096;
constexpr uint16_t kNoPrefix = 0xFFFF;

enum class CrunchHash { kOld, kNew };

// The table of methods 5 to 7: each string is (prefix code, last byte), its code the slot the
// hash gives it. A taken slot sends the string along that slot's chain of collisions to its end,
// then 101 slots on and up to the first free slot, which joins the chain. The 256 bytes are
// placed the same way, with no prefix, before the first code.
class CrunchTable {
 public:
  explicit CrunchTable(CrunchHash hash) : hash_(hash) {
    used_.fill(false);
    next_.fill(0);
    for (int byte = 0; byte < 256; ++byte)
      Add(kNoPrefix, static_cast<uint8_t>(byte));
  }

  bool Full() const { return count_ == kCrunchSlots; }
  bool Used(uint32_t code) const { return used_[code]; }

  // Places a string; the table is not full. Gives its slot.
  uint32_t Add(uint16_t prefix, uint8_t last) {
    uint32_t slot = Hash(prefix, last);
    if (used_[slot]) {
      // Chains only ever link to slots placed after them, so the walk ends.
      while (next_[slot] != 0)
        slot = next_[slot];
      uint32_t free = (slot + 101) & (kCrunchSlots - 1);
      while (used_[free])
        free = (free + 1) & (kCrunchSlots - 1);
      next_[slot] = static_cast<uint16_t>(free);
      slot = free;
    }
    used_[slot] = true;
    prefix_[slot] = prefix;
    last_[slot] = last;
    ++count_;
    return slot;
  }

  // Writes the string of `code` to the sink; gives its first byte, or -1 when the sink refuses.
  template <typename Sink>
  int Write(uint32_t code, Sink& sink) {
    size_t depth = 0;
    while (prefix_[code] != kNoPrefix) {
      if (depth == stack_.size())
        return -1;
      stack_[depth++] = last_[code];
      code = prefix_[code];
    }
    const uint8_t first = last_[code];
    if (!sink.Take(first))
      return -1;
    while (depth > 0) {
      if (!sink.Take(stack_[--depth]))
        return -1;
    }
    return first;
  }

 private:
  uint32_t Hash(uint16_t prefix, uint8_t last) const {
    const uint32_t key = (uint32_t{prefix} + last) & 0xFFFF;
    if (hash_ == CrunchHash::kNew)
      return (key * 15073) & 0x0FFF;
    // The middle 12 bits of the square.
    const uint32_t local = key | 0x0800;
    return ((local * local) >> 6) & 0x0FFF;
  }

  CrunchHash hash_;
  std::array<bool, kCrunchSlots> used_;
  std::array<uint16_t, kCrunchSlots> next_;
  std::array<uint16_t, kCrunchSlots> prefix_;
  std::array<uint8_t, kCrunchSlots> last_;
  std::array<uint8_t, kCrunchSlots> stack_;
  int count_ = 0;
};

template <typename Sink>
bool Uncrunch(std::span<const uint8_t> packed, CrunchHash hash, Sink& sink) {
  const std::unique_ptr<CrunchTable> table(new CrunchTable(hash));
  MsbBitReader bits(packed);
  // The codes end with the bytes: what is left then is padding shorter than a code.
  if (bits.BitsLeft() < 12)
    return false;
  uint32_t previous = bits.Read(12);
  if (!table->Used(previous))
    return false;
  int first = table->Write(previous, sink);
  if (first < 0)
    return false;
  while (!sink.Full()) {
    if (bits.BitsLeft() < 12)
      return false;
    const uint32_t code = bits.Read(12);
    if (!table->Used(code)) {
      // The string about to be placed: the previous one and its own first byte, in the slot it
      // gets now.
      if (table->Full() ||
          table->Add(static_cast<uint16_t>(previous), static_cast<uint8_t>(first)) != code)
        return false;
      first = table->Write(code, sink);
      if (first < 0)
        return false;
    } else {
      first = table->Write(code, sink);
      if (first < 0)
        return false;
      if (!table->Full())
        table->Add(static_cast<uint16_t>(previous), static_cast<uint8_t>(first));
    }
    previous = code;
  }
  return true;
}

// --- Dynamic crunch and squash (methods 8 and 9) ---------------------------------------------

constexpr int kClear = 256;
constexpr int kFirstDynamicCode = 257;
constexpr int kMaxDynamicBits = 13;

// The codes of methods 8 and 9 are read as the packer wrote them: in groups of as many bytes as
// the codes have bits (eight codes), a new group starting whenever the code length grows or the
// table is cleared, the rest of the old group left unread.
class GroupedCodes {
 public:
  explicit GroupedCodes(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  // The next code of `bits` bits, starting a new group first when `newGroup` is set or this one
  // has no whole code left; -1 at the end of the bytes.
  int Next(int bits, bool newGroup) {
    if (newGroup || !started_ || offset_ + bits > groupBits_) {
      groupStart_ += groupBytes_;
      started_ = true;
      if (groupStart_ >= bytes_.size())
        return -1;
      groupBytes_ = std::min<size_t>(static_cast<size_t>(bits), bytes_.size() - groupStart_);
      groupBits_ = groupBytes_ * 8;
      offset_ = 0;
      if (static_cast<size_t>(bits) > groupBits_)
        return -1;
    }
    const size_t at = groupStart_ * 8 + offset_;
    uint32_t window = 0;
    for (size_t byte = at / 8, shift = 0; byte < groupStart_ + groupBytes_ && shift < 24;
         ++byte, shift += 8)
      window |= uint32_t{bytes_[byte]} << shift;
    offset_ += static_cast<size_t>(bits);
    return static_cast<int>((window >> (at % 8)) & ((1u << bits) - 1));
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t groupStart_ = 0;
  size_t groupBytes_ = 0;
  size_t groupBits_ = 0;
  size_t offset_ = 0;  // bits of the group read
  bool started_ = false;
};

struct DynamicTable {
  std::array<uint16_t, 1 << kMaxDynamicBits> prefix;
  std::array<uint8_t, 1 << kMaxDynamicBits> suffix;
  std::array<uint8_t, 1 << kMaxDynamicBits> stack;
};

template <typename Sink>
bool UncrunchDynamic(std::span<const uint8_t> packed, int maxBits, Sink& sink) {
  const std::unique_ptr<DynamicTable> table(new DynamicTable);
  const int codeLimit = 1 << maxBits;
  GroupedCodes codes(packed);
  int bits = 9;
  int nextFree = kFirstDynamicCode;
  bool newGroup = false;
  int previous = -1;
  uint8_t first = 0;
  while (!sink.Full()) {
    const bool grow = nextFree > (1 << bits) - 1 && bits < maxBits;
    if (grow)
      ++bits;
    int code = codes.Next(bits, newGroup || grow);
    newGroup = false;
    if (code < 0)
      return false;
    if (code == kClear) {
      // The slot 256 is filled by the first code after the clear, and never read.
      nextFree = kClear;
      bits = 9;
      newGroup = true;
      code = codes.Next(bits, true);
      newGroup = false;
      if (code < 0 || code >= kClear)
        return false;
    }
    if (previous < 0) {
      if (code >= kClear)
        return false;
      first = static_cast<uint8_t>(code);
      if (!sink.Take(first))
        return false;
      previous = code;
      continue;
    }
    if (code > nextFree || (code == nextFree && nextFree >= codeLimit))
      return false;
    // The code about to be added: the previous string and its own first byte.
    const bool ahead = code == nextFree;
    int walk = ahead ? previous : code;
    size_t depth = 0;
    if (ahead)
      table->stack[depth++] = first;
    while (walk >= kFirstDynamicCode) {
      if (depth == table->stack.size())
        return false;
      table->stack[depth++] = table->suffix[walk];
      walk = table->prefix[walk];
    }
    first = static_cast<uint8_t>(walk);
    if (!sink.Take(first))
      return false;
    while (depth > 0) {
      if (!sink.Take(table->stack[--depth]))
        return false;
    }
    if (nextFree < codeLimit) {
      table->prefix[nextFree] = static_cast<uint16_t>(previous);
      table->suffix[nextFree] = first;
      ++nextFree;
    }
    previous = code;
  }
  return true;
}

}  // namespace

MethodResult ArcDecode(std::span<const uint8_t> packed, uint64_t size, int method,
                       std::vector<uint8_t>& out) {
  if (method < 1 || method > 9) {
    out.clear();
    return MethodResult::kUnsupported;
  }
  MemberOutput output(out, size);
  if (!output.Valid())
    return output.Fail();
  if (output.Full())
    return MethodResult::kOk;
  DirectSink direct(output);
  RunLengthSink runs(output);
  bool ok = false;
  switch (method) {
    case 1:
    case 2:
      ok = FeedAll(packed, direct);
      break;
    case 3:
      ok = FeedAll(packed, runs);
      break;
    case 4:
      ok = Unsqueeze(packed, runs);
      break;
    case 5:
      ok = Uncrunch(packed, CrunchHash::kOld, direct);
      break;
    case 6:
      ok = Uncrunch(packed, CrunchHash::kOld, runs);
      break;
    case 7:
      ok = Uncrunch(packed, CrunchHash::kNew, runs);
      break;
    case 8:
      // The packer only ever wrote 12 here; any length from 9 up to squash's 13 reads alike.
      ok = !packed.empty() && packed[0] >= 9 && packed[0] <= kMaxDynamicBits &&
           UncrunchDynamic(packed.subspan(1), packed[0], runs);
      break;
    case 9:
      ok = UncrunchDynamic(packed, kMaxDynamicBits, direct);
      break;
  }
  return output.Finish(ok);
}

}  // namespace zentil::machine::packs
