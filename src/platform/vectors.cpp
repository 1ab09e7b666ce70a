#include "platform/vectors.h"

#include <map>

#include "platform/pc.h"

namespace zentil {

namespace {

constexpr uint8_t kDosServices = 0x21;

// The segment the program's own code lives in.
constexpr uint16_t kProgramSegment = 0x1000;

// The far addresses given to the program's handlers in the attached machine, on first use.
std::map<ProgramHandler, machine::FarPtr> handlerAddresses;

// CLI for the lifetime of the guard, then the interrupt flag as it was (PUSHF; CLI ... POPF).
class InterruptsOff {
 public:
  InterruptsOff() : wasOn_(Pc().InterruptFlag()) { Pc().Cli(); }
  ~InterruptsOff() {
    if (wasOn_)
      Pc().Sti();
  }
  InterruptsOff(const InterruptsOff&) = delete;
  InterruptsOff& operator=(const InterruptsOff&) = delete;

 private:
  bool wasOn_;
};

}  // namespace

void GetInterruptVector(uint8_t number, machine::FarPtr& result) {
  const InterruptsOff off;
  result = Pc().ReadVector(number);
}

void SetInterruptVector(uint8_t number, machine::FarPtr handler) {
  const InterruptsOff off;
  Pc().WriteVector(number, handler);
}

void DosGetInterruptVector(uint8_t number, machine::FarPtr& result) {
  machine::Regs r;
  r.ax = machine::Word(0x35, number);
  Pc().Int(kDosServices, r);
  result = machine::FarPtr{r.bx, r.es};
}

void DosSetInterruptVector(uint8_t number, machine::FarPtr handler) {
  machine::Regs r;
  r.ax = machine::Word(0x25, number);
  r.ds = handler.segment;
  r.dx = handler.offset;
  Pc().Int(kDosServices, r);
}

machine::FarPtr ProgramHandlerAddress(ProgramHandler handler) {
  auto [it, added] = handlerAddresses.try_emplace(handler);
  if (added)
    it->second = Pc().RegisterHandler(kProgramSegment, handler);
  return it->second;
}

void ResetVectorsUnit() {
  handlerAddresses.clear();
}

}  // namespace zentil
