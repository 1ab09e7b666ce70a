#include "platform/dir_search.h"

#include <cstring>

#include "platform/dos_files.h"
#include "platform/pc.h"

namespace zentil {

namespace {

// The disk transfer area in DOS's layout: 21 bytes of DOS's own search state, the attributes,
// time, date and size, and the name with its NUL.
constexpr size_t kDtaSize = 43;
constexpr size_t kDtaAttributes = 21;
constexpr size_t kDtaTime = 22;
constexpr size_t kDtaDate = 24;
constexpr size_t kDtaSizeField = 26;
constexpr size_t kDtaName = 30;

std::array<uint8_t, kDtaSize> dta{};

uint16_t Get16(size_t at) {
  return static_cast<uint16_t>(dta[at] | (dta[at + 1] << 8));
}

void SetDta() {
  machine::Regs r;
  r.ax = 0x1A00;
  r.dsPtr = dta.data();
  Pc().Int(0x21, r);
}

// Runs a search call; on success copies the area into `rec`, on failure leaves it as it was.
void Search(machine::Regs& r, SearchRec& rec) {
  Pc().Int(0x21, r);
  if (r.carry) {
    dosError = r.ax;
    return;
  }
  dosError = 0;
  std::memcpy(rec.reserved.data(), dta.data(), rec.reserved.size());
  rec.attr = dta[kDtaAttributes];
  rec.time = Get16(kDtaTime);
  rec.date = Get16(kDtaDate);
  rec.size = uint32_t{Get16(kDtaSizeField)} | (uint32_t{Get16(kDtaSizeField + 2)} << 16);
  const char* name = reinterpret_cast<const char*>(dta.data() + kDtaName);
  rec.name.Assign(std::string_view(name, strnlen(name, rec.name.Capacity())));
}

}  // namespace

void FindFirst(const char* path, uint8_t attributes, SearchRec& rec) {
  SetDta();
  machine::Regs r;
  r.ax = 0x4E00;
  r.cx = attributes;
  r.dsPtr = const_cast<char*>(path);
  Search(r, rec);
}

void FindNext(SearchRec& rec) {
  // DOS continues from the state it left in the area's first 21 bytes.
  std::memcpy(dta.data(), rec.reserved.data(), rec.reserved.size());
  SetDta();
  machine::Regs r;
  r.ax = 0x4F00;
  Search(r, rec);
}

void ResetDirSearchUnit() {
  dta.fill(0);
}

PackFolderInfo QueryPackFolder(const char* path) {
  // The DOS layer's multiplex number for packs (Dos::kPackMultiplex).
  constexpr uint16_t kInstalled = 0xD700;
  constexpr uint16_t kFolderState = 0xD701;
  machine::Regs check;
  check.ax = kInstalled;
  Pc().Int(0x2F, check);
  PackFolderInfo info;
  if (check.al() != 0xFF)
    return info;
  machine::Regs r;
  r.ax = kFolderState;
  r.dsPtr = const_cast<char*>(path);
  Pc().Int(0x2F, r);
  if (r.carry || r.al() > 2)
    return info;
  info.state = static_cast<PackListingState>(r.al());
  info.unreached = (uint32_t{r.bx} << 16) | r.cx;
  return info;
}

}  // namespace zentil
