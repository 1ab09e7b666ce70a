// Block writes into display memory and the scan-out of changed pictures only.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "machine/machine.h"
#include "machine/vga/vga.h"

namespace zentil::machine {
namespace {

MachineConfig TestConfig() {
  MachineConfig c;
  c.useMountTable = false;
  c.xmsKb = 0;
  return c;
}

void SetMode(Machine& pc, uint8_t mode) {
  Regs r;
  r.ax = mode;
  pc.Int(0x10, r);
}

struct BlockWriteCase {
  const char* name;
  uint8_t mode;
  uint32_t linear;
  bool enableSetReset;  // set/reset on: the block write must take the slow path
  uint8_t mapMask = 0x0F;
  uint32_t offset = 3;  // from `linear`
};

TEST(VgaBlockWrite, StoresWhatSingleWritesStore) {
  const BlockWriteCase cases[] = {
      {"text odd/even", 0x03, 0xB8000, false},
      {"planar", 0x12, 0xA0000, false},
      {"planar with set/reset", 0x12, 0xA0000, true},
      {"chained 256 colours", 0x13, 0xA0000, false},
      {"chained 256 colours, two planes enabled", 0x13, 0xA0000, false, 0x05},
      {"chained 256 colours from a multiple of four", 0x13, 0xA0000, false, 0x0F, 64},
      {"chained 256 colours to the end of the planes", 0x13, 0xA0000, false, 0x0F, 0x10000 - 1000},
      // Pairs of character and attribute from an even address, as the text writes come.
      {"text pairs", 0x03, 0xB8000, false, 0x03, 160},
      {"text pairs, characters only", 0x03, 0xB8000, false, 0x01, 160},
      {"text pairs, attributes only", 0x03, 0xB8000, false, 0x02, 160},
      {"text pairs, no plane", 0x03, 0xB8000, false, 0x00, 160},
      {"text pairs with the font plane", 0x03, 0xB8000, false, 0x07, 160},
      {"text pairs to the end of the window", 0x03, 0xB8000, false, 0x03, 0x8000 - 1000},
  };
  std::vector<uint8_t> data(1000);
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<uint8_t>(i * 37 + 11);
  for (const BlockWriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    Machine block(TestConfig(), host);
    Machine single(TestConfig(), host);
    for (Machine* pc : {&block, &single}) {
      SetMode(*pc, c.mode);
      if (c.enableSetReset) {
        pc->Out16(0x3CE, 0x0F01);  // enable set/reset on all planes
        pc->Out16(0x3CE, 0x0500);  // set/reset colour 5
      }
      pc->Out16(0x3C4, static_cast<uint16_t>(c.mapMask << 8 | 0x02));
    }
    block.WriteBlock(c.linear + c.offset, data.data(), data.size());
    for (size_t i = 0; i < data.size(); ++i) {
      single.Write8(static_cast<uint32_t>(c.linear + c.offset + i), data[i]);
    }
    for (int p = 0; p < 4; ++p) {
      EXPECT_EQ(0, std::memcmp(block.vga().Plane(p), single.vga().Plane(p), Vga::kPlaneSize))
          << "plane " << p;
    }
  }
}

// A pixel plotted through set/reset as a program does it: six port writes, a read and a write.
void PlotByPorts(Machine& pc, uint32_t linear, uint8_t colour, uint8_t mask) {
  pc.Out8(0x3CE, 0x01);
  pc.Out8(0x3CF, 0x0F);
  pc.Out8(0x3CE, 0x00);
  pc.Out8(0x3CF, colour);
  pc.Out8(0x3CE, 0x08);
  pc.Out8(0x3CF, mask);
  pc.Write8(linear, pc.Read8(linear));
}

TEST(VgaSetResetPixel, PlotsWhatThePortWritesTheReadAndTheWritePlotOnTheSameTicks) {
  // 30,000 pixels take 180,000 ticks, so the timer's interrupt falls among the port writes of a
  // few of them. Pixels in the planar mode, and in the text mode, whose window starts at B8000h
  // (A0000h then reaches no memory).
  struct Case {
    const char* name;
    uint8_t mode;
  };
  for (const Case c : {Case{"planar", 0x12}, Case{"text", 0x03}}) {
    SCOPED_TRACE(c.name);
    Host host;
    Machine fused(TestConfig(), host);
    Machine single(TestConfig(), host);
    std::vector<uint64_t> fusedClock;
    std::vector<uint64_t> singleClock;
    for (Machine* pc : {&fused, &single}) {
      SetMode(*pc, c.mode);
      // The timer's handler leaves a mark in the bit mask, so that an interrupt taken at another
      // point among the writes would plot otherwise.
      const FarPtr timer = pc->ReadVector(0x08);
      pc->WriteVector(0x08, pc->RegisterHandler(0x1000, [pc, timer](Regs& r) {
        pc->Out8(0x3CE, 0x08);
        pc->Out8(0x3CF, 0x81);
        pc->CallAsInterrupt(timer, r);
      }));
    }
    for (uint32_t i = 0; i < 30'000; ++i) {
      const uint32_t linear = 0xA0000 + (i * 7) % 38'400;
      const auto colour = static_cast<uint8_t>(i % 16);
      const auto mask = static_cast<uint8_t>(0x80 >> (i % 8));
      fused.PlotSetResetPixel(linear, colour, mask);
      PlotByPorts(single, linear, colour, mask);
      fusedClock.push_back(fused.Now());
      singleClock.push_back(single.Now());
    }
    EXPECT_EQ(fusedClock, singleClock);
    EXPECT_GT(fused.Read32(0x46C), 1u);
    EXPECT_EQ(fused.Read32(0x46C), single.Read32(0x46C));
    for (int p = 0; p < 4; ++p) {
      EXPECT_EQ(0, std::memcmp(fused.vga().Plane(p), single.vga().Plane(p), Vga::kPlaneSize))
          << "plane " << p;
      EXPECT_EQ(fused.vga().Latch(p), single.vga().Latch(p)) << "latch " << p;
    }
    const GraphicsController& a = fused.vga().graphics();
    const GraphicsController& b = single.vga().graphics();
    EXPECT_EQ(a.index, b.index);
    EXPECT_EQ(a.enableSetReset.raw, b.enableSetReset.raw);
    EXPECT_EQ(a.setReset.raw, b.setReset.raw);
    EXPECT_EQ(a.bitMask.raw, b.bitMask.raw);
  }
}

TEST(VgaBlockRead, ReadsWhatSingleReadsReadAndLeavesTheSameLatches) {
  struct Case {
    const char* name;
    uint8_t mode;
    uint32_t linear;
    uint8_t readMapSelect;
    bool readMode1;
    uint32_t offset;
    size_t count;
  };
  const Case cases[] = {
      {"text pairs", 0x03, 0xB8000, 0, false, 0, 4000},
      {"text from an odd address", 0x03, 0xB8000, 0, false, 161, 333},
      {"text, fonts' planes", 0x03, 0xB8000, 2, false, 0, 1000},
      {"text to the end of the window", 0x03, 0xB8000, 0, false, 0x8000 - 24, 24},
      {"planar, plane 2", 0x12, 0xA0000, 2, false, 3, 1000},
      {"planar, colour compare", 0x12, 0xA0000, 0, true, 3, 1000},
      {"chained 256 colours", 0x13, 0xA0000, 0, false, 5, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    Machine block(TestConfig(), host);
    Machine single(TestConfig(), host);
    for (Machine* pc : {&block, &single}) {
      SetMode(*pc, c.mode);
      // Every plane filled with its own pattern through the planar path.
      pc->Out16(0x3C4, 0x0604);  // sequential addressing, no odd/even
      pc->Out16(0x3CE, 0x0005);
      pc->Out16(0x3CE, 0x0506);  // A0000h, 64 KB, graphics
      for (uint8_t plane = 0; plane < 4; ++plane) {
        pc->Out16(0x3C4, static_cast<uint16_t>(((1u << plane) << 8) | 0x02));
        for (uint32_t a = 0; a < Vga::kPlaneSize; ++a)
          pc->Write8(0xA0000 + a, static_cast<uint8_t>(a * (plane + 3) + plane * 50));
      }
      SetMode(*pc, c.mode | 0x80);  // the mode again, its memory kept
      pc->Out16(0x3CE, static_cast<uint16_t>(c.readMapSelect << 8 | 0x04));
      if (c.readMode1)
        pc->Out16(0x3CE, 0x0805);
    }
    std::vector<uint8_t> read(c.count, 0xEE);
    block.ReadBlock(c.linear + c.offset, read.data(), read.size());
    std::vector<uint8_t> expected(c.count);
    for (size_t i = 0; i < c.count; ++i)
      expected[i] = single.Read8(static_cast<uint32_t>(c.linear + c.offset + i));
    EXPECT_EQ(read, expected);
    EXPECT_GT(std::count_if(expected.begin(), expected.end(), [](uint8_t b) { return b != 0; }),
              static_cast<long>(c.count / 2));
    for (int p = 0; p < 4; ++p)
      EXPECT_EQ(block.vga().Latch(p), single.vga().Latch(p)) << "latch " << p;
  }
}

// Counts the pictures it is handed and remembers their versions.
struct FrameCounter : Host {
  bool WantsFrame(uint64_t) override { return true; }
  void PresentFrame(const Frame& frame) override {
    ++presented;
    version = frame.version;
  }
  int presented = 0;
  uint64_t version = 0;
};

// Lets the next retrace pass and returns the version of the picture it presented.
uint64_t NextFrameVersion(Machine& pc, FrameCounter& host) {
  const int before = host.presented;
  while (host.presented == before)
    pc.Halt();
  return host.version;
}

// Moves to a frame just after a cursor phase turn, so the next seven frames have no reason of
// their own to be scanned out again.
void SkipToPhaseStart(Machine& pc, FrameCounter& host) {
  do {
    NextFrameVersion(pc, host);
  } while (pc.vga().FrameNumber() % Vga::kCursorHalfPeriodFrames != 0);
}

struct RefreshCase {
  const char* name;
  void (*action)(Machine&);
  bool changes;
};

TEST(VgaRefresh, OnlyAChangedPictureIsScannedOutAgain) {
  const RefreshCase cases[] = {
      {"nothing", [](Machine&) {}, false},
      {"the same text bytes",
       [](Machine& pc) {
         const uint8_t cell[2] = {pc.Read8(0xB8000), pc.Read8(0xB8001)};
         pc.WriteBlock(0xB8000, cell, 2);
         pc.Write8(0xB8002, pc.Read8(0xB8002));
       },
       false},
      {"the same colour",
       [](Machine& pc) {
         pc.Out8(0x3C7, 1);
         const uint8_t r = pc.In8(0x3C9), g = pc.In8(0x3C9), b = pc.In8(0x3C9);
         pc.Out8(0x3C8, 1);
         pc.Out8(0x3C9, r);
         pc.Out8(0x3C9, g);
         pc.Out8(0x3C9, b);
       },
       false},
      {"another character", [](Machine& pc) { pc.Write8(0xB8000, 'Z'); }, true},
      {"a block of new cells",
       [](Machine& pc) {
         const uint8_t cells[4] = {'A', 0x1E, 'B', 0x2F};
         pc.WriteBlock(0xB8000 + 160, cells, 4);
       },
       true},
      {"another colour",
       [](Machine& pc) {
         pc.Out8(0x3C8, 1);
         pc.Out8(0x3C9, 63);
         pc.Out8(0x3C9, 0);
         pc.Out8(0x3C9, 0);
       },
       true},
      {"the preset row scan", [](Machine& pc) { pc.Out16(0x3D4, 0x0308); }, true},
      {"the same preset row scan", [](Machine& pc) { pc.Out16(0x3D4, 0x0008); }, false},
      {"the same panning",
       [](Machine& pc) {
         pc.In8(0x3DA);
         pc.Out8(0x3C0, 0x33);
         pc.Out8(0x3C0, 0x00);
       },
       false},
      {"another panning",
       [](Machine& pc) {
         pc.In8(0x3DA);
         pc.Out8(0x3C0, 0x33);
         pc.Out8(0x3C0, 0x03);
       },
       true},
      {"the registers of a pixel plot",
       [](Machine& pc) {
         pc.Out16(0x3CE, 0x0F01);  // enable set/reset
         pc.Out16(0x3CE, 0x0900);  // set/reset colour 9
         pc.Out16(0x3CE, 0x4008);  // bit mask
         pc.Out16(0x3CE, 0x0303);  // data rotate
       },
       false},
      {"the graphics mode register", [](Machine& pc) { pc.Out16(0x3CE, 0x4005); }, true},
      {"the screen blanked for palette loading",
       [](Machine& pc) {
         pc.In8(0x3DA);
         pc.Out8(0x3C0, 0x00);
       },
       true},
  };
  for (const RefreshCase& c : cases) {
    SCOPED_TRACE(c.name);
    FrameCounter host;
    Machine pc(TestConfig(), host);
    SkipToPhaseStart(pc, host);
    const uint64_t still = host.version;
    c.action(pc);
    const uint64_t next = NextFrameVersion(pc, host);
    EXPECT_EQ(next != still, c.changes);
  }
}

TEST(VgaRefresh, AStillPictureIsScannedOutWhereTheCursorAndBlinkPhasesTurn) {
  FrameCounter host;
  Machine pc(TestConfig(), host);
  SkipToPhaseStart(pc, host);
  const uint64_t still = host.version;
  for (uint64_t i = 1; i < Vga::kCursorHalfPeriodFrames; ++i) {
    EXPECT_EQ(NextFrameVersion(pc, host), still);
  }
  EXPECT_NE(NextFrameVersion(pc, host), still);
}

// The pictures of frames 1, 9, 17 and 25: the four combinations of the cursor phase (eight frames
// a half) and the blink phase (sixteen).
std::vector<std::vector<uint32_t>> PhasePictures(Machine& pc) {
  std::vector<std::vector<uint32_t>> pictures;
  for (const uint64_t frame : {1u, 9u, 17u, 25u}) {
    while (pc.vga().FrameNumber() < frame)
      pc.Halt();
    Frame f;
    pc.vga().ScanOut(f);
    pictures.push_back(f.rgba);
  }
  return pictures;
}

// The cursor start register's bit 5.
void CursorOff(Machine& pc) {
  pc.Out16(0x3D4, 0x200A);
}

TEST(VgaPhase, ShowsWhereTheCursorOrABlinkingCharacterIsOnTheScreen) {
  struct Case {
    const char* name;
    void (*setUp)(Machine&);
    bool shows;
  };
  const Case cases[] = {
      {"the cursor where the mode set leaves it", [](Machine&) {}, true},
      {"the cursor turned off", &CursorOff, false},
      {"the cursor below the last row",
       [](Machine& pc) {
         pc.Out16(0x3D4, 0x080E);  // location 80 x 25 + 208 = 08A0h
         pc.Out16(0x3D4, 0xA00F);
       },
       false},
      {"a blinking character on the screen",
       [](Machine& pc) {
         CursorOff(pc);
         pc.Write8(0xB8000 + 2 * (12 * 80 + 40), 'A');
         pc.Write8(0xB8000 + 2 * (12 * 80 + 40) + 1, 0x87);
       },
       true},
      {"a blinking character below the screen",
       [](Machine& pc) {
         CursorOff(pc);
         pc.Write8(0xB8000 + 2 * (30 * 80), 'A');
         pc.Write8(0xB8000 + 2 * (30 * 80) + 1, 0x87);
       },
       false},
      {"bit 7 for bright backgrounds",
       [](Machine& pc) {
         CursorOff(pc);
         pc.Write8(0xB8000, 'A');
         pc.Write8(0xB8001, 0x87);
         Regs r;
         r.ax = 0x1003;  // blink off
         r.bx = 0x0000;
         pc.Int(0x10, r);
       },
       false},
      {"a graphics mode", [](Machine& pc) { SetMode(pc, 0x12); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    Machine pc(TestConfig(), host);
    SetMode(pc, 0x03);
    c.setUp(pc);
    EXPECT_EQ(pc.vga().PhaseShows(), c.shows);
    const std::vector<std::vector<uint32_t>> pictures = PhasePictures(pc);
    const bool allAlike = std::all_of(pictures.begin(), pictures.end(),
                                      [&](const auto& p) { return p == pictures[0]; });
    EXPECT_EQ(!allAlike, c.shows);
  }
}

// A host that asks for frames now and then gets the blink phase of the frame it asks for, not that
// of the last picture it was given; where nothing blinks and no cursor shows, a new phase is the
// same picture.
struct OccasionalHost : Host {
  bool WantsFrame(uint64_t frameNumber) override { return frameNumber == 3 || frameNumber == 21; }
  void PresentFrame(const Frame& frame) override {
    versions.push_back(frame.version);
    firstCell.push_back(frame.At(1, 1));
  }
  std::vector<uint64_t> versions;
  std::vector<uint32_t> firstCell;
};

TEST(VgaRefresh, ANewBlinkPhaseIsScannedAfreshAndKeepsItsVersionWhenNothingBlinks) {
  for (const bool blinking : {true, false}) {
    SCOPED_TRACE(blinking ? "a blinking cell" : "nothing blinking");
    OccasionalHost host;
    Machine pc(TestConfig(), host);
    Regs hide;
    hide.ax = 0x0100;
    hide.cx = 0x2000;  // cursor off
    pc.Int(0x10, hide);
    // A full block in white on blue, blinking or not: shown in frame 3, hidden in frame 21.
    pc.Write8(0xB8000, 0xDB);
    pc.Write8(0xB8001, blinking ? 0x9F : 0x1F);
    while (host.versions.size() < 2)
      pc.Halt();
    EXPECT_EQ(host.versions[0] != host.versions[1], blinking);
    EXPECT_EQ(host.firstCell[0] != host.firstCell[1], blinking);
  }
}

}  // namespace
}  // namespace zentil::machine

namespace zentil::machine {
namespace {

// Input status 1 is worked out once per stretch of the beam; every read must still give what the
// beam position says at that tick, across whole frames and a change of timing.
TEST(VgaInputStatus, EveryReadAgreesWithTheBeam) {
  Host host;
  Machine pc(TestConfig(), host);
  for (const uint8_t mode : {uint8_t{0x03}, uint8_t{0x12}}) {
    SetMode(pc, mode);
    for (int i = 0; i < 40000; ++i) {
      const uint8_t status = pc.In8(0x3DA);
      const BeamState beam = pc.vga().Beam();
      ASSERT_EQ((status & 0x08) != 0, beam.verticalRetrace)
          << "read " << i << " in mode " << int{mode};
      ASSERT_EQ((status & 0x01) != 0, beam.displayDisabled) << "read " << i;
    }
  }
}

}  // namespace
}  // namespace zentil::machine
