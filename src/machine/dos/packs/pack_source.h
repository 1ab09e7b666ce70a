// Where a pack's bytes come from: its host file, or the unpacked bytes of a member that is itself a
// pack; and the identity of a host file, against which everything read from it is checked.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zentil::machine {

// The identity of a pack's host file: a file replaced, rewritten, truncated or touched has
// another one.
struct PackStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
  bool operator==(const PackStamp& other) const;
};
std::optional<PackStamp> StampOfPath(const std::string& hostPath);
std::optional<PackStamp> StampOfFd(int fd);

// Opens a pack's host file for reading. O_NONBLOCK: a pipe swapped in for the pack must not hold
// the open; the stamp turns it away.
int OpenHostPack(const std::string& hostPath);

// The unpacked bytes of one member. Their count is kept in the store's tally while they live.
struct MemberBytes {
  std::vector<uint8_t> bytes;
  std::shared_ptr<uint64_t> tally;
  MemberBytes() = default;
  MemberBytes(const MemberBytes&) = delete;
  MemberBytes& operator=(const MemberBytes&) = delete;
  ~MemberBytes();
};

// A pack's bytes, read at offsets. A host file is read with pread, never through the file's
// shared position, so that readers in processes forked from one that opened it stay apart.
class PackSource {
 public:
  PackSource() = default;  // no bytes
  static PackSource OfFile(int fd, uint64_t size) { return PackSource(fd, nullptr, size); }
  static PackSource OfBytes(std::span<const uint8_t> bytes) {
    return PackSource(-1, bytes.data(), bytes.size());
  }

  uint64_t size() const { return size_; }
  int fd() const { return fd_; }
  // The bytes themselves when the pack is in memory, else null.
  const uint8_t* data() const { return bytes_; }

  // Reads up to `length` bytes at `offset` (fewer only at the end of the pack); -1 when the host
  // file cannot be read.
  int64_t ReadSome(uint64_t offset, uint8_t* out, uint64_t length) const;
  // Exactly `length` bytes at `offset`; false when they are not all there or cannot be read.
  bool ReadAt(uint64_t offset, std::span<uint8_t> out) const;
  // `length` bytes at `offset` into `out` (resized to them); false as ReadAt.
  bool ReadInto(uint64_t offset, uint64_t length, std::vector<uint8_t>& out) const;

 private:
  PackSource(int fd, const uint8_t* bytes, uint64_t size) : fd_(fd), bytes_(bytes), size_(size) {}
  int fd_ = -1;
  const uint8_t* bytes_ = nullptr;
  uint64_t size_ = 0;
};

}  // namespace zentil::machine
