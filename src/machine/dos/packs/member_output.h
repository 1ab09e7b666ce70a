// The bytes of one member as a decoder makes them: exactly the member's stated size, written
// front to back, each write checked against the end, each copy against the start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "machine/dos/packs/methods.h"

namespace zentil::machine::packs {

// Above this no member of a DOS-era pack can be; a size beyond it is a lie and is refused before
// anything is allocated.
inline constexpr uint64_t kMaxMethodOutputBytes = uint64_t{1} << 30;

class MemberOutput {
 public:
  // Sizes `out` to `size` bytes; check Valid() before writing.
  MemberOutput(std::vector<uint8_t>& out, uint64_t size) : out_(out) {
    out.clear();
    if (size > kMaxMethodOutputBytes)
      return;
    out.resize(static_cast<size_t>(size));
    data_ = out.data();
    size_ = static_cast<size_t>(size);
    valid_ = true;
  }

  bool Valid() const { return valid_; }
  bool Full() const { return pos_ == size_; }
  size_t Position() const { return pos_; }
  size_t Left() const { return size_ - pos_; }

  // One byte; the caller has checked that the output is not full.
  void Put(uint8_t byte) { data_[pos_++] = byte; }
  // `count` copies of `byte`; false when they run past the end.
  bool Repeat(uint8_t byte, size_t count) {
    if (count > Left())
      return false;
    std::memset(data_ + pos_, byte, count);
    pos_ += count;
    return true;
  }
  // `length` bytes from `distance` back; false when they run past the end or would start
  // before the first byte.
  bool Copy(size_t distance, size_t length) {
    if (distance == 0 || distance > pos_ || length > Left())
      return false;
    CopyWithin(distance, length);
    return true;
  }
  // As Copy, for the methods whose dictionary starts out as zeros: what lies before the first
  // byte reads as zero bytes.
  bool CopyFromZeroedStart(size_t distance, size_t length) {
    if (distance == 0 || length > Left())
      return false;
    if (distance > pos_) {
      const size_t zeros = distance - pos_ < length ? distance - pos_ : length;
      std::memset(data_ + pos_, 0, zeros);
      pos_ += zeros;
      length -= zeros;
    }
    CopyWithin(distance, length);
    return true;
  }

  // Ends the decoding: kOk when the output is complete, else kInvalidData with `out` emptied.
  MethodResult Finish(bool ok) {
    if (ok && valid_ && Full())
      return MethodResult::kOk;
    return Fail();
  }
  MethodResult Fail() {
    out_.clear();
    return MethodResult::kInvalidData;
  }

 private:
  void CopyWithin(size_t distance, size_t length) {
    uint8_t* to = data_ + pos_;
    const uint8_t* from = to - distance;
    pos_ += length;
    if (distance >= length) {
      std::memcpy(to, from, length);
      return;
    }
    // Overlapping: each byte may be one this copy has just written.
    for (size_t i = 0; i < length; ++i)
      to[i] = from[i];
  }

  std::vector<uint8_t>& out_;
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t pos_ = 0;
  bool valid_ = false;
};

}  // namespace zentil::machine::packs
