#include "platform/vectors.h"

#include "platform/pc.h"

namespace zentil {

namespace {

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

}  // namespace zentil
