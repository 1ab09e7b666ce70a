#include "machine/pit.h"

#include "machine/pic.h"

namespace zentil::machine {

Pit::Pit(Machine& machine) : machine_(machine) {
  machine.ClaimPorts(0x40, 0x43, this);
  expiry_.fire = [this] {
    machine_.pic().Raise(0);
    // Mode 2/3: the counter reloads itself and runs on without drift.
    periodStart_ += Channel0PeriodTicks();
    machine_.Clock().Set(&expiry_, periodStart_ + Channel0PeriodTicks());
  };
  machine.Clock().Register(&expiry_);
  StartChannel0();
}

void Pit::StartChannel0() {
  periodStart_ = machine_.Now();
  machine_.Clock().Set(&expiry_, periodStart_ + Channel0PeriodTicks());
}

uint16_t Pit::CurrentCount(int channel) const {
  const uint32_t period = channel == 0 ? Channel0PeriodTicks() : Channel2PeriodTicks();
  const uint64_t elapsed = (machine_.Now() - (channel == 0 ? periodStart_ : 0)) % period;
  return static_cast<uint16_t>(period - elapsed);
}

uint8_t Pit::PortRead(uint16_t port) {
  const int channel = port - 0x40;
  if (channel < 0 || channel > 2)
    return 0xFF;
  const uint16_t count = isLatched_[channel] ? latched_[channel] : CurrentCount(channel);
  uint8_t result;
  if (accessMode_[channel] == 1) {
    result = static_cast<uint8_t>(count);
    isLatched_[channel] = false;
  } else if (accessMode_[channel] == 2) {
    result = static_cast<uint8_t>(count >> 8);
    isLatched_[channel] = false;
  } else {
    result = readHigh_[channel] ? static_cast<uint8_t>(count >> 8) : static_cast<uint8_t>(count);
    if (readHigh_[channel])
      isLatched_[channel] = false;
    readHigh_[channel] = !readHigh_[channel];
  }
  return result;
}

void Pit::PortWrite(uint16_t port, uint8_t value) {
  if (port == 0x43) {
    const int channel = value >> 6;
    if (channel == 3)
      return;  // read-back command: not used
    const uint8_t access = (value >> 4) & 3;
    if (access == 0) {
      // Counter latch command.
      latched_[channel] = CurrentCount(channel);
      isLatched_[channel] = true;
      readHigh_[channel] = false;
      return;
    }
    accessMode_[channel] = access;
    writeHigh_[channel] = false;
    readHigh_[channel] = false;
    // A control word resets the counter's logic: it stops until its new count is written, so no
    // interrupt comes in between (nor one at a rate half made of the old count).
    if (channel == 0)
      machine_.Clock().Cancel(&expiry_);
    return;
  }
  const int channel = port - 0x40;
  if (channel < 0 || channel > 2)
    return;
  uint16_t& count = countRegister_[channel];
  bool complete = true;
  switch (accessMode_[channel]) {
    case 1:
      count = value;
      break;
    case 2:
      count = static_cast<uint16_t>(value << 8);
      break;
    default:
      if (!writeHigh_[channel]) {
        count = static_cast<uint16_t>((count & 0xFF00) | value);
        complete = false;
      } else {
        count = static_cast<uint16_t>((count & 0x00FF) | (value << 8));
      }
      writeHigh_[channel] = !writeHigh_[channel];
      break;
  }
  // A new count takes effect when it has been written whole: the counter starts again with it.
  if (!complete)
    return;
  reload_[channel] = count;
  if (channel == 0)
    StartChannel0();
}

}  // namespace zentil::machine
