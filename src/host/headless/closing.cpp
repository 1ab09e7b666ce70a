#include "host/headless/closing.h"

namespace zentil::host {

CloseSequence::Request CloseSequence::Close(uint64_t frame) {
  if (closing_)
    return Request::kAtOnce;
  closing_ = true;
  startFrame_ = frame;
  return Request::kOrderly;
}

CloseSequence::Step CloseSequence::At(uint64_t frame) const {
  if (!closing_ || frame < startFrame_)
    return Step::kNothing;
  const uint64_t phase = (frame - startFrame_) % kPeriodFrames;
  if (phase == 0)
    return Step::kPressEsc;
  if (phase == kHoldFrames)
    return Step::kReleaseEsc;
  return Step::kNothing;
}

void PlayCloseStep(const CloseSequence& close, uint64_t frame, machine::Keyboard& keyboard) {
  switch (close.At(frame)) {
    case CloseSequence::Step::kPressEsc:
      keyboard.Press(machine::PcKey::kEsc);
      break;
    case CloseSequence::Step::kReleaseEsc:
      keyboard.Release(machine::PcKey::kEsc);
      break;
    case CloseSequence::Step::kNothing:
      break;
  }
}

}  // namespace zentil::host
