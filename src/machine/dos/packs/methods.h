// The packing methods of the older packers that libarchive does not read, each decoding one
// member's packed bytes into its original bytes: PKZIP 1.x's shrink, reduce and implode, ARC's
// and PAK's run-length, squeeze, crunch and squash, ZOO's lzd and ARJ's methods 1 to 4.
//
// Every decoder reads only `packed` and writes exactly `size` bytes into `out` (resized to
// `size`) or fails, leaving `out` empty: kInvalidData when the bytes end before `size` bytes are
// made or hold a code, a tree or a distance that cannot be decoded, or a string, match or run
// that would reach past `size`; kUnsupported for a method (or a variant of one) no decoder here
// reads. Decoding stops at `size`: bytes after what makes it are not read. The caller checks
// `size` against its limits before calling and the CRC after; a size above 1 GiB, which no DOS
// pack holds, is refused as invalid data before anything is allocated. A decoder never allocates
// more than `size` bytes of output and a fixed amount of its own, and every loop is bounded by
// the sizes of `packed` and `out`.
//
// A match reaching before the member's first byte is damage, but for PKZIP's reduce and implode:
// their dictionary starts as zeros, and what lies before the first byte reads so.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zentil::machine::packs {

enum class MethodResult {
  kOk,
  kInvalidData,  // damaged or cut-off packed bytes
  kUnsupported,  // a method (or a variant of one) that no decoder here reads
};

// ZIP method 1: shrink (LZW with codes of 9 to 13 bits and partial clearing).
MethodResult Unshrink(std::span<const uint8_t> packed, uint64_t size, std::vector<uint8_t>& out);
// ZIP methods 2 to 5: reduce with compression factor 1 to 4.
MethodResult Unreduce(std::span<const uint8_t> packed, uint64_t size, int factor,
                      std::vector<uint8_t>& out);
// ZIP method 6: implode. `flags` is the member's general purpose bit flag: bit 1 selects the
// 8 KB dictionary (else 4 KB), bit 2 three Shannon-Fano trees (else two).
MethodResult Explode(std::span<const uint8_t> packed, uint64_t size, uint16_t flags,
                     std::vector<uint8_t>& out);

// ARC and PAK methods by their header's method byte: 1 and 2 stored, 3 packed (run length),
// 4 squeezed, 5 to 8 crunched, 9 squashed. PAK's 10 (crushed) and 11 (distilled), whose formats
// were never published, and any other byte answer kUnsupported.
MethodResult ArcDecode(std::span<const uint8_t> packed, uint64_t size, int method,
                       std::vector<uint8_t>& out);

// ZOO method 1: lzd (LZW with codes of 9 to 13 bits).
MethodResult ZooLzd(std::span<const uint8_t> packed, uint64_t size, std::vector<uint8_t>& out);

// ARJ methods 1 to 3 (LZ77 with Huffman coding, a 26,624-byte dictionary: one stream, that of
// LHA's -lh6- and -lh7-) and 4 (LZ77 with unary-coded lengths and distances).
MethodResult ArjDecode(std::span<const uint8_t> packed, uint64_t size, int method,
                       std::vector<uint8_t>& out);

// The CRC-16 of ARC's members and of ZOO's members and headers (polynomial A001h, reflected,
// initial value 0). ARJ keeps CRC-32s, of its headers and its members alike.
uint16_t Crc16(std::span<const uint8_t> bytes, uint16_t crc = 0);

}  // namespace zentil::machine::packs
