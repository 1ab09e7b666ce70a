#include "platform/xms.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "machine/machine.h"
#include "machine/xms/xms.h"
#include "platform/pc.h"

namespace zentil {
namespace {

using machine::FarPtr;

// A fresh machine with a pool of the given size, attached for the platform units.
struct XmsMachine {
  explicit XmsMachine(uint32_t kb) : pc(Config(kb), host) { AttachMachine(&pc); }

  static machine::MachineConfig Config(uint32_t kb) {
    machine::MachineConfig c;
    c.useMountTable = false;
    c.xmsKb = kb;
    return c;
  }

  machine::Host host;
  machine::Machine pc;
};

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i)
    v[i] = static_cast<uint8_t>(seed + i * 13);
  return v;
}

TEST(XmsUnit, NoDriverWithoutAPool) {
  XmsMachine m(0);
  xmsError = 0x77;
  EXPECT_FALSE(XmsPresent());
  EXPECT_EQ(xmsError, 0);
}

TEST(XmsUnit, PresentAndInitFetchTheEntryPoint) {
  XmsMachine m(1024);
  EXPECT_TRUE(XmsPresent());
  EXPECT_TRUE(xmsEntry.IsNull());
  XmsInit();
  EXPECT_EQ(xmsEntry, m.pc.xms().entry());
  EXPECT_FALSE(xmsEntry.IsNull());
  EXPECT_EQ(xmsError, 0);
}

TEST(XmsUnit, AttachingAMachineResetsTheUnit) {
  {
    XmsMachine m(64);
    XmsInit();
    XmsFree(9);
    ASSERT_NE(xmsError, 0);
  }
  XmsMachine fresh(64);
  EXPECT_EQ(xmsError, 0);
  EXPECT_TRUE(xmsEntry.IsNull());
}

TEST(XmsUnit, LargestFreeFollowsAllocationsAndAFailedAllocationKeepsTheHandle) {
  XmsMachine m(4096);
  XmsInit();
  EXPECT_EQ(XmsLargestFreeKb(), 4096);
  EXPECT_EQ(xmsError, 0);

  uint16_t first = 0;
  XmsAllocate(1000, first);
  EXPECT_EQ(xmsError, 0);
  EXPECT_NE(first, 0);
  EXPECT_EQ(XmsLargestFreeKb(), 3096);

  uint16_t tooBig = 0xBEEF;
  XmsAllocate(3097, tooBig);
  EXPECT_EQ(xmsError, machine::kXmsAllAllocated);
  EXPECT_EQ(tooBig, 0xBEEF);

  uint16_t rest = 0;
  XmsAllocate(XmsLargestFreeKb(), rest);
  EXPECT_EQ(xmsError, 0);
  EXPECT_NE(rest, first);
  EXPECT_EQ(XmsLargestFreeKb(), 0);
  EXPECT_EQ(xmsError, machine::kXmsAllAllocated);

  XmsFree(first);
  EXPECT_EQ(xmsError, 0);
  EXPECT_EQ(XmsLargestFreeKb(), 1000);
  EXPECT_EQ(xmsError, 0);
}

TEST(XmsUnit, RowsRoundTripAndUnwrittenRowsReadAsZero) {
  XmsMachine m(256);
  XmsInit();
  uint16_t handle = 0;
  XmsAllocate(XmsLargestFreeKb(), handle);
  ASSERT_EQ(xmsError, 0);

  std::vector<uint8_t> row(640, 0xCC);
  XmsRead(100 * 640, handle, 640, row.data());
  EXPECT_EQ(xmsError, 0);
  EXPECT_EQ(row, std::vector<uint8_t>(640, 0));

  for (uint32_t r = 0; r < 10; ++r) {
    const std::vector<uint8_t> bytes = Pattern(640, static_cast<uint8_t>(r));
    XmsWrite(r * 640, handle, 640, bytes.data());
    ASSERT_EQ(xmsError, 0);
  }
  for (uint32_t r = 0; r < 10; ++r) {
    XmsRead(r * 640, handle, 640, row.data());
    EXPECT_EQ(xmsError, 0);
    EXPECT_EQ(row, Pattern(640, static_cast<uint8_t>(r))) << "row " << r;
  }
}

