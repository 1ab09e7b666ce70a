// The emulated PC under the program's platform units: one virtual clock, the CPU's interrupt state
// and vector table, port I/O, memory, and the devices and ROM services wired to them.
//
// The program runs natively as the CPU. Every call into the machine (an interrupt, a port access,
// a halt) is a safe point: the clock moves by a fixed charge, due events fire, and pending
// hardware interrupts are delivered while the interrupt flag is set.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "machine/config.h"
#include "machine/cpu.h"
#include "machine/host.h"
#include "machine/scheduler.h"

namespace zentil::machine {

class Pic;
class Pit;
class Keyboard;
class BiosKeyboard;
class Vga;
class VideoBios;
class Dos;
class Xms;

// An interrupt or far-call handler. Returning from it is the IRET (or RETF).
using Handler = std::function<void(Regs&)>;

// A device's view of the ports it claims.
class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t PortRead(uint16_t port) = 0;
  virtual void PortWrite(uint16_t port, uint8_t value) = 0;
};

// Thrown by the DOS terminate service: it unwinds the program to whoever runs it (a front end or
// a test), which then has the exit code. The program itself never catches it.
struct ProgramTerminated {
  int exitCode = 0;
};

class Machine {
 public:
  // What a port access, a service call and a memory access to the video window cost, in ticks.
  // An ISA bus cycle is about a microsecond.
  static constexpr uint64_t kPortCostTicks = 1;
  static constexpr uint64_t kServiceCostTicks = 6;

  Machine(MachineConfig config, Host& host);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // --- CPU --------------------------------------------------------------------------------------
  bool InterruptFlag() const { return interruptFlag_; }
  void Cli() { interruptFlag_ = false; }
  void Sti();  // a safe point: a pending interrupt is taken right after
  // INT n: the handler in vector n runs with the interrupt flag cleared; the flag is restored on
  // return, as IRET pops it.
  void Int(uint8_t vector, Regs& regs);
  // PUSHF + CALL FAR: how a hook chains to the handler it replaced.
  void CallAsInterrupt(FarPtr target, Regs& regs);
  // CALL FAR: how the program calls the XMS driver's entry point.
  void CallFar(FarPtr target, Regs& regs);
  // HLT: waits for the next event (and the interrupt it raises).
  void Halt();

  // Gives `handler` a far address in `segment`, so it can be stored in a vector or called.
  FarPtr RegisterHandler(uint16_t segment, Handler handler);
  // Direct access to the interrupt vector table at 0000:0000 (four bytes an entry).
  FarPtr ReadVector(uint8_t vector) const;
  void WriteVector(uint8_t vector, FarPtr value);

  // --- Ports ------------------------------------------------------------------------------------
  uint8_t In8(uint16_t port);
  void Out8(uint16_t port, uint8_t value);
  // The CPU's tight poll loop (IN AL,DX; AND AL,mask; CMP AL,want; JNE back): reads `port` until
  // (value & mask) == want and returns the value read last. Every read falls on the tick it
  // falls on in the loop and charges its bus time; where the device can tell how long the bits
  // stay as they are, the reads before that tick and before the next event are counted, not made,
  // since nothing but the clock moves between them.
  uint8_t PollUntil(uint16_t port, uint8_t mask, uint8_t want);
  // OUT DX, AX: the low byte to `port`, the high byte to `port` + 1.
  void Out16(uint16_t port, uint16_t value);
  // A pixel of the 16-colour modes plotted through set/reset on all four planes: OUT to the
  // graphics controller's index and data ports for enable set/reset 0Fh, set/reset `colour` and
  // bit mask `mask`, then a read of `linear` (which loads the latches) and a write of what it
  // read back to it. Where no event falls due and no interrupt waits during the six port
  // writes, which is nearly always, they are made as one, with the same outcome and clock.
  void PlotSetResetPixel(uint32_t linear, uint8_t colour, uint8_t mask);
  void ClaimPorts(uint16_t first, uint16_t last, PortDevice* device);

  // --- Memory (linear addresses below 1 MB; A0000h-BFFFFh is the VGA's window) -----------------
  uint8_t Read8(uint32_t linear) const;
  void Write8(uint32_t linear, uint8_t value);
  uint16_t Read16(uint32_t linear) const;
  void Write16(uint32_t linear, uint16_t value);
  uint32_t Read32(uint32_t linear) const;
  void Write32(uint32_t linear, uint32_t value);
  void ReadBlock(uint32_t linear, void* destination, size_t count) const;
  void WriteBlock(uint32_t linear, const void* source, size_t count);

  // --- Time -------------------------------------------------------------------------------------
  Scheduler& Clock() { return scheduler_; }
  uint64_t Now() const { return scheduler_.Now(); }
  // Moves the clock by `ticks` and runs a safe point.
  void Charge(uint64_t ticks) {
    scheduler_.Advance(ticks);
    SafePoint();
  }
  // Fires due events and delivers pending interrupts. Cheap when nothing is due.
  void SafePoint() {
    if (scheduler_.Now() >= scheduler_.NextDue() || interruptPending_)
      SlowSafePoint();
  }
  // Called by the interrupt controller when its output line may have changed.
  void InterruptLineChanged() { interruptPending_ = true; }

  // --- Devices ----------------------------------------------------------------------------------
  Host& host() { return host_; }
  const MachineConfig& config() const { return config_; }
  Pic& pic() { return *pic_; }
  Pit& pit() { return *pit_; }
  Keyboard& keyboard() { return *keyboard_; }
  BiosKeyboard& biosKeyboard() { return *biosKeyboard_; }
  Vga& vga() { return *vga_; }
  VideoBios& videoBios() { return *videoBios_; }
  Dos& dos() { return *dos_; }
  Xms& xms() { return *xms_; }

  // The PC speaker, as the devices and the BIOS sound it: handed to the host.
  void Speaker(bool on, double hz);

  // Raised by INT 21h function 4Ch: unwinds to the runner with `exitCode`.
  [[noreturn]] void Terminate(int exitCode);

 private:
  void SlowSafePoint();
  // On the wall clock, lets the host wait until `tick` is due in real time where that matters.
  void WaitForRealTime(uint64_t tick);
  void DeliverInterrupts();
  Handler* FindHandler(FarPtr target);

  MachineConfig config_;
  Host& host_;
  Scheduler scheduler_;
  bool interruptFlag_ = true;
  bool interruptPending_ = false;
  bool speakerOn_ = false;
  // Retraces run through without a wait since the last one waited for: how many frames the
  // machine may be ahead of real time.
  unsigned retracesAhead_ = 0;
  // The retrace last waited for or run through: a halt asks about the same retrace twice.
  uint64_t retraceDecided_ = kNever;

  std::vector<uint8_t> ram_;  // conventional memory, 1 MB
  std::array<PortDevice*, 0x400> ports_{};
  std::map<uint32_t, Handler> handlers_;
  struct FoundHandler {
    uint32_t address = 0;
    Handler* handler = nullptr;
  };
  std::array<FoundHandler, 64> foundHandlers_{};
  std::map<uint16_t, uint16_t> nextHandlerOffset_;

  std::unique_ptr<Pic> pic_;
  std::unique_ptr<Pit> pit_;
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<BiosKeyboard> biosKeyboard_;
  std::unique_ptr<Vga> vga_;
  std::unique_ptr<VideoBios> videoBios_;
  std::unique_ptr<Dos> dos_;
  std::unique_ptr<Xms> xms_;
};

}  // namespace zentil::machine
