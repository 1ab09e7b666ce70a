// The packers of the era as the tests meet them: Debian's arj, arc and unzip run in a temporary
// folder, just enough of ARJ's and ARC's headers read to find each member's packed bytes, and
// ARC and ZIP packs written around members packed here, for the real programs to unpack.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "machine/packs/method_encoders.h"

namespace zentil::testing {

// A folder of its own for one test, removed with it.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zentil-methods-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr)
      path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty())
      std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  void Write(const std::string& name, std::span<const uint8_t> bytes) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  std::optional<Bytes> Read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    if (!in)
      return std::nullopt;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Runs a shell command in the folder, its output discarded; true when it exits with 0.
  bool Run(const std::string& command) const {
    const std::string line = "cd '" + path_.string() + "' && " + command + " >/dev/null 2>&1";
    return std::system(line.c_str()) == 0;
  }

 private:
  std::filesystem::path path_;
};

inline bool HaveProgram(const std::string& name) {
  const std::string line = "command -v " + name + " >/dev/null 2>&1";
  return std::system(line.c_str()) == 0;
}

inline uint32_t LittleEndian(const Bytes& bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i)
    value = value << 8 | bytes.at(at + static_cast<size_t>(i));
  return value;
}

inline void PutLittleEndian(Bytes& bytes, uint32_t value, int count) {
  for (int i = 0; i < count; ++i)
    bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline uint32_t Crc32(std::span<const uint8_t> bytes) {
  uint32_t crc = 0xFFFFFFFF;
  for (uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  return ~crc;
}

struct PackedMember {
  std::string name;
  int method = 0;
  uint32_t originalSize = 0;
  uint32_t crc = 0;  // ARJ: CRC-32; ARC: CRC-16
  Bytes packed;
};

// An ARJ pack's members: after the main header, each file header (ID 60h EAh, a 16-bit size, the
// basic header, its CRC-32 and extended headers each with a 16-bit size) and the packed bytes.
inline std::vector<PackedMember> ReadArjMembers(const Bytes& pack) {
  std::vector<PackedMember> members;
  size_t at = 0;
  bool mainHeader = true;
  while (at + 4 <= pack.size() && pack[at] == 0x60 && pack[at + 1] == 0xEA) {
    const size_t basicSize = LittleEndian(pack, at + 2, 2);
    if (basicSize == 0)
      break;
    const size_t basic = at + 4;
    at = basic + basicSize + 4;
    while (true) {
      const size_t extendedSize = LittleEndian(pack, at, 2);
      at += 2;
      if (extendedSize == 0)
        break;
      at += extendedSize + 4;
    }
    if (mainHeader) {
      mainHeader = false;
      continue;
    }
    PackedMember m;
    const size_t firstHeaderSize = pack.at(basic);
    m.method = pack.at(basic + 5);
    const size_t packedSize = LittleEndian(pack, basic + 12, 4);
    m.originalSize = LittleEndian(pack, basic + 16, 4);
    m.crc = LittleEndian(pack, basic + 20, 4);
    for (size_t i = basic + firstHeaderSize; pack.at(i) != 0; ++i)
      m.name.push_back(static_cast<char>(pack[i]));
    m.packed.assign(pack.begin() + static_cast<std::ptrdiff_t>(at),
                    pack.begin() + static_cast<std::ptrdiff_t>(at + packedSize));
    at += packedSize;
    members.push_back(std::move(m));
  }
  return members;
}

// An ARC pack's members: each header (1Ah, the method, a 13-byte name, the packed size, date,
// time, CRC-16 and, but for method 1, the original size) and its packed bytes, up to the end
// marker 1Ah 00h.
inline std::vector<PackedMember> ReadArcMembers(const Bytes& pack) {
  std::vector<PackedMember> members;
  size_t at = 0;
  while (at + 2 <= pack.size() && pack[at] == 0x1A && pack[at + 1] != 0) {
    PackedMember m;
    m.method = pack[at + 1];
    for (size_t i = at + 2; i < at + 15 && pack.at(i) != 0; ++i)
      m.name.push_back(static_cast<char>(pack[i]));
    const size_t packedSize = LittleEndian(pack, at + 15, 4);
    m.crc = LittleEndian(pack, at + 23, 2);
    const size_t header = m.method == 1 ? 27 : 29;
    m.originalSize =
        m.method == 1 ? static_cast<uint32_t>(packedSize) : LittleEndian(pack, at + 25, 4);
    m.packed.assign(pack.begin() + static_cast<std::ptrdiff_t>(at + header),
                    pack.begin() + static_cast<std::ptrdiff_t>(at + header + packedSize));
    at += header + packedSize;
    members.push_back(std::move(m));
  }
  return members;
}

inline uint16_t ArcCrc16(std::span<const uint8_t> bytes) {
  uint16_t crc = 0;
  for (uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<uint16_t>((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
  }
  return crc;
}

struct MemberToWrite {
  std::string name;  // 8.3, upper case
  int method = 0;
  uint16_t flags = 0;  // ZIP's general purpose bit flag
  Bytes original;
  Bytes packed;
};

// An ARC pack of `members`, each with its header, and the end marker.
inline Bytes WriteArc(const std::vector<MemberToWrite>& members) {
  Bytes pack;
  for (const MemberToWrite& m : members) {
    pack.push_back(0x1A);
    pack.push_back(static_cast<uint8_t>(m.method));
    std::string name = m.name;
    name.resize(13, '\0');
    pack.insert(pack.end(), name.begin(), name.end());
    PutLittleEndian(pack, static_cast<uint32_t>(m.packed.size()), 4);
    PutLittleEndian(pack, 0x1A21, 2);  // 1 September 1993
    PutLittleEndian(pack, 0x6000, 2);  // 12:00
    PutLittleEndian(pack, ArcCrc16(m.original), 2);
    PutLittleEndian(pack, static_cast<uint32_t>(m.original.size()), 4);
    pack.insert(pack.end(), m.packed.begin(), m.packed.end());
  }
  pack.push_back(0x1A);
  pack.push_back(0);
  return pack;
}

// A ZIP pack of `members`: local headers, the central directory and its end record.
inline Bytes WriteZip(const std::vector<MemberToWrite>& members) {
  Bytes pack;
  Bytes directory;
  for (const MemberToWrite& m : members) {
    const auto offset = static_cast<uint32_t>(pack.size());
    const uint32_t crc = Crc32(m.original);
    const auto common = [&](Bytes& out) {
      PutLittleEndian(out, 10, 2);  // version needed: 1.0
      PutLittleEndian(out, m.flags, 2);
      PutLittleEndian(out, static_cast<uint32_t>(m.method), 2);
      PutLittleEndian(out, 0x6000, 2);
      PutLittleEndian(out, 0x1A21, 2);
      PutLittleEndian(out, crc, 4);
      PutLittleEndian(out, static_cast<uint32_t>(m.packed.size()), 4);
      PutLittleEndian(out, static_cast<uint32_t>(m.original.size()), 4);
      PutLittleEndian(out, static_cast<uint32_t>(m.name.size()), 2);
      PutLittleEndian(out, 0, 2);  // no extra field
    };
    PutLittleEndian(pack, 0x04034B50, 4);
    common(pack);
    pack.insert(pack.end(), m.name.begin(), m.name.end());
    pack.insert(pack.end(), m.packed.begin(), m.packed.end());
    PutLittleEndian(directory, 0x02014B50, 4);
    PutLittleEndian(directory, 10, 2);  // made by: MS-DOS, 1.0
    common(directory);
    PutLittleEndian(directory, 0, 2);  // no comment
    PutLittleEndian(directory, 0, 2);  // disk
    PutLittleEndian(directory, 0, 2);  // internal attributes
    PutLittleEndian(directory, 0, 4);  // external attributes
    PutLittleEndian(directory, offset, 4);
    directory.insert(directory.end(), m.name.begin(), m.name.end());
  }
  const auto directoryOffset = static_cast<uint32_t>(pack.size());
  pack.insert(pack.end(), directory.begin(), directory.end());
  PutLittleEndian(pack, 0x06054B50, 4);
  PutLittleEndian(pack, 0, 4);
  PutLittleEndian(pack, static_cast<uint32_t>(members.size()), 2);
  PutLittleEndian(pack, static_cast<uint32_t>(members.size()), 2);
  PutLittleEndian(pack, static_cast<uint32_t>(directory.size()), 4);
  PutLittleEndian(pack, directoryOffset, 4);
  PutLittleEndian(pack, 0, 2);
  return pack;
}

// Text and bytes of the kinds a pack of art holds, made the same way every time.
inline Bytes AnsiArt(size_t bytes, uint32_t seed) {
  static const char* const kWords[] = {
      "\x1B[0;1;34m", "\x1B[40m", "\xDB\xDB\xDB", "\xB0\xB1\xB2",     "  ", "\r\n", "ACiD",
      "\x1B[5C",      "\xDC\xDF", "\x1B[37m",     "\xC4\xC4\xC4\xC4", "iCE"};
  Bytes out;
  uint32_t state = seed * 2654435761u + 1;
  while (out.size() < bytes) {
    state = state * 1103515245u + 12345u;
    const char* word = kWords[(state >> 16) % std::size(kWords)];
    const size_t repeat = 1 + ((state >> 8) & 3);
    for (size_t r = 0; r < repeat; ++r)
      for (const char* c = word; *c != 0; ++c)
        out.push_back(static_cast<uint8_t>(*c));
  }
  out.resize(bytes);
  return out;
}

inline Bytes NoiseBytes(size_t bytes, uint32_t seed, int alphabet = 256) {
  Bytes out(bytes);
  uint32_t state = seed | 1;
  for (auto& b : out) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    b = static_cast<uint8_t>(state % static_cast<uint32_t>(alphabet));
  }
  return out;
}

}  // namespace zentil::testing
