#include "host/export/up_to_date.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cstring>

#include "host/export/export_file.h"

namespace zentil::host {

namespace {

uint32_t BigEndian(const uint8_t* bytes) {
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
         bytes[3];
}

// Reads exactly `size` bytes at `offset`.
bool ReadAt(int fd, uint64_t offset, void* to, size_t size) {
  auto* at = static_cast<uint8_t*>(to);
  while (size > 0) {
    const ssize_t n = pread(fd, at, size, static_cast<off_t>(offset));
    if (n <= 0)
      return false;
    at += n;
    offset += static_cast<uint64_t>(n);
    size -= static_cast<size_t>(n);
  }
  return true;
}

struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0)
      close(fd);
  }
};

// A chunk longer than this is not a record zentil-export wrote.
constexpr uint32_t kMaxTextChunk = 16u << 20;

bool Newer(const struct stat& a, const struct stat& b) {
  if (a.st_mtim.tv_sec != b.st_mtim.tv_sec)
    return a.st_mtim.tv_sec > b.st_mtim.tv_sec;
  return a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

}  // namespace

bool ReadPngHead(const std::filesystem::path& path, std::string_view keyword, uint32_t* width,
                 uint32_t* height, std::string* text) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const Descriptor file{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0)
    return false;
  std::array<uint8_t, 8 + 8 + 13> head{};
  if (!ReadAt(file.fd, 0, head.data(), head.size()) ||
      std::memcmp(head.data(), kSignature, 8) != 0 || std::memcmp(head.data() + 12, "IHDR", 4) != 0)
    return false;
  *width = BigEndian(head.data() + 16);
  *height = BigEndian(head.data() + 20);
  text->clear();
  // The chunks after the header, up to the image data.
  uint64_t at = 8 + 8 + BigEndian(head.data() + 8) + 4;
  for (;;) {
    uint8_t chunk[8];
    if (!ReadAt(file.fd, at, chunk, sizeof chunk))
      return true;
    const uint32_t length = BigEndian(chunk);
    if (std::memcmp(chunk + 4, "IDAT", 4) == 0 || std::memcmp(chunk + 4, "IEND", 4) == 0)
      return true;
    if (std::memcmp(chunk + 4, "iTXt", 4) == 0 && length <= kMaxTextChunk) {
      std::string data(length + 4, '\0');
      if (!ReadAt(file.fd, at + 8, data.data(), data.size()))
        return true;
      uLong crc = crc32(0, chunk + 4, 4);
      crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), length);
      const auto* stored = reinterpret_cast<const uint8_t*>(data.data() + length);
      // keyword NUL, compression flag, method, language NUL, translated keyword NUL, text.
      const size_t keywordEnd = data.find('\0');
      if (crc == BigEndian(stored) && keywordEnd != std::string::npos && keywordEnd < length &&
          std::string_view(data.data(), keywordEnd) == keyword && keywordEnd + 2 < length &&
          data[keywordEnd + 1] == 0) {
        const size_t language = data.find('\0', keywordEnd + 3);
        const size_t translated =
            language == std::string::npos ? language : data.find('\0', language + 1);
        if (translated != std::string::npos && translated < length) {
          *text = data.substr(translated + 1, length - translated - 1);
          return true;
        }
      }
    }
    at += 12 + uint64_t{length};
  }
}

bool UpToDate(const UpToDateQuestion& question, PieceFacts* facts) {
  struct stat source {};
  struct stat picture {};
  if (stat(question.stamp.c_str(), &source) != 0 || stat(question.picture.c_str(), &picture) != 0 ||
      !Newer(picture, source)) {
    return false;
  }
  uint32_t width = 0;
  uint32_t height = 0;
  std::string text;
  std::string settings;
  if (!ReadPngHead(question.picture, kPieceRecordKeyword, &width, &height, &text) ||
      !ParsePictureRecord(text, facts, &settings) || settings != question.settings ||
      facts->width != width || facts->height != height) {
    return false;
  }
  if (question.thumbnail.empty())
    return true;
  struct stat thumbnail {};
  if (stat(question.thumbnail.c_str(), &thumbnail) != 0 || !Newer(thumbnail, source) ||
      !ReadPngHead(question.thumbnail, {}, &facts->thumbnailWidth, &facts->thumbnailHeight,
                   &text) ||
      facts->thumbnailWidth != question.thumbnailWidth) {
    return false;
  }
  return true;
}

}  // namespace zentil::host
