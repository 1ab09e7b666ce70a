#include "host/sdl/square_wave.h"

namespace zentil::host {

void SquareWave::Set(bool on, double hz) {
  const bool audible = on && hz > 0 && sampleRate_ > 0 && hz < sampleRate_ / 2.0;
  step_ = audible ? hz / sampleRate_ : 0;
}

void SquareWave::Fill(std::span<int16_t> samples) {
  for (int16_t& s : samples) {
    if (step_ == 0) {
      s = 0;
      continue;
    }
    s = phase_ < 0.5 ? kAmplitude : static_cast<int16_t>(-kAmplitude);
    phase_ += step_;
    if (phase_ >= 1)
      phase_ -= 1;
  }
}

}  // namespace zentil::host
