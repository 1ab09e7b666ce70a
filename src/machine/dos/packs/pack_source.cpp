#include "machine/dos/packs/pack_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zentil::machine {

bool PackStamp::operator==(const PackStamp& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
         changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
}

namespace {
std::optional<PackStamp> StampOf(const struct stat& st) {
  if (!S_ISREG(st.st_mode))
    return std::nullopt;
  return PackStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}
}  // namespace

std::optional<PackStamp> StampOfPath(const std::string& hostPath) {
  struct stat st {};
  if (stat(hostPath.c_str(), &st) != 0)
    return std::nullopt;
  return StampOf(st);
}

std::optional<PackStamp> StampOfFd(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0)
    return std::nullopt;
  return StampOf(st);
}

int OpenHostPack(const std::string& hostPath) {
  return open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

MemberBytes::~MemberBytes() {
  if (tally)
    *tally -= std::min<uint64_t>(*tally, bytes.size());
}

int64_t PackSource::ReadSome(uint64_t offset, uint8_t* out, uint64_t length) const {
  if (offset >= size_ || length == 0)
    return 0;
  length = std::min(length, size_ - offset);
  if (bytes_ != nullptr) {
    std::memcpy(out, bytes_ + offset, length);
    return static_cast<int64_t>(length);
  }
  uint64_t done = 0;
  while (done < length) {
    const ssize_t n = pread(fd_, out + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return -1;
    if (n == 0)
      break;  // the file is shorter than it was: what there is
    done += static_cast<uint64_t>(n);
  }
  return static_cast<int64_t>(done);
}

bool PackSource::ReadAt(uint64_t offset, std::span<uint8_t> out) const {
  if (offset > size_ || out.size() > size_ - offset)
    return false;
  return ReadSome(offset, out.data(), out.size()) == static_cast<int64_t>(out.size());
}

bool PackSource::ReadInto(uint64_t offset, uint64_t length, std::vector<uint8_t>& out) const {
  if (offset > size_ || length > size_ - offset) {
    out.clear();
    return false;
  }
  out.resize(length);
  if (!ReadAt(offset, out)) {
    out.clear();
    return false;
  }
  return true;
}

}  // namespace zentil::machine
