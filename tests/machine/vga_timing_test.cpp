#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "machine/keyboard/keyboard.h"
#include "machine/vga/vga.h"
#include "machine/vga/vga_timing.h"
#include "vga_test_support.h"

namespace zentil::machine {
namespace {

using testing::VgaMachine;

class VgaTimingTest : public VgaMachine {
 protected:
  struct Edges {
    uint64_t firstRise = 0;
    uint64_t fall = 0;
    uint64_t secondRise = 0;
  };
  // Polls input status 1 as a retrace wait does and notes when bit 3 rises, falls and rises.
  Edges PollRetrace() {
    auto retrace = [this] { return (pc.In8(0x3DA) & 0x08) != 0; };
    Edges e;
    while (retrace()) {
    }
    while (!retrace()) {
    }
    e.firstRise = pc.Now();
    while (retrace()) {
    }
    e.fall = pc.Now();
    while (!retrace()) {
    }
    e.secondRise = pc.Now();
    return e;
  }
};

TEST_F(VgaTimingTest, RefreshRateFollowsTheProgrammedTiming) {
  struct Case {
    const testing::VgaModeRegisters* mode;
    double hz;
    uint32_t dotsPerChar;
  };
  const Case cases[] = {
      {&testing::kText400, 70.086, 8},       {&testing::kText400NineDot, 70.087, 9},
      {&testing::kText350, 70.086, 8},       {&testing::kText400Cells8, 70.086, 8},
      {&testing::kText40Columns, 70.086, 8}, {&testing::kMode12, 59.940, 8},
      {&testing::kMode13, 70.086, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode->name);
    Program(*c.mode);
    const VideoTiming t = ComputeTiming(vga.crtc(), vga.sequencer(), vga.miscOutput());
    EXPECT_NEAR(t.RefreshHz(), c.hz, 0.001);
    EXPECT_EQ(t.dotsPerChar, c.dotsPerChar);
    EXPECT_EQ(t.retraceLines, 2u);
  }
}

TEST_F(VgaTimingTest, RetraceBitRisesOncePerFrameForTwoLines) {
  struct Case {
    const testing::VgaModeRegisters* mode;
    uint64_t periodTicks;  // timer ticks per frame
    uint64_t pulseTicks;   // two lines of 31.47 kHz
  };
  const Case cases[] = {
      {&testing::kText400, 17024, 76},
      {&testing::kMode12, 19906, 76},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode->name);
    Program(*c.mode);
    RunToFrame(vga.FrameNumber() + 1);  // the new timing starts with the next frame
    const Edges e = PollRetrace();
    EXPECT_NEAR(static_cast<double>(e.secondRise - e.firstRise), static_cast<double>(c.periodTicks),
                2.0);
    EXPECT_NEAR(static_cast<double>(e.fall - e.firstRise), static_cast<double>(c.pulseTicks), 2.0);
  }
}

TEST_F(VgaTimingTest, FramesCountSeventyPerSecondIn400LineText) {
  Program(testing::kText400);
  RunToFrame(vga.FrameNumber() + 1);
  const uint64_t startFrame = vga.FrameNumber();
  const uint64_t end = pc.Now() + kTicksPerSecond;
  while (pc.Now() < end)
    pc.Halt();
  const uint64_t frames = vga.FrameNumber() - startFrame;
  EXPECT_GE(frames, 69u);
  EXPECT_LE(frames, 71u);
}

TEST_F(VgaTimingTest, RetraceStartsOnScheduleEvenWhenDeliveredLate) {
  Program(testing::kText400);
  RunToFrame(vga.FrameNumber() + 2);
  const uint64_t start = vga.RetraceStartTick();
  // Nothing reaches a safe point for three frames; then the retraces catch up, each at its time.
  pc.Clock().Advance(3 * 17024 + 100);
  pc.SafePoint();
  const uint64_t caughtUp = vga.RetraceStartTick();
  EXPECT_NEAR(static_cast<double>(caughtUp - start), 3 * 17024.5, 2.0);
  EXPECT_FALSE(vga.Beam().verticalRetrace);  // 100 ticks in, the two-line pulse is over
}

TEST(VgaBeam, PositionWithinTheFrame) {
  const VideoTiming t;  // 800 dots a line, 449 lines, retrace from line 412 for two lines
  struct Case {
    uint64_t dots;
    bool retrace;
    bool disabled;
  };
  const uint64_t line = 800;
  const uint64_t toTop = (449 - 412) * line;  // from the retrace start to line 0
  const Case cases[] = {
      {0, true, true},
      {2 * line - 1, true, true},
      {2 * line, false, true},
      {toTop - 1, false, true},
      {toTop, false, false},
      {toTop + 639, false, false},
      {toTop + 640, false, true},
      {toTop + 399 * line, false, false},
      {toTop + 400 * line, false, true},
      {449 * line, true, true},
  };
  for (const Case& c : cases) {
    const BeamState b = BeamAt(t, c.dots);
    EXPECT_EQ(b.verticalRetrace, c.retrace) << c.dots;
    EXPECT_EQ(b.displayDisabled, c.disabled) << c.dots;
  }
}

TEST(VgaRetraceLength, EndRegisterMatchesLowFourBits) {
  struct Case {
    uint8_t start;
    uint8_t end;
    uint32_t lines;
  };
  for (const Case& c : {Case{0x9C, 0x0E, 2}, Case{0x9C, 0x0D, 1}, Case{0x9C, 0x0C, 16},
                        Case{0x9C, 0x0B, 15}, Case{0xEA, 0x0C, 2}}) {
    Crtc crtc;
    crtc.verticalRetraceStart.raw = c.start;
    crtc.verticalRetraceEnd.raw = c.end;
    EXPECT_EQ(ComputeTiming(crtc, Sequencer{}, MiscOutput{}).retraceLines, c.lines)
        << int{c.start} << " " << int{c.end};
  }
}

// The poll loop the machine counts ahead gives the reads the loop read by read gives: the same
// values at the same ticks, with a fast timer interrupt whose handler spends bus time falling due
// in the middle of the waits.
class PolledVga : public VgaMachine {
 public:
  void TestBody() override {}

