#include "platform/host_names.h"

#include <array>
#include <cstring>

#include "platform/dos_files.h"
#include "platform/pc.h"

namespace zentil {

namespace {

constexpr uint16_t kInstallationCheck = 0xCE00;
constexpr uint16_t kDescribeEntry = 0xCE01;
constexpr uint16_t kSignature = 0x5A4E;  // "ZN"

// The record the describe call fills: the kind, a zero byte, the identity in eight bytes
// (little-endian) and the long name with its NUL.
constexpr size_t kRecordSize = 266;
constexpr size_t kKindAt = 0;
constexpr size_t kIdentityAt = 2;
constexpr size_t kNameAt = 10;

}  // namespace

bool HostNamesPresent() {
  machine::Regs r;
  r.ax = kInstallationCheck;
  r.bx = 0;
  Pc().Int(0x2F, r);
  return r.al() == 0xFF && r.bx == kSignature;
}

void DescribeEntry(const char* path, EntryDescription& out) {
  std::array<uint8_t, kRecordSize> record{};
  machine::Regs r;
  r.ax = kDescribeEntry;
  r.dsPtr = const_cast<char*>(path);
  r.esPtr = record.data();
  Pc().Int(0x2F, r);
  if (r.carry) {
    dosError = r.ax;
    return;
  }
  dosError = 0;
  out.kind = static_cast<HostEntryKind>(record[kKindAt] & 3);
  out.identity = 0;
  for (int i = 7; i >= 0; --i)
    out.identity = (out.identity << 8) | record[kIdentityAt + static_cast<size_t>(i)];
  const char* name = reinterpret_cast<const char*>(record.data() + kNameAt);
  out.longName.Assign(std::string_view(name, strnlen(name, kRecordSize - kNameAt - 1)));
}

}  // namespace zentil
