// Reading a pack's headers one after another through a window of its bytes, so that a directory
// of a million headers costs a few hundred reads of the host file, not two million.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "machine/dos/packs/pack_source.h"

namespace zentil::machine {

// Little-endian fields of the headers.
inline uint16_t Get16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t Get64(const uint8_t* p) {
  return Get32(p) | (static_cast<uint64_t>(Get32(p + 4)) << 32);
}

// The window for headers that lie together (a ZIP's central directory), and for headers that lie
// between their members' bytes (ARJ, ARC, ZOO), where a large window would read the members too.
inline constexpr size_t kDirectoryWindowBytes = 1 << 20;
inline constexpr size_t kHeaderWindowBytes = 64 << 10;

class HeaderReader {
 public:
  HeaderReader(const PackSource& source, size_t windowBytes)
      : source_(source), windowBytes_(windowBytes) {}

  // The `length` bytes at `offset`, valid until the next call; null when they are not all in the
  // pack (or it cannot be read).
  const uint8_t* At(uint64_t offset, size_t length) {
    if (offset > source_.size() || length > source_.size() - offset)
      return nullptr;
    if (source_.data() != nullptr)
      return source_.data() + offset;
    if (offset < start_ || offset + length > start_ + window_.size()) {
      const uint64_t want = std::max<uint64_t>(length, windowBytes_);
      const uint64_t take = std::min<uint64_t>(want, source_.size() - offset);
      window_.resize(take);
      const int64_t n = source_.ReadSome(offset, window_.data(), take);
      start_ = offset;
      if (n < 0 || static_cast<uint64_t>(n) < length) {
        window_.clear();
        return nullptr;
      }
      window_.resize(static_cast<size_t>(n));
    }
    return window_.data() + (offset - start_);
  }

  const PackSource& source() const { return source_; }

 private:
  const PackSource& source_;
  size_t windowBytes_;
  uint64_t start_ = 0;
  std::vector<uint8_t> window_;
};

}  // namespace zentil::machine