  struct Read {
    uint64_t tick = 0;
    uint8_t value = 0;
    bool operator==(const Read&) const = default;
  };

  explicit PolledVga(const testing::VgaModeRegisters& mode) {
    Program(mode);
    pc.WriteVector(0x08, pc.RegisterHandler(0xF000, [this](Regs&) {
      interrupts.push_back(pc.Now());
      pc.Out8(0x20, 0x20);
    }));
    pc.Out8(0x43, 0x34);  // channel 0, rate generator, divisor 997: about 1.2 kHz
    pc.Out8(0x40, 0xE5);
    pc.Out8(0x40, 0x03);
    pc.Sti();
  }

  // Waits on the bits of `mask` reading `want`, by the machine's loop or read by read.
  Read Wait(uint8_t mask, uint8_t want, bool byLoop) {
    uint8_t value = 0;
    if (byLoop) {
      value = pc.PollUntil(0x3DA, mask, want);
    } else {
      do {
        value = pc.In8(0x3DA);
      } while ((value & mask) != want);
    }
    return {pc.Now(), value};
  }

  std::vector<uint64_t> interrupts;
  using VgaMachine::pc;
  using VgaMachine::vga;
};

TEST(VgaPollLoop, GivesTheReadsOfTheLoopReadByRead) {
  struct Wait {
    uint8_t mask;
    uint8_t want;
    uint64_t chargeAfter;  // ticks the program spends before the next wait
  };
  const Wait waits[] = {
      {0x08, 0x00, 0},     {0x08, 0x08, 0}, {0x08, 0x00, 5}, {0x08, 0x08, 3000},  {0x01, 0x00, 0},
      {0x01, 0x01, 7},     {0x09, 0x00, 0}, {0x09, 0x09, 0}, {0x08, 0x08, 0},     {0x08, 0x08, 0},
      {0x09, 0x01, 12000}, {0x08, 0x00, 1}, {0x00, 0x00, 0}, {0x08, 0x08, 20000},
  };
  for (const testing::VgaModeRegisters* mode :
       {&testing::kText400, &testing::kText40Columns, &testing::kMode12, &testing::kMode13}) {
    SCOPED_TRACE(mode->name);
    PolledVga byReads(*mode);
    PolledVga byLoop(*mode);
    ASSERT_EQ(byReads.pc.Now(), byLoop.pc.Now());
    for (int round = 0; round < 3; ++round) {
      for (const Wait& w : waits) {
        const PolledVga::Read expected = byReads.Wait(w.mask, w.want, false);
        const PolledVga::Read read = byLoop.Wait(w.mask, w.want, true);
        ASSERT_EQ(read.tick, expected.tick) << "mask " << int{w.mask} << " want " << int{w.want};
        ASSERT_EQ(read.value, expected.value);
        byReads.pc.Charge(w.chargeAfter);
        byLoop.pc.Charge(w.chargeAfter);
      }
    }
    EXPECT_EQ(byLoop.interrupts, byReads.interrupts);
    EXPECT_GT(byLoop.interrupts.size(), 100u);
    EXPECT_EQ(byLoop.vga.FrameNumber(), byReads.vga.FrameNumber());
  }
}

// A host on the wall clock that notes the ticks it is asked to wait for and the retraces.
class PacedHost : public Host {
 public:
  ClockMode Clock() const override { return ClockMode::kWallClock; }
  void OnRetrace(Machine& machine, uint64_t /*frameNumber*/) override {
    retraces.push_back(machine.vga().RetraceStartTick());
  }
  // While the bell sounds, a halt asks once before it moves the clock and once as the event
  // fires: one wait.
  void WaitUntil(Machine& /*machine*/, uint64_t tick) override {
    if (waits.empty() || waits.back() != tick)
      waits.push_back(tick);
  }
  void Speaker(bool on, double /*hz*/) override { sounding = on; }

