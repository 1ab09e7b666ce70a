#include "host/sdl/frame_sampler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentil::host {
namespace {

// Runs frames 1 to `count` through a sampler: `changes` says which frames differ from the one
// before, `keys` at which frames input arrives. Returns the frames it looked at.
std::vector<uint64_t> Sample(uint64_t count, const std::vector<uint64_t>& changes,
                             const std::vector<uint64_t>& keys) {
  FrameSampler sampler;
  std::vector<uint64_t> looked;
  for (uint64_t n = 1; n <= count; ++n) {
    for (const uint64_t k : keys) {
      if (k == n)
        sampler.Wake();
    }
    if (!sampler.Wants(n))
      continue;
    looked.push_back(n);
    bool changed = false;
    for (const uint64_t c : changes)
      changed = changed || c == n;
    sampler.Seen(changed);
  }
  return looked;
}

std::vector<uint64_t> Range(uint64_t first, uint64_t last, uint64_t step = 1) {
  std::vector<uint64_t> r;
  for (uint64_t n = first; n <= last; n += step)
    r.push_back(n);
  return r;
}

std::vector<uint64_t> Join(std::vector<uint64_t> a, const std::vector<uint64_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(FrameSampler, LooksAtEveryFrameUntilTheScreenIsStill) {
  // 16 unchanged frames make the screen still; then only multiples of 8.
  EXPECT_EQ(Sample(40, {}, {}), Join(Range(1, 16), {24, 32, 40}));
}

TEST(FrameSampler, ALastingChangeKeepsEveryFrame) {
  EXPECT_EQ(Sample(40, Range(1, 40), {}), Range(1, 40));
}

TEST(FrameSampler, AChangeOnAStillScreenBringsBackEveryFrame) {
  // Frame 30 changes; it is seen at 32, and the next 16 frames are all looked at.
  EXPECT_EQ(Sample(64, {30, 31, 32}, {}),
            Join(Join(Range(1, 16), {24}), Join(Range(32, 48), {56, 64})));
}

TEST(FrameSampler, InputBringsBackEveryFrameAtOnce) {
  EXPECT_EQ(Sample(48, {}, {27}), Join(Join(Range(1, 16), {24}), Join(Range(27, 42), {48})));
}

}  // namespace
}  // namespace zentil::host