TEST(XmsUnit, MovesReachTheMachinesConventionalMemoryByFarAddress) {
  XmsMachine m(64);
  XmsInit();
  uint16_t handle = 0;
  XmsAllocate(16, handle);
  const std::vector<uint8_t> bytes = Pattern(320, 3);

  const FarPtr from{0x0020, 0x5000};
  m.pc.WriteBlock(machine::Linear(from.segment, from.offset), bytes.data(), bytes.size());
  XmsWrite(1000, handle, 320, from);
  EXPECT_EQ(xmsError, 0);

  const FarPtr to{0x0000, 0x6000};
  XmsRead(1000, handle, 320, to);
  EXPECT_EQ(xmsError, 0);
  std::vector<uint8_t> back(320);
  m.pc.ReadBlock(machine::Linear(to.segment, to.offset), back.data(), back.size());
  EXPECT_EQ(back, bytes);
}

// A failed move records the driver's code and changes neither the block nor the buffer.
TEST(XmsUnit, FailedMovesRecordTheErrorAndTouchNothing) {
  XmsMachine m(64);
  XmsInit();
  uint16_t handle = 0;
  XmsAllocate(1, handle);
  uint16_t freed = 0;
  XmsAllocate(1, freed);
  XmsFree(freed);
  ASSERT_EQ(xmsError, 0);

  const std::vector<uint8_t> blockBytes = Pattern(1024, 1);
  XmsWrite(0, handle, 1024, blockBytes.data());
  ASSERT_EQ(xmsError, 0);
  const std::vector<uint8_t> bufferBytes = Pattern(640, 2);
  std::vector<uint8_t> buffer = bufferBytes;

  struct Case {
    const char* name;
    std::function<void()> move;
    uint8_t error;
  };
  const Case cases[] = {
      {"write past the block's end", [&] { XmsWrite(1022, handle, 4, buffer.data()); },
       machine::kXmsInvalidLength},
      {"read past the block's end", [&] { XmsRead(1024 - 320, handle, 640, buffer.data()); },
       machine::kXmsInvalidLength},
      {"write at an offset beyond the block", [&] { XmsWrite(1024, handle, 2, buffer.data()); },
       machine::kXmsInvalidDestOffset},
      {"read at an offset beyond the block", [&] { XmsRead(5000, handle, 2, buffer.data()); },
       machine::kXmsInvalidSourceOffset},
      {"odd write", [&] { XmsWrite(0, handle, 3, buffer.data()); }, machine::kXmsInvalidLength},
      {"odd read", [&] { XmsRead(0, handle, 639, buffer.data()); }, machine::kXmsInvalidLength},
      {"write to a freed handle", [&] { XmsWrite(0, freed, 2, buffer.data()); },
       machine::kXmsInvalidDestHandle},
      {"read from a freed handle", [&] { XmsRead(0, freed, 2, buffer.data()); },
       machine::kXmsInvalidSourceHandle},
      {"read from handle 0x1234", [&] { XmsRead(0, 0x1234, 2, buffer.data()); },
       machine::kXmsInvalidSourceHandle},
  };
  for (const Case& c : cases) {
    xmsError = 0;
    c.move();
    EXPECT_EQ(xmsError, c.error) << c.name;
    EXPECT_EQ(buffer, bufferBytes) << c.name;
    std::vector<uint8_t> now(1024);
    XmsRead(0, handle, 1024, now.data());
    EXPECT_EQ(now, blockBytes) << c.name;
  }
  // The next successful call clears the error.
  XmsRead(0, handle, 2, buffer.data());
  EXPECT_EQ(xmsError, 0);
}

TEST(XmsUnit, FreeingAHandleNotInUseFails) {
  XmsMachine m(64);
  XmsInit();
  uint16_t handle = 0;
  XmsAllocate(4, handle);
  XmsFree(handle);
  EXPECT_EQ(xmsError, 0);
  XmsFree(handle);
  EXPECT_EQ(xmsError, machine::kXmsInvalidHandle);
  XmsFree(0);
  EXPECT_EQ(xmsError, machine::kXmsInvalidHandle);
}

}  // namespace
}  // namespace zentil