  std::vector<uint64_t> retraces;
  std::vector<uint64_t> waits;
  bool sounding = false;
};

TEST(VgaRetracePacing, TheMachineWaitsForRealTimeBeforeEachRetraceAndThroughoutTheBell) {
  PacedHost host;
  MachineConfig c;
  c.useMountTable = false;
  Machine pc{c, host};
  pc.Sti();
  const auto runFor = [&](uint64_t ms) {
    const uint64_t end = pc.Now() + TicksFromMilliseconds(ms);
    while (pc.Now() < end)
      pc.Halt();
  };
  // A still second: the timer ticks between the retraces come at their ticks without a wait.
  runFor(1000);
  EXPECT_GE(host.retraces.size(), 70u);
  EXPECT_EQ(host.waits, host.retraces);

  // While the bell sounds, every event is waited for: the timer ticks as well.
  host.waits.clear();
  host.retraces.clear();
  Regs bell;
  bell.ax = 0x0E07;
  pc.Int(0x10, bell);
  ASSERT_TRUE(host.sounding);
  while (host.sounding)
    pc.Halt();
  size_t others = 0;
  for (const uint64_t tick : host.waits) {
    if (std::find(host.retraces.begin(), host.retraces.end(), tick) == host.retraces.end())
      ++others;
  }
  EXPECT_GT(others, 0u);
  for (const uint64_t tick : host.retraces)
    EXPECT_NE(std::find(host.waits.begin(), host.waits.end(), tick), host.waits.end());
}

// A host on the wall clock like the window's: it takes every frame, lets the machine run through
// up to four retraces that show the picture it already shows, and notes in order the retraces,
// the ticks it is asked to wait for and the starts of the speaker.
class RunningAheadHost : public Host {
 public:
  struct Note {
    char what;  // 'r' retrace, 'w' wait, 's' the speaker starts
    uint64_t tick;
    bool operator==(const Note&) const = default;
  };
  ClockMode Clock() const override { return ClockMode::kWallClock; }
  unsigned RetracesAhead() const override { return 4; }
  bool WantsFrame(uint64_t /*frameNumber*/) override { return true; }
  void OnRetrace(Machine& machine, uint64_t /*frameNumber*/) override {
    notes.push_back({'r', machine.vga().RetraceStartTick()});
  }
  void WaitUntil(Machine& machine, uint64_t tick) override {
    waitedAt.push_back(machine.Now());
    notes.push_back({'w', tick});
  }
  void Speaker(bool on, double /*hz*/) override {
    if (on)
      notes.push_back({'s', 0});
  }

