#include "machine/keyboard/keyboard.h"

#include "machine/pic.h"

namespace zentil::machine {

namespace {

constexpr uint16_t kDataPort = 0x60;
constexpr uint16_t kStatusPort = 0x64;

// Status register (port 64h).
constexpr uint8_t kStatusOutputFull = 0x01;
constexpr uint8_t kStatusSystemFlag = 0x04;    // self-test passed
constexpr uint8_t kStatusNotInhibited = 0x10;  // the keylock is open

// Controller commands (port 64h).
constexpr uint8_t kDisableKeyboard = 0xAD;
constexpr uint8_t kEnableKeyboard = 0xAE;

// Keyboard commands and answers (port 60h).
constexpr uint8_t kSetLeds = 0xED;
constexpr uint8_t kEcho = 0xEE;
constexpr uint8_t kSetTypematic = 0xF3;
constexpr uint8_t kEnableScanning = 0xF4;
constexpr uint8_t kDisableScanning = 0xF5;
constexpr uint8_t kSetDefaults = 0xF6;
constexpr uint8_t kReset = 0xFF;
constexpr uint8_t kAck = 0xFA;
constexpr uint8_t kResend = 0xFE;
constexpr uint8_t kSelfTestPassed = 0xAA;

constexpr uint8_t kPrefix = 0xE0;
constexpr uint8_t kBreak = 0x80;

}  // namespace

Keyboard::Keyboard(Machine& machine) : machine_(machine) {
  machine.ClaimPorts(kDataPort, kDataPort, this);
  machine.ClaimPorts(kStatusPort, kStatusPort, this);
  transfer_.fire = [this] { Transfer(); };
  repeat_.fire = [this] { Repeat(); };
  machine.Clock().Register(&transfer_);
  machine.Clock().Register(&repeat_);
  SetTypematic(kDefaultTypematic);
}

// --- Keys ---------------------------------------------------------------------------------------

void Keyboard::Press(PcKey key) {
  const uint16_t index = static_cast<uint16_t>(key);
  if (key == PcKey::kNone || index >= down_.size() || down_[index])
    return;
  down_[index] = true;
  SendKey(key, false);
  // The newest key takes over the repeats.
  repeating_ = key;
  nextRepeat_ = machine_.Now() + typematicDelayTicks_;
  machine_.Clock().Set(&repeat_, nextRepeat_);
}

void Keyboard::Release(PcKey key) {
  const uint16_t index = static_cast<uint16_t>(key);
  if (key == PcKey::kNone || index >= down_.size() || !down_[index])
    return;
  down_[index] = false;
  SendKey(key, true);
  if (repeating_ == key) {
    repeating_ = PcKey::kNone;
    machine_.Clock().Cancel(&repeat_);
  }
}

void Keyboard::ReleaseAll() {
  for (size_t i = 0; i < down_.size(); ++i) {
    if (down_[i])
      Release(static_cast<PcKey>(i));
  }
}

bool Keyboard::IsDown(PcKey key) const {
  const uint16_t index = static_cast<uint16_t>(key);
  return index < down_.size() && down_[index];
}

void Keyboard::SendKey(PcKey key, bool release) {
  if (!scanning_)
    return;
  if (IsExtended(key))
    Send(kPrefix);
  Send(static_cast<uint8_t>(MakeCode(key) | (release ? kBreak : 0)));
}

void Keyboard::Repeat() {
  if (repeating_ == PcKey::kNone)
    return;
  // A repeat is only made when everything before it has reached the controller. A program that
  // stops taking bytes (IRQ 1 masked, no end of interrupt) thus holds up at most one repeat, not an
  // ever growing queue.
  if (pending_.empty())
    SendKey(repeating_, false);
  nextRepeat_ += typematicPeriodTicks_;
  // Catch up without a burst when the clock jumped far past several repeat times.
  if (nextRepeat_ <= machine_.Now())
    nextRepeat_ = machine_.Now() + typematicPeriodTicks_;
  machine_.Clock().Set(&repeat_, nextRepeat_);
}

// --- The link to the controller -----------------------------------------------------------------

void Keyboard::Send(uint8_t byte) {
  pending_.push_back(byte);
  ScheduleTransfer();
}

void Keyboard::Respond(uint8_t byte) {
  // The keyboard answers a command before it sends any further scan codes, and its answers in
  // the order of the commands.
  pending_.insert(pending_.begin() + static_cast<std::ptrdiff_t>(answersPending_), byte);
  ++answersPending_;
  ScheduleTransfer();
}

void Keyboard::ScheduleTransfer() {
  if (outputFull_ || !interfaceEnabled_ || pending_.empty() || transfer_.due != kNever)
    return;
  machine_.Clock().Set(&transfer_, machine_.Now() + kByteTicks);
}

void Keyboard::Transfer() {
  // The controller holds the keyboard's clock line low while its output buffer is full or the
  // interface is disabled; the byte waits in the keyboard.
  if (outputFull_ || !interfaceEnabled_ || pending_.empty())
    return;
  output_ = pending_.front();
  pending_.pop_front();
  if (answersPending_ > 0)
    --answersPending_;
  outputFull_ = true;
  machine_.pic().Raise(1);
}

// --- Ports --------------------------------------------------------------------------------------

uint8_t Keyboard::PortRead(uint16_t port) {
  if (port == kStatusPort) {
    return static_cast<uint8_t>(kStatusSystemFlag | kStatusNotInhibited |
                                (outputFull_ ? kStatusOutputFull : 0));
  }
  if (outputFull_) {
    outputFull_ = false;
    ScheduleTransfer();
  }
  return output_;
}

void Keyboard::PortWrite(uint16_t port, uint8_t value) {
  if (port == kStatusPort) {
    // Only the two commands a keyboard interrupt handler uses to keep the next byte back while it
    // works; the controller's other commands are not modelled.
    if (value == kDisableKeyboard) {
      interfaceEnabled_ = false;
    } else if (value == kEnableKeyboard) {
      interfaceEnabled_ = true;
      ScheduleTransfer();
    }
    return;
  }
  Command(value);
}

void Keyboard::Command(uint8_t value) {
  if (awaitingData_ != 0) {
    const uint8_t command = awaitingData_;
    awaitingData_ = 0;
    if (command == kSetLeds) {
      leds_ = value & 0x07;
    } else {
      SetTypematic(value);
    }
    Respond(kAck);
    return;
  }
  switch (value) {
    case kSetLeds:
    case kSetTypematic:
      awaitingData_ = value;
      Respond(kAck);
      break;
    case kEcho:
      Respond(kEcho);
      break;
    case kEnableScanning:
      scanning_ = true;
      Respond(kAck);
      break;
    case kDisableScanning:
      // Disabling also restores the defaults, as the keyboard does.
      ResetDefaults();
      scanning_ = false;
      Respond(kAck);
      break;
    case kSetDefaults:
      ResetDefaults();
      Respond(kAck);
      break;
    case kReset:
      ResetDefaults();
      leds_ = 0;
      scanning_ = true;
      pending_.clear();
      answersPending_ = 0;
      Respond(kAck);
      Respond(kSelfTestPassed);
      break;
    default:
      Respond(kResend);
      break;
  }
}

void Keyboard::ResetDefaults() {
  SetTypematic(kDefaultTypematic);
}

void Keyboard::SetTypematic(uint8_t value) {
  // Period = (8 + A) * 2^B * 4.17 ms with A in bits 0-2 and B in bits 3-4;
  // delay = (1 + C) * 250 ms with C in bits 5-6.
  const uint64_t a = value & 0x07;
  const uint64_t b = (value >> 3) & 0x03;
  const uint64_t c = (value >> 5) & 0x03;
  typematicPeriodTicks_ = TicksFromMicroseconds((8 + a) * (uint64_t{1} << b) * 4170);
  typematicDelayTicks_ = TicksFromMilliseconds((1 + c) * 250);
}

}  // namespace zentil::machine
