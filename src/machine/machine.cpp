#include "machine/machine.h"

#include <algorithm>
#include <cstring>

#include "machine/bios/bda.h"
#include "machine/bios/bios_keyboard.h"
#include "machine/bios/bios_timer.h"
#include "machine/bios/video_bios.h"
#include "machine/dos/dos.h"
#include "machine/keyboard/keyboard.h"
#include "machine/pic.h"
#include "machine/pit.h"
#include "machine/vga/vga.h"
#include "machine/xms/xms.h"

namespace zentil::machine {

namespace {
constexpr uint32_t kRamSize = 0x100000;
constexpr uint32_t kVideoWindowStart = 0xA0000;
constexpr uint32_t kVideoWindowEnd = 0xC0000;
}  // namespace

Machine::Machine(MachineConfig config, Host& host)
    : config_(std::move(config)), host_(host), ram_(kRamSize, 0) {
  // Every vector starts at an IRET, as a BIOS leaves the ones it does not use.
  const FarPtr iret = RegisterHandler(0xF000, [](Regs&) {});
  for (int v = 0; v < 256; ++v)
    WriteVector(static_cast<uint8_t>(v), iret);

  pic_ = std::make_unique<Pic>(*this);
  pit_ = std::make_unique<Pit>(*this);
  InstallBiosTimer(*this);
  keyboard_ = std::make_unique<Keyboard>(*this);
  biosKeyboard_ = std::make_unique<BiosKeyboard>(*this);
  vga_ = std::make_unique<Vga>(*this);
  videoBios_ = std::make_unique<VideoBios>(*this);
  dos_ = std::make_unique<Dos>(*this);
  xms_ = std::make_unique<Xms>(*this);

  // The multiplex interrupt: the XMS driver answers AH = 43h, MSCDEX AH = 11h and 15h.
  WriteVector(0x2F, RegisterHandler(0xF000, [this](Regs& r) {
                if (r.ah() == 0x43) {
                  xms_->Multiplex(r);
                } else {
                  dos_->Multiplex(r);
                }
              }));
  // The network shells' interrupt.
  WriteVector(0x2A, RegisterHandler(0xF000, [this](Regs& r) { dos_->NetworkInterrupt(r); }));
}

Machine::~Machine() = default;

// --- CPU ----------------------------------------------------------------------------------------

void Machine::Sti() {
  interruptFlag_ = true;
  SafePoint();
}

FarPtr Machine::RegisterHandler(uint16_t segment, Handler handler) {
  uint16_t& next = nextHandlerOffset_[segment];
  next = static_cast<uint16_t>(next + 0x10);
  const FarPtr where{next, segment};
  handlers_[where.Packed()] = std::move(handler);
  return where;
}

Handler* Machine::FindHandler(FarPtr target) {
  // Handlers are only ever added, and an entry of the map stays where it is, so an address found
  // once keeps its handler: most calls go to a few addresses, found here without the map.
  const uint32_t packed = target.Packed();
  FoundHandler& found = foundHandlers_[(packed >> 4) % foundHandlers_.size()];
  if (found.handler != nullptr && found.address == packed)
    return found.handler;
  auto it = handlers_.find(packed);
  if (it == handlers_.end())
    return nullptr;
  found = {packed, &it->second};
  return &it->second;
}

FarPtr Machine::ReadVector(uint8_t vector) const {
  return FarPtr::FromPacked((uint32_t{Read16(vector * 4u + 2)} << 16) | Read16(vector * 4u));
}

void Machine::WriteVector(uint8_t vector, FarPtr value) {
  Write16(vector * 4u, value.offset);
  Write16(vector * 4u + 2, value.segment);
}

void Machine::Int(uint8_t vector, Regs& regs) {
  Charge(kServiceCostTicks);
  const bool savedFlag = interruptFlag_;
  interruptFlag_ = false;
  if (Handler* h = FindHandler(ReadVector(vector)))
    (*h)(regs);
  interruptFlag_ = savedFlag;
  SafePoint();
}

void Machine::CallAsInterrupt(FarPtr target, Regs& regs) {
  // PUSHF; CALL FAR: the flags come back with the handler's IRET, the interrupt flag unchanged
  // on the way in.
  const bool savedFlag = interruptFlag_;
  if (Handler* h = FindHandler(target))
    (*h)(regs);
  interruptFlag_ = savedFlag;
}

void Machine::CallFar(FarPtr target, Regs& regs) {
  Charge(kServiceCostTicks);
  if (Handler* h = FindHandler(target))
    (*h)(regs);
  SafePoint();
}

void Machine::Halt() {
  // Waiting for an interrupt that can never be taken would hang a real PC; here the clock still
  // moves to the next event, so a caller polling with interrupts off is not stuck forever.
  const uint64_t due = scheduler_.NextDue();
  if (due == kNever)
    return;
  WaitForRealTime(due);
  scheduler_.AdvanceTo(due);
  SlowSafePoint();
}

void Machine::Speaker(bool on, double hz) {
  // A machine ahead of real time over a still picture catches up before the sound starts, so
  // that it is heard when it is due.
  if (on && !speakerOn_ && retracesAhead_ > 0 && host_.Clock() == ClockMode::kWallClock) {
    retracesAhead_ = 0;
    host_.WaitUntil(*this, scheduler_.Now());
  }
  speakerOn_ = on;
  host_.Speaker(on, hz);
}

void Machine::WaitForRealTime(uint64_t tick) {
  // The host shows frames and plays the speaker, and frames are scanned out at retraces: on the
  // wall clock the machine waits for real time before each retrace, and before every event while
  // the speaker sounds. An event between two retraces still happens at its own tick of the
  // machine's clock, and nothing of it shows before the next retrace; in real time it may come
  // early, by less than a frame.
  if (host_.Clock() != ClockMode::kWallClock)
    return;
  if (speakerOn_ || vga_ == nullptr) {
    retracesAhead_ = 0;
    host_.WaitUntil(*this, tick);
    return;
  }
  if (tick != vga_->NextRetraceTick() || tick == retraceDecided_)
    return;
  retraceDecided_ = tick;
  // A retrace that hands the host the picture it already shows, with no key held, changes
  // nothing anyone sees or hears: the program that only waits (for a key, for the retrace) runs
  // on through as many of them as the host allows, and the host sleeps for all of them at once.
  // Whatever the program draws next still waits for its own retrace in real time.
  if (retracesAhead_ < host_.RetracesAhead() && vga_->NextRetraceShowsSameFrame() &&
      !keyboard_->AnyDown()) {
    ++retracesAhead_;
    return;
  }
  retracesAhead_ = 0;
  host_.WaitUntil(*this, tick);
}

void Machine::Terminate(int exitCode) {
  throw ProgramTerminated{exitCode};
}

// --- Safe points --------------------------------------------------------------------------------

void Machine::SlowSafePoint() {
  if (scheduler_.Now() >= scheduler_.NextDue()) {
    WaitForRealTime(scheduler_.NextDue());
    scheduler_.RunDue();
  }
  DeliverInterrupts();
}

void Machine::DeliverInterrupts() {
  interruptPending_ = false;
  while (interruptFlag_) {
    const int irq = pic_->Deliverable();
    if (irq < 0)
      return;
    pic_->Acknowledge(irq);
    // The CPU takes the interrupt: flags pushed, IF cleared, the handler runs, IRET restores.
    // A handler that sets IF again may be entered by a higher level before it returns.
    interruptFlag_ = false;
    Regs regs;
    if (Handler* h = FindHandler(ReadVector(static_cast<uint8_t>(0x08 + irq))))
      (*h)(regs);
    interruptFlag_ = true;
  }
  // IF is clear: whatever is pending waits for the next STI.
  interruptPending_ = pic_->Deliverable() >= 0;
}

// --- Ports --------------------------------------------------------------------------------------

void Machine::ClaimPorts(uint16_t first, uint16_t last, PortDevice* device) {
  for (uint32_t p = first; p <= last && p < ports_.size(); ++p)
    ports_[p] = device;
}

uint8_t Machine::In8(uint16_t port) {
  Charge(kPortCostTicks);
  PortDevice* d = port < ports_.size() ? ports_[port] : nullptr;
  // A wait for the retrace polls input status 1 in a tight loop; the VGA answers most of those
  // reads by a direct call.
  uint8_t status = 0;
  if (d == vga_.get() && vga_->ReadPolledStatus(port, &status))
    return status;
  return d ? d->PortRead(port) : 0xFF;
}

uint8_t Machine::PollUntil(uint16_t port, uint8_t mask, uint8_t want) {
  for (;;) {
    const uint64_t now = scheduler_.Now();
    const uint64_t next = now + kPortCostTicks;
    PortDevice* d = port < ports_.size() ? ports_[port] : nullptr;
    uint8_t ahead = 0;
    uint64_t until = 0;
    // A pending interrupt or an event due at the next read makes that read a safe point that does
    // more than move the clock: it is made as it comes.
    if (d == vga_.get() && !interruptPending_ && next < scheduler_.NextDue() &&
        vga_->InputStatusAhead(port, next, mask, &ahead, &until) && (ahead & mask) != want) {
      // The reads that land before `end` would all find `ahead`; the first read at or after it
      // is made.
      const uint64_t end = std::min(until, scheduler_.NextDue());
      scheduler_.Advance((end - 1 - now) / kPortCostTicks * kPortCostTicks);
    }
    const uint8_t value = In8(port);
    if ((value & mask) == want)
      return value;
  }
}

void Machine::Out8(uint16_t port, uint8_t value) {
  Charge(kPortCostTicks);
  PortDevice* d = port < ports_.size() ? ports_[port] : nullptr;
  // The graphics controller's writes reach the VGA by a direct call: a 16-colour picture drawn
  // pixel by pixel makes six of them for every pixel.
  if (d == vga_.get() && vga_->WriteGraphicsPort(port, value))
    return;
  if (d)
    d->PortWrite(port, value);
}

void Machine::PlotSetResetPixel(uint32_t linear, uint8_t colour, uint8_t mask) {
  constexpr uint16_t kIndex = 0x3CE;
  constexpr uint16_t kData = 0x3CF;
  constexpr uint64_t kTicks = 6 * kPortCostTicks;
  // Between the port writes, a safe point does nothing but move the clock when nothing is due
  // by the last of them and nothing is pending; and the graphics controller's registers 0, 1 and
  // 8 take their writes without side effects.
  const uint32_t window = linear & (kRamSize - 1);
  if (!interruptPending_ && scheduler_.Now() + kTicks < scheduler_.NextDue() &&
      ports_[kIndex] == vga_.get() && ports_[kData] == vga_.get() && window >= kVideoWindowStart &&
      window < kVideoWindowEnd) [[likely]] {
    scheduler_.Advance(kTicks);
    vga_->WriteGraphicsPort(kIndex, 0x01);
    vga_->WriteGraphicsPort(kData, 0x0F);
    vga_->WriteGraphicsPort(kIndex, 0x00);
    vga_->WriteGraphicsPort(kData, colour);
    vga_->WriteGraphicsPort(kIndex, 0x08);
    vga_->WriteGraphicsPort(kData, mask);
    const uint32_t offset = window - kVideoWindowStart;
    vga_->MemWrite(offset, vga_->MemRead(offset));
    return;
  }
  Out8(kIndex, 0x01);
  Out8(kData, 0x0F);
  Out8(kIndex, 0x00);
  Out8(kData, colour);
  Out8(kIndex, 0x08);
  Out8(kData, mask);
  Write8(linear, Read8(linear));
}

void Machine::Out16(uint16_t port, uint16_t value) {
  Out8(port, static_cast<uint8_t>(value));
  Out8(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

// --- Memory -------------------------------------------------------------------------------------

uint8_t Machine::Read8(uint32_t linear) const {
  linear &= kRamSize - 1;
  if (linear >= kVideoWindowStart && linear < kVideoWindowEnd) {
    return vga_->MemRead(linear - kVideoWindowStart);
  }
  return ram_[linear];
}

void Machine::Write8(uint32_t linear, uint8_t value) {
  linear &= kRamSize - 1;
  if (linear >= kVideoWindowStart && linear < kVideoWindowEnd) {
    vga_->MemWrite(linear - kVideoWindowStart, value);
    return;
  }
  // The ROM area stays as it is.
  if (linear < kVideoWindowStart)
    ram_[linear] = value;
}

uint16_t Machine::Read16(uint32_t linear) const {
  return static_cast<uint16_t>(Read8(linear) | (Read8(linear + 1) << 8));
}

void Machine::Write16(uint32_t linear, uint16_t value) {
  Write8(linear, static_cast<uint8_t>(value));
  Write8(linear + 1, static_cast<uint8_t>(value >> 8));
}

uint32_t Machine::Read32(uint32_t linear) const {
  return Read16(linear) | (uint32_t{Read16(linear + 2)} << 16);
}

void Machine::Write32(uint32_t linear, uint32_t value) {
  Write16(linear, static_cast<uint16_t>(value));
  Write16(linear + 2, static_cast<uint16_t>(value >> 16));
}

void Machine::ReadBlock(uint32_t linear, void* destination, size_t count) const {
  auto* out = static_cast<uint8_t*>(destination);
  if (linear + count <= kVideoWindowStart) {
    std::memcpy(out, &ram_[linear], count);
    return;
  }
  if (linear >= kVideoWindowStart && linear + count <= kVideoWindowEnd) {
    vga_->ReadBlock(linear - kVideoWindowStart, out, count);
    return;
  }
  for (size_t i = 0; i < count; ++i)
    out[i] = Read8(static_cast<uint32_t>(linear + i));
}

void Machine::WriteBlock(uint32_t linear, const void* source, size_t count) {
  const auto* in = static_cast<const uint8_t*>(source);
  if (linear + count <= kVideoWindowStart) {
    std::memcpy(&ram_[linear], in, count);
    return;
  }
  if (linear >= kVideoWindowStart && linear + count <= kVideoWindowEnd) {
    vga_->WriteBlock(linear - kVideoWindowStart, in, count);
    return;
  }
  for (size_t i = 0; i < count; ++i)
    Write8(static_cast<uint32_t>(linear + i), in[i]);
}

}  // namespace zentil::machine