  // For each retrace, in order: whether the machine waited for it first.
  std::vector<bool> WaitedRetraces() const {
    std::vector<bool> waited;
    for (size_t i = 0; i < notes.size(); ++i) {
      if (notes[i].what == 'r')
        waited.push_back(i > 0 && notes[i - 1] == Note{'w', notes[i].tick});
    }
    return waited;
  }

  std::vector<Note> notes;
  std::vector<uint64_t> waitedAt;
};

class VgaRunningAhead : public ::testing::Test {
 protected:
  VgaRunningAhead() {
    c.useMountTable = false;
    pc.Sti();
    // No cursor: the picture stands still but for what a case puts on it.
    Regs cursor;
    cursor.ax = 0x0100;
    cursor.cx = 0x2000;
    pc.Int(0x10, cursor);
  }
  // Runs `frames` retraces, `between` making the program's pass after each.
  template <typename Pass>
  std::vector<bool> Frames(int frames, Pass between) {
    host.notes.clear();
    const uint64_t last = pc.vga().FrameNumber() + static_cast<uint64_t>(frames);
    while (pc.vga().FrameNumber() < last) {
      const uint64_t frame = pc.vga().FrameNumber();
      while (pc.vga().FrameNumber() == frame)
        pc.Halt();
      between();
    }
    return host.WaitedRetraces();
  }
  std::vector<bool> StillFrames(int frames) {
    return Frames(frames, [] {});
  }

  MachineConfig c;
  RunningAheadHost host;
  Machine pc{c, host};
};

TEST_F(VgaRunningAhead, AStillPictureIsWaitedForAtEveryFifthRetraceOnly) {
  StillFrames(10);  // the first scan-out of the picture
  const std::vector<bool> waited = StillFrames(70);
  ASSERT_EQ(waited.size(), 70u);
  size_t since = 0;
  int waits = 0;
  for (size_t i = 0; i < waited.size(); ++i) {
    if (waited[i]) {
      ++waits;
      if (waits > 1) {
        EXPECT_EQ(i - since, 5u) << "retrace " << i;
      }
      since = i;
    }
  }
  EXPECT_EQ(waits, 14);
}

TEST_F(VgaRunningAhead, WhatChangesThePictureOrMayBeFeltIsWaitedFor) {
  StillFrames(10);
  // A program that draws something new after every retrace: every frame is waited for.
  uint8_t next = 0;
  const std::vector<bool> drawn = Frames(20, [&] { pc.Write8(0xB8000, ++next); });
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), true), 20);
  // The same picture drawn again is still.
  const std::vector<bool> redrawn = Frames(20, [&] { pc.Write8(0xB8000, next); });
  EXPECT_EQ(std::count(redrawn.begin(), redrawn.end(), true), 4);

  // A key held: its repeats reach the program in real time, and so does its release.
  pc.keyboard().Press(PcKey::kA);
  const std::vector<bool> held = StillFrames(20);
  EXPECT_EQ(std::count(held.begin(), held.end(), true), 20);
  pc.keyboard().Release(PcKey::kA);
  StillFrames(5);
  const std::vector<bool> released = StillFrames(20);
  EXPECT_EQ(std::count(released.begin(), released.end(), true), 4);
}

