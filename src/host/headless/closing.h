// What closing the window does, shared by both front ends: the first close presses Esc again and
// again, as a user would to leave whatever screen is open, until the program ends by its own
// orderly path; a second close ends the run at once.
#pragma once

#include <cstdint>

#include "machine/keyboard/keyboard.h"

namespace zentil::host {

class CloseSequence {
 public:
  // Esc goes down every kPeriodFrames frames and up kHoldFrames later: short enough never to
  // start the keyboard's repeat, far enough apart for each loop of the program to see one press.
  static constexpr uint64_t kPeriodFrames = 8;
  static constexpr uint64_t kHoldFrames = 2;

  enum class Request { kOrderly, kAtOnce };
  enum class Step { kNothing, kPressEsc, kReleaseEsc };

  // A close at retrace `frame`: the first asks for the orderly end, any later one for the end at
  // once.
  Request Close(uint64_t frame);

  bool Closing() const { return closing_; }

  // What to do with Esc at retrace `frame`.
  Step At(uint64_t frame) const;

 private:
  bool closing_ = false;
  uint64_t startFrame_ = 0;
};

// Presses or releases Esc on `keyboard` as the close sequence says for retrace `frame`.
void PlayCloseStep(const CloseSequence& close, uint64_t frame, machine::Keyboard& keyboard);

}  // namespace zentil::host
