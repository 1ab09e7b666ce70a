// The keyboard and its 8042 controller: scan code set 1 bytes, one at a time, through the data port
// 60h, each announced on IRQ 1.
//
// The keyboard keeps the bytes it has to send in a queue. Whenever the controller's output buffer
// is empty, the next byte crosses the serial link (about a millisecond), lands in the output
// buffer, sets the output-buffer-full status bit and raises IRQ 1. Reading port 60h clears that bit
// but not the byte: every further read returns the same byte until the next one arrives, which is
// what lets several hooks on the keyboard interrupt each read the code.
//
// Holding a key repeats its make code (typematic): after 500 ms, then 10.9 times a second, as the
// keyboard does after a reset. Only the key pressed last repeats; releasing it ends the repeats,
// even if an earlier key is still held.
//
// Num Lock lives in the BIOS, not here: this keyboard sends the same codes whatever the lock state
// and does not add the fake shift codes (E0 2A, E0 AA) a real enhanced keyboard wraps around the
// grey cursor keys. The BIOS throws those away anyway; they only ever mattered to programs that
// decode port 60h without knowing the E0h prefix.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "machine/keyboard/pc_key.h"
#include "machine/machine.h"

namespace zentil::machine {

class Keyboard final : public PortDevice {
 public:
  // One byte on the serial link: 11 bits at roughly 10 kHz.
  static constexpr uint64_t kByteTicks = TicksFromMicroseconds(1000);
  // Typematic rate and delay after a reset (command F3h value 2Bh): 500 ms, 10.9 per second.
  static constexpr uint8_t kDefaultTypematic = 0x2B;

  explicit Keyboard(Machine& machine);

  // A key goes down or comes up. Pressing a key that is already down and releasing one that is not
  // change nothing: the keyboard itself makes the repeats.
  void Press(PcKey key);
  void Release(PcKey key);
  // Releases every held key, lowest code first (a host that loses the input focus).
  void ReleaseAll();
  bool IsDown(PcKey key) const;
  bool AnyDown() const { return down_.any(); }

  // The lock lights as the last Set LEDs command (EDh) left them: bit 0 Scroll, 1 Num, 2 Caps.
  uint8_t leds() const { return leds_; }
  uint64_t typematicDelayTicks() const { return typematicDelayTicks_; }
  uint64_t typematicPeriodTicks() const { return typematicPeriodTicks_; }

  uint8_t PortRead(uint16_t port) override;
  void PortWrite(uint16_t port, uint8_t value) override;

 private:
  void SendKey(PcKey key, bool release);
  void Send(uint8_t byte);
  void Respond(uint8_t byte);
  void ScheduleTransfer();
  void Transfer();
  void Repeat();
  void Command(uint8_t value);
  void SetTypematic(uint8_t value);
  void ResetDefaults();

  Machine& machine_;
  TimedEvent transfer_;
  TimedEvent repeat_;

  std::deque<uint8_t> pending_;  // bytes not yet sent to the controller
  size_t answersPending_ = 0;    // of which the first ones are answers to commands
  // The controller's output buffer (port 60h). A keyboard ends its power-on self test by sending
  // AAh, so that is the last byte a program finds there before the first key.
  uint8_t output_ = 0xAA;
  bool outputFull_ = false;       // status register (port 64h) bit 0
  bool interfaceEnabled_ = true;  // controller commands ADh / AEh
  bool scanning_ = true;          // keyboard commands F5h / F4h

  std::bitset<0x200> down_;
  PcKey repeating_ = PcKey::kNone;
  uint64_t nextRepeat_ = kNever;
  uint64_t typematicDelayTicks_ = 0;
  uint64_t typematicPeriodTicks_ = 0;

  uint8_t awaitingData_ = 0;  // a command (EDh or F3h) whose data byte comes next
  uint8_t leds_ = 0;
};

}  // namespace zentil::machine
