// What the ZIP reader takes from libarchive: the members in the methods libarchive unpacks
// (stored, deflated and the later ones), each read from its local header on.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/dos/errors.h"
#include "machine/dos/packs/pack_source.h"

namespace zentil::machine {

// Unpacks the ZIP member whose local header lies at `localHeader`, reading no further than
// `end`, into at most `limit` bytes; errors as PackReader::Unpack gives them.
DosError UnpackZipEntryThroughLibarchive(const PackSource& source, uint64_t localHeader,
                                         uint64_t end, uint64_t limit, std::vector<uint8_t>& out);

}  // namespace zentil::machine
