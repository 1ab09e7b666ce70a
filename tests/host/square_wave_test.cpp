#include "host/sdl/square_wave.h"

#include <gtest/gtest.h>

#include <vector>

namespace zentil::host {
namespace {

// The lengths of the runs of equal samples, which for a square wave are its half periods.
std::vector<size_t> Runs(const std::vector<int16_t>& s) {
  std::vector<size_t> runs;
  size_t start = 0;
  for (size_t i = 1; i <= s.size(); ++i) {
    if (i == s.size() || s[i] != s[start]) {
      runs.push_back(i - start);
      start = i;
    }
  }
  return runs;
}

TEST(SpeakerTone, IsASquareWaveOfTheRequestedPitch) {
  struct Case {
    int rate;
    double hz;
    size_t halfPeriod;
  };
  const Case cases[] = {
      {48000, 1000, 24}, {48000, 750, 32}, {8000, 100, 40}, {44100, 441, 50}, {48000, 1234.5, 19}};
  for (const Case& c : cases) {
    SquareWave wave(c.rate);
    wave.Set(true, c.hz);
    // One second of sound holds `hz` periods, each half a run of equal samples; a half period
    // that is not a whole number of samples may take one sample more or less.
    std::vector<int16_t> samples(static_cast<size_t>(c.rate));
    wave.Fill(samples);
    EXPECT_EQ(samples.front(), SquareWave::kAmplitude);
    for (const int16_t s : samples) {
      EXPECT_TRUE(s == SquareWave::kAmplitude || s == -SquareWave::kAmplitude);
    }
    const std::vector<size_t> runs = Runs(samples);
    EXPECT_NEAR(static_cast<double>(runs.size()), 2 * c.hz, 1) << c.hz;
    // The last run is cut off by the end of the buffer.
    for (size_t i = 0; i + 1 < runs.size(); ++i) {
      EXPECT_NEAR(static_cast<double>(runs[i]), static_cast<double>(c.halfPeriod), 1) << c.hz;
    }
  }
}

TEST(SpeakerTone, IsSilentWhenOffOrBeyondWhatCanBePlayed) {
  struct Case {
    bool on;
    double hz;
  };
  const Case cases[] = {{false, 1000}, {true, 0}, {true, -5}, {true, 24000}, {true, 1193182}};
  for (const Case& c : cases) {
    SquareWave wave(48000);
    wave.Set(c.on, c.hz);
    std::vector<int16_t> samples(256, 1);
    wave.Fill(samples);
    EXPECT_EQ(samples, std::vector<int16_t>(256, 0)) << c.on << " " << c.hz;
  }
}

TEST(SpeakerTone, RunsOnAcrossBuffersWithoutAJump) {
  SquareWave whole(48000);
  SquareWave pieces(48000);
  whole.Set(true, 700);
  pieces.Set(true, 700);
  std::vector<int16_t> expected(1000);
  whole.Fill(expected);
  std::vector<int16_t> got(1000);
  for (size_t at = 0; at < got.size(); at += 137) {
    pieces.Fill(std::span<int16_t>(got).subspan(at, std::min<size_t>(137, got.size() - at)));
  }
  EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace zentil::host
