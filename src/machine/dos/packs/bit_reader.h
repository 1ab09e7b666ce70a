// Bit readers over one member's packed bytes, in the two orders the older packers wrote bits in.
//
// Past the last byte both read zero bits, so that a decoder may look ahead as far as its longest
// code without testing for the end first. What matters is what it consumes: Overrun() tells
// whether any of those zero bits were taken, which means the bytes ended before the data did.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace zentil::machine::packs {

namespace bit_reader_detail {

inline uint64_t LoadLittleEndian(const uint8_t* bytes) {
  uint64_t value = 0;
  std::memcpy(&value, bytes, sizeof value);
  if constexpr (std::endian::native == std::endian::big)
    value = __builtin_bswap64(value);
  return value;
}

inline uint64_t LoadBigEndian(const uint8_t* bytes) {
  uint64_t value = 0;
  std::memcpy(&value, bytes, sizeof value);
  if constexpr (std::endian::native == std::endian::little)
    value = __builtin_bswap64(value);
  return value;
}

}  // namespace bit_reader_detail

// Bits taken from the least significant end of each byte first: the order of PKZIP's shrink,
// reduce and implode, of squeeze's Huffman codes and of the LZW codes of ZOO and of ARC's
// dynamic crunch.
class LsbBitReader {
 public:
  explicit LsbBitReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  // The next `count` bits (at most 32) without consuming them, the first of them in bit 0.
  uint32_t Peek(int count) {
    if (count_ < count)
      Refill();
    return static_cast<uint32_t>(window_ & ((uint64_t{1} << count) - 1));
  }
  // Consumes `count` bits; a Peek of at least as many must come first.
  void Skip(int count) {
    window_ >>= count;
    count_ -= count;
  }
  uint32_t Read(int count) {
    const uint32_t bits = Peek(count);
    Skip(count);
    return bits;
  }

  uint64_t BitsConsumed() const { return uint64_t{next_} * 8 - static_cast<uint64_t>(count_); }
  // More bits were consumed than the bytes hold.
  bool Overrun() const { return BitsConsumed() > uint64_t{bytes_.size()} * 8; }

 private:
  // Loads whole bytes until at least 56 bits are waiting.
  void Refill() {
    if (next_ + 8 <= bytes_.size()) {
      // Eight bytes at once; the bits of the byte loaded only in part are its true bits, so
      // loading that byte again later ORs the same bits into the same places.
      window_ |= bit_reader_detail::LoadLittleEndian(bytes_.data() + next_) << count_;
      next_ += static_cast<size_t>((63 - count_) >> 3);
      count_ |= 56;
      return;
    }
    while (count_ <= 56) {
      const uint64_t byte = next_ < bytes_.size() ? bytes_[next_] : 0;
      window_ |= byte << count_;
      ++next_;
      count_ += 8;
    }
  }

  std::span<const uint8_t> bytes_;
  size_t next_ = 0;      // the next byte to load; past the end the bytes loaded are zeros
  uint64_t window_ = 0;  // loaded bits not yet consumed, the next one in bit 0
  int count_ = 0;        // how many of them
};

// Bits taken from the most significant end of each byte first: the order of ARJ's methods and of
// ARC's old 12-bit crunch.
class MsbBitReader {
 public:
  explicit MsbBitReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  // The next `count` bits (at most 32) without consuming them, the first of them the most
  // significant.
  uint32_t Peek(int count) {
    if (count_ < count)
      Refill();
    return count == 0 ? 0 : static_cast<uint32_t>(window_ >> (64 - count));
  }
  // Consumes `count` bits; a Peek of at least as many must come first.
  void Skip(int count) {
    window_ <<= count;
    count_ -= count;
  }
  uint32_t Read(int count) {
    const uint32_t bits = Peek(count);
    Skip(count);
    return bits;
  }

  uint64_t BitsConsumed() const { return uint64_t{next_} * 8 - static_cast<uint64_t>(count_); }
  bool Overrun() const { return BitsConsumed() > uint64_t{bytes_.size()} * 8; }
  // Bits left before the end of the bytes.
  uint64_t BitsLeft() const {
    const uint64_t total = uint64_t{bytes_.size()} * 8;
    return BitsConsumed() >= total ? 0 : total - BitsConsumed();
  }

 private:
  void Refill() {
    if (next_ + 8 <= bytes_.size()) {
      window_ |= bit_reader_detail::LoadBigEndian(bytes_.data() + next_) >> count_;
      next_ += static_cast<size_t>((63 - count_) >> 3);
      count_ |= 56;
      return;
    }
    while (count_ <= 56) {
      const uint64_t byte = next_ < bytes_.size() ? bytes_[next_] : 0;
      window_ |= byte << (56 - count_);
      ++next_;
      count_ += 8;
    }
  }

  std::span<const uint8_t> bytes_;
  size_t next_ = 0;
  uint64_t window_ = 0;  // loaded bits not yet consumed, the next one in bit 63
  int count_ = 0;
};

}  // namespace zentil::machine::packs
