// The LHA methods that libarchive lacks (lh1, lz5, lzs, pm0 to pm2) and ZOO's lh5, through
// Debian's liblhasa: for an LHA member from its header on, and for raw method data.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "machine/dos/errors.h"
#include "machine/dos/packs/pack_source.h"

namespace zentil::machine {

// Decodes `packed`, data of the LHA method `method` ("-lh5-"), into exactly `size` bytes:
// kInvalidFormat for a method liblhasa lacks, kInvalidData when the data ends before `size`
// bytes are made. The caller checks `size` against its limits before and the CRC after.
DosError LhaDecode(const char* method, std::span<const uint8_t> packed, uint64_t size,
                   std::vector<uint8_t>& out);

// Unpacks the LHA member whose header lies at `headerOffset` in `source`, checking its CRC.
DosError LhaMemberAt(const PackSource& source, uint64_t headerOffset, uint64_t limit,
                     std::vector<uint8_t>& out);

}  // namespace zentil::machine
