// The PC speaker's tone as audio samples: a square wave, or silence.
#pragma once

#include <cstdint>
#include <span>

namespace zentil::host {

class SquareWave {
 public:
  static constexpr int16_t kAmplitude = 4000;  // well below full scale: a bell, not an alarm

  explicit SquareWave(int sampleRate) : sampleRate_(sampleRate) {}

  // The speaker on at `hz`, or off. A tone at or above half the sample rate cannot be played
  // without folding into a lower, wrong pitch; the PC's speaker cone could not follow it either,
  // so it is silence.
  void Set(bool on, double hz);

  // The next samples. The wave's phase runs on across calls and pitch changes, so a change of
  // tone does not click.
  void Fill(std::span<int16_t> samples);

 private:
  int sampleRate_;
  double step_ = 0;   // phase advance per sample, in periods; 0 is silence
  double phase_ = 0;  // in periods, [0, 1)
};

}  // namespace zentil::host
