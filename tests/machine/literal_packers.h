// The packing methods of the older packers in their simplest valid form: every byte a literal.
// Such data decodes to the original bytes under each method's rules, so that a member packed
// with it shows that the pack's reader hands the method's data to its decoder and checks what
// comes back; the decoders' own tests cover the methods' other codes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace zentil::testing {

// Bits written least significant first (ZIP's methods, ZOO's lzd) or most significant first
// (LHA's methods).
class BitWriter {
 public:
  explicit BitWriter(bool msbFirst) : msbFirst_(msbFirst) {}
  void Put(uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i) {
      const int bit = msbFirst_ ? (value >> (bits - 1 - i)) & 1 : (value >> i) & 1;
      if (msbFirst_)
        current_ |= static_cast<uint8_t>(bit << (7 - filled_));
      else
        current_ |= static_cast<uint8_t>(bit << filled_);
      if (++filled_ == 8)
        Flush();
    }
  }
  std::string Finish() {
    if (filled_ > 0)
      Flush();
    return out_;
  }

 private:
  void Flush() {
    out_.push_back(static_cast<char>(current_));
    current_ = 0;
    filled_ = 0;
  }
  bool msbFirst_;
  std::string out_;
  uint8_t current_ = 0;
  int filled_ = 0;
};

// ZIP method 1 (shrink): each byte a 9-bit code. The code size grows only when the packer says
// so, and entries the unpacker adds are never used.
inline std::string ShrinkLiterals(std::string_view bytes) {
  BitWriter w(false);
  for (unsigned char c : bytes)
    w.Put(c, 9);
  return w.Finish();
}

// ZIP methods 2 to 5 (reduce): every follower set empty, so each byte is 8 bits of its own; the
// run-length escape 90h stands for itself when 00h follows it.
inline std::string ReduceLiterals(std::string_view bytes) {
  BitWriter w(false);
  for (int set = 0; set < 256; ++set)
    w.Put(0, 6);
  for (unsigned char c : bytes) {
    w.Put(c, 8);
    if (c == 0x90)
      w.Put(0, 8);
  }
  return w.Finish();
}

// ZIP method 6 (implode) with two trees (general purpose bit 2 clear): the length and distance
// trees of 64 codes of 6 bits each, never used, then each byte as a 1 bit and its 8 bits.
inline std::string ImplodeLiterals(std::string_view bytes) {
  std::string out;
  for (int tree = 0; tree < 2; ++tree) {
    out.push_back(3);  // four bytes follow, each sixteen codes of six bits
    out.append(4, static_cast<char>(0xF5));
  }
  BitWriter w(false);
  for (unsigned char c : bytes) {
    w.Put(1, 1);
    w.Put(c, 8);
  }
  return out + w.Finish();
}

// ZOO method 1 (lzd): a clear code, each byte a 9-bit code, a clear code again before the table
// would grow past 9-bit codes, and the end code.
inline std::string LzdLiterals(std::string_view bytes) {
  constexpr uint32_t kClear = 256;
  constexpr uint32_t kEnd = 257;
  BitWriter w(false);
  w.Put(kClear, 9);
  int sinceClear = 0;
  for (unsigned char c : bytes) {
    if (sinceClear == 200) {
      w.Put(kClear, 9);
      sinceClear = 0;
    }
    w.Put(c, 9);
    ++sinceClear;
  }
  w.Put(kEnd, 9);
  return w.Finish();
}

// LHA's -lh5- (and ZOO method 2): blocks whose literal table gives each of the 256 bytes a code
// of 8 bits (the byte itself) and no other code any; the table of code lengths and the table of
// distances hold one code each, which takes no bits.
inline std::string Lh5Literals(std::string_view bytes) {
  BitWriter w(true);
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = std::min<size_t>(bytes.size() - i, 0xFFFF);
    w.Put(static_cast<uint32_t>(n), 16);  // codes in the block
    w.Put(0, 5);                          // the code-length table: one code alone,
    w.Put(10, 5);                         // which stands for a length of 10 - 2 = 8
    w.Put(256, 9);                        // lengths for the codes 0 to 255, the bytes
    w.Put(0, 4);                          // the distance table: one code alone, 0
    w.Put(0, 4);
    for (size_t k = 0; k < n; ++k)
      w.Put(static_cast<unsigned char>(bytes[i + k]), 8);
    i += n;
  }
  return w.Finish();
}

// LHA's -lz5-: a flag byte before every eight bytes, each bit set for a literal.
inline std::string Lz5Literals(std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 8) {
    const size_t n = std::min<size_t>(8, bytes.size() - i);
    out.push_back(static_cast<char>((1u << n) - 1));
    out.append(bytes.substr(i, n));
  }
  return out;
}

}  // namespace zentil::testing