TEST_F(VgaRunningAhead, BlinkingCharactersAreWaitedForWhereThePhaseTurns) {
  pc.Write8(0xB8000, 'A');
  pc.Write8(0xB8001, 0x87);  // blinking light grey
  StillFrames(10);
  host.notes.clear();
  const uint64_t first = pc.vga().FrameNumber() + 1;
  const std::vector<bool> waited = StillFrames(64);
  for (size_t i = 0; i < waited.size(); ++i) {
    if ((first + i) % Vga::kCursorHalfPeriodFrames == 0) {
      EXPECT_TRUE(waited[i]) << "frame " << first + i;
    }
  }
}

TEST_F(VgaRunningAhead, TheSpeakerWaitsUntilTheMachineIsBackInRealTime) {
  StillFrames(12);  // two retraces run through since the last wait
  host.notes.clear();
  host.waitedAt.clear();
  Regs bell;
  bell.ax = 0x0E07;
  pc.Int(0x10, bell);
  ASSERT_GE(host.notes.size(), 2u);
  EXPECT_EQ(host.notes[0].what, 'w');
  EXPECT_EQ(host.notes[0].tick, host.waitedAt[0]) << "a wait for the machine's own tick";
  EXPECT_EQ(host.notes[1].what, 's');
}

// A host that notes the retraces and takes every other frame.
class RecordingHost : public Host {
 public:
  void OnRetrace(Machine& machine, uint64_t frameNumber) override {
    retraces.push_back(frameNumber);
    retraceBitAtStart.push_back((machine.In8(0x3DA) & 0x08) != 0);
  }
  bool WantsFrame(uint64_t frameNumber) override { return frameNumber % 2 == 0; }
  void PresentFrame(const Frame& frame) override {
    presented.push_back(frame.number);
    sizes.push_back({frame.width, frame.height});
    firstPixel = frame.rgba.data();
  }

  std::vector<uint64_t> retraces;
  std::vector<bool> retraceBitAtStart;
  std::vector<uint64_t> presented;
  std::vector<std::pair<int, int>> sizes;
  const uint32_t* firstPixel = nullptr;
};

TEST(VgaRetraceHost, EveryRetraceCallsTheHostAndWantedFramesArePresented) {
  MachineConfig c;
  c.useMountTable = false;
  RecordingHost host;
  Machine pc{c, host};
  const uint64_t first = pc.vga().FrameNumber() + 1;
  host.retraces.clear();
  host.retraceBitAtStart.clear();
  host.presented.clear();
  host.sizes.clear();
  while (pc.vga().FrameNumber() < first + 5)
    pc.Halt();

  ASSERT_EQ(host.retraces.size(), 6u);
  for (size_t i = 0; i < host.retraces.size(); ++i) {
    EXPECT_EQ(host.retraces[i], first + i);
    EXPECT_TRUE(host.retraceBitAtStart[i]);
  }
  ASSERT_EQ(host.presented.size(), 3u);
  const uint32_t* buffer = host.firstPixel;
  for (uint64_t n : host.presented)
    EXPECT_EQ(n % 2, 0u);
  Frame now;
  pc.vga().ScanOut(now);
  for (const auto& size : host.sizes) {
    EXPECT_EQ(size.first, now.width);
    EXPECT_EQ(size.second, now.height);
  }
  // One frame buffer serves every retrace.
  while (pc.vga().FrameNumber() < first + 7)
    pc.Halt();
  EXPECT_EQ(host.firstPixel, buffer);
}

}  // namespace
}  // namespace zentil::machine
