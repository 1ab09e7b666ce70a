#include "platform/cdrom_network.h"

#include "platform/pc.h"

namespace zentil {

namespace {

machine::Regs Multiplex(uint16_t ax) {
  machine::Regs r;
  r.ax = ax;
  r.bx = 0;
  Pc().Int(0x2F, r);
  return r;
}

machine::Regs NetworkCheck() {
  machine::Regs r;
  r.ax = 0x0000;
  Pc().Int(0x2A, r);
  return r;
}

}  // namespace

bool CdRedirectorPresent() {
  return Multiplex(0x1100).al() == 0xFF;
}
uint8_t CdDriveCount() {
  return Multiplex(0x1500).bl();
}
uint8_t CdFirstDrive() {
  return Multiplex(0x1500).cl();
}
uint8_t CdVersionMajor() {
  return Multiplex(0x150C).bh();
}
uint8_t CdVersionMinor() {
  return Multiplex(0x150C).bl();
}

bool NetworkPresent() {
  return NetworkCheck().ah() != 0;
}
bool NetBiosEmulationPresent() {
  return NetworkCheck().carry;
}

// The checks keep no state.
void ResetCdRomNetworkUnit() {}

}  // namespace zentil
