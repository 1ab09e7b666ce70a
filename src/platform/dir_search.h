// The DOS directory search (functions 4Eh and 4Fh) through the disk transfer area.
#pragma once

#include <array>
#include <cstdint>

#include "platform/strings.h"

namespace zentil {

inline constexpr uint8_t kAttrReadOnly = 0x01;
inline constexpr uint8_t kAttrHidden = 0x02;
inline constexpr uint8_t kAttrSystem = 0x04;
inline constexpr uint8_t kAttrVolume = 0x08;
inline constexpr uint8_t kAttrDirectory = 0x10;
inline constexpr uint8_t kAttrArchive = 0x20;

// One search result, and the search's own state between FindFirst and FindNext.
struct SearchRec {
  std::array<uint8_t, 21> reserved{};  // DOS's own search state
  uint8_t attr = 0;
  uint16_t time = 0;
  uint16_t date = 0;
  uint32_t size = 0;
  PString<12> name;  // the 8.3 name, upper case
};

// Sets `dosError`: 0 when `rec` holds a result, 18 (no more files) or 2/3 when none; `rec` is
// left as it was when there is none.
void FindFirst(const char* path, uint8_t attributes, SearchRec& rec);
void FindNext(SearchRec& rec);

void ResetDirSearchUnit();

// How much of its pack a folder inside a pack shows, through the DOS layer's own multiplex
// function for packs: a listing stops short past the bound on its entries (`unreached` counts the
// headers it did not reach) or at damage. Any other folder, and a DOS without the function, is
// whole.
enum class PackListingState : uint8_t { kWhole = 0, kCut = 1, kDamaged = 2 };
struct PackFolderInfo {
  PackListingState state = PackListingState::kWhole;
  uint32_t unreached = 0;
};
PackFolderInfo QueryPackFolder(const char* path);

}  // namespace zentil
