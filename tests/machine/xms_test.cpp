#include "machine/xms/xms.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <fstream>
#include <numeric>
#include <vector>

#include "machine/machine.h"

namespace zentil::machine {
namespace {

MachineConfig ConfigWithPool(uint32_t kb) {
  MachineConfig c;
  c.useMountTable = false;
  c.xmsKb = kb;
  return c;
}

// A fresh machine with a pool of the given size, and the driver reached as a program reaches it:
// the entry point from INT 2Fh AX = 4310h, then far calls.
struct Driver {
  explicit Driver(uint32_t kb) : pc(ConfigWithPool(kb), host) {
    Regs r;
    r.ax = 0x4310;
    pc.Int(0x2F, r);
    entry = FarPtr{r.bx, r.es};
  }

  Regs Call(uint8_t function, uint16_t dx = 0, uint16_t bx = 0) {
    Regs r;
    r.set_ah(function);
    r.dx = dx;
    r.bx = bx;
    pc.CallFar(entry, r);
    return r;
  }

  uint16_t Allocate(uint16_t kb) {
    const Regs r = Call(kXmsAllocate, kb);
    EXPECT_EQ(r.ax, 1) << "allocating " << kb << " KB failed with " << int{r.bl()};
    return r.dx;
  }

  Regs Move(const XmsMoveRecord& record) {
    Regs r;
    r.set_ah(kXmsMove);
    r.dsPtr = const_cast<XmsMoveRecord*>(&record);
    pc.CallFar(entry, r);
    return r;
  }

  bool Write(uint16_t handle, uint32_t offset, const void* source, uint32_t length) {
    return Move({.length = length,
                 .sourceHandle = 0,
                 .sourceOffset = 0,
                 .destHandle = handle,
                 .destOffset = offset,
                 .sourceBuffer = source})
               .ax == 1;
  }

  bool Read(uint16_t handle, uint32_t offset, void* destination, uint32_t length) {
    return Move({.length = length,
                 .sourceHandle = handle,
                 .sourceOffset = offset,
                 .destHandle = 0,
                 .destOffset = 0,
                 .sourceBuffer = nullptr,
                 .destBuffer = destination})
               .ax == 1;
  }

  std::vector<uint8_t> ReadAll(uint16_t handle, uint32_t length) {
    std::vector<uint8_t> bytes(length, 0xEE);
    EXPECT_TRUE(Read(handle, 0, bytes.data(), length));
    return bytes;
  }

  // Linear address of a block, through lock and unlock.
  uint32_t AddressOf(uint16_t handle) {
    const Regs r = Call(kXmsLock, handle);
    EXPECT_EQ(r.ax, 1);
    EXPECT_EQ(Call(kXmsUnlock, handle).ax, 1);
    return (uint32_t{r.dx} << 16) | r.bx;
  }

  Host host;
  Machine pc;
  FarPtr entry;
};

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i)
    v[i] = static_cast<uint8_t>(seed + i * 7);
  return v;
}

TEST(XmsDriver, NoPoolMeansNoDriver) {
  Driver d(0);
  Regs r;
  r.ax = 0x4300;
  d.pc.Int(0x2F, r);
  EXPECT_NE(r.al(), 0x80);

  r.ax = 0x4310;
  r.es = 0x1234;
  r.bx = 0x5678;
  d.pc.Int(0x2F, r);
  EXPECT_EQ(r.es, 0x1234);
  EXPECT_EQ(r.bx, 0x5678);
}

TEST(XmsDriver, InstalledDriverAnswersAndReportsVersion) {
  Driver d(1024);
  Regs r;
  r.ax = 0x4300;
  d.pc.Int(0x2F, r);
  EXPECT_EQ(r.al(), 0x80);
  EXPECT_FALSE(d.entry.IsNull());
  EXPECT_EQ(d.entry, d.pc.xms().entry());

  r = d.Call(kXmsGetVersion);
  EXPECT_EQ(r.ax, 0x0300);
  EXPECT_EQ(r.dx, 0);  // no HMA
  EXPECT_EQ(d.Call(kXmsRequestHma, 0xFFFF).ax, 0);
  EXPECT_EQ(d.Call(kXmsRequestHma, 0xFFFF).bl(), kXmsHmaMissing);
}

TEST(XmsDriver, QueryFreeOfAFreshPoolCapsAt16Bits) {
  struct Case {
    uint32_t poolKb;
    uint16_t reported;
  };
  for (const Case& c : {Case{1, 1}, Case{1024, 1024}, Case{65535, 65535}, Case{100000, 65535}}) {
    Driver d(c.poolKb);
    Regs r;
    r.set_bl(0x55);
    r.set_ah(kXmsQueryFree);
    d.pc.CallFar(d.entry, r);
    EXPECT_EQ(r.ax, c.reported) << c.poolKb;
    EXPECT_EQ(r.dx, c.reported) << c.poolKb;
    EXPECT_EQ(r.bl(), 0) << c.poolKb;
  }
}

TEST(XmsDriver, BlocksTakeFirstFitAndHolesLimitTheLargestFreeBlock) {
  Driver d(1000);
  const uint16_t a = d.Allocate(100);
  const uint16_t b = d.Allocate(200);
  const uint16_t c = d.Allocate(300);
  EXPECT_EQ(d.AddressOf(a), Xms::kPoolBase);
  EXPECT_EQ(d.AddressOf(b), Xms::kPoolBase + 100 * 1024);
  EXPECT_EQ(d.AddressOf(c), Xms::kPoolBase + 300 * 1024);
  Regs r = d.Call(kXmsQueryFree);
  EXPECT_EQ(r.ax, 400);
  EXPECT_EQ(r.dx, 400);

  ASSERT_EQ(d.Call(kXmsFree, b).ax, 1);
  r = d.Call(kXmsQueryFree);
  EXPECT_EQ(r.ax, 400);
  EXPECT_EQ(r.dx, 600);

  // 150 KB goes into the hole b left; 400 KB then takes the tail, leaving 50 KB in the hole.
  const uint16_t e = d.Allocate(150);
  EXPECT_EQ(d.AddressOf(e), Xms::kPoolBase + 100 * 1024);
  d.Allocate(400);
  r = d.Call(kXmsQueryFree);
  EXPECT_EQ(r.ax, 50);
  EXPECT_EQ(r.dx, 50);

  r = d.Call(kXmsAllocate, 51);
  EXPECT_EQ(r.ax, 0);
  EXPECT_EQ(r.bl(), kXmsAllAllocated);

  d.Allocate(50);
  r = d.Call(kXmsQueryFree);
  EXPECT_EQ(r.ax, 0);
  EXPECT_EQ(r.dx, 0);
  EXPECT_EQ(r.bl(), kXmsAllAllocated);

  // A zero-length block needs only a handle, so it can still be had.
  EXPECT_EQ(d.Call(kXmsAllocate, 0).ax, 1);
}

TEST(XmsDriver, HandleTableRunsOutAndRefillsAfterAFree) {
  Driver d(64);
  std::vector<uint16_t> handles;
  for (int i = 0; i < Xms::kHandleCount; ++i)
    handles.push_back(d.Allocate(1));
  std::vector<uint16_t> sorted = handles;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "handles repeat";
  EXPECT_NE(sorted.front(), 0);

  Regs r = d.Call(kXmsAllocate, 1);
  EXPECT_EQ(r.ax, 0);
  EXPECT_EQ(r.bl(), kXmsNoHandles);
  EXPECT_EQ(d.Call(kXmsHandleInfo, handles[0]).bl(), 0);  // no free handles

  ASSERT_EQ(d.Call(kXmsFree, handles[5]).ax, 1);
  EXPECT_EQ(d.Call(kXmsAllocate, 1).ax, 1);
}

TEST(XmsDriver, FreeRejectsHandlesNotInUseAndLockedBlocks) {
  Driver d(64);
  const uint16_t live = d.Allocate(4);
  const uint16_t freed = d.Allocate(4);
  ASSERT_EQ(d.Call(kXmsFree, freed).ax, 1);
  for (uint16_t handle : {uint16_t{0}, freed, uint16_t{Xms::kHandleCount + 1}, uint16_t{0xFFFF}}) {
    const Regs r = d.Call(kXmsFree, handle);
    EXPECT_EQ(r.ax, 0) << handle;
    EXPECT_EQ(r.bl(), kXmsInvalidHandle) << handle;
  }

  ASSERT_EQ(d.Call(kXmsLock, live).ax, 1);
  Regs r = d.Call(kXmsFree, live);
  EXPECT_EQ(r.ax, 0);
  EXPECT_EQ(r.bl(), kXmsBlockLocked);
  ASSERT_EQ(d.Call(kXmsUnlock, live).ax, 1);
  EXPECT_EQ(d.Call(kXmsFree, live).ax, 1);
  EXPECT_EQ(d.Call(kXmsQueryFree).dx, 64);
}

// Every rejected move leaves both blocks and the host buffer exactly as they were.
TEST(XmsDriver, RejectedMovesReportTheDriversCodeAndTouchNothing) {
  Driver d(64);
  constexpr uint32_t kBlockBytes = 4 * 1024;
  const uint16_t a = d.Allocate(4);
  const uint16_t b = d.Allocate(4);
  const uint16_t freed = d.Allocate(4);
  ASSERT_EQ(d.Call(kXmsFree, freed).ax, 1);

  const std::vector<uint8_t> aBytes = Pattern(kBlockBytes, 1);
  const std::vector<uint8_t> bBytes = Pattern(kBlockBytes, 2);
  ASSERT_TRUE(d.Write(a, 0, aBytes.data(), kBlockBytes));
  ASSERT_TRUE(d.Write(b, 0, bBytes.data(), kBlockBytes));
  const std::vector<uint8_t> hostBytes = Pattern(kBlockBytes, 3);
  std::vector<uint8_t> host = hostBytes;

  struct Case {
    const char* name;
    uint32_t length;
    uint16_t sourceHandle;
    uint32_t sourceOffset;
    uint16_t destHandle;
    uint32_t destOffset;
    uint8_t error;
  };
  const Case cases[] = {
      {"odd length", 3, a, 0, b, 0, kXmsInvalidLength},
      {"odd length is checked before the handles", 3, 99, 0, 99, 0, kXmsInvalidLength},
      {"unknown source handle", 2, 99, 0, b, 0, kXmsInvalidSourceHandle},
      {"freed source handle", 2, freed, 0, b, 0, kXmsInvalidSourceHandle},
      {"source offset at the end", 2, a, kBlockBytes, b, 0, kXmsInvalidSourceOffset},
      {"source offset far past the end", 2, a, 0xFFFFFFFE, b, 0, kXmsInvalidSourceOffset},
      {"source range past the end", 4, a, kBlockBytes - 2, b, 0, kXmsInvalidLength},
      {"length larger than any block", 0xFFFFFFFE, a, 0, b, 0, kXmsInvalidLength},
      {"unknown destination handle", 2, a, 0, 99, 0, kXmsInvalidDestHandle},
      {"freed destination handle", 2, a, 0, freed, 0, kXmsInvalidDestHandle},
      {"destination offset at the end", 2, a, 0, b, kBlockBytes, kXmsInvalidDestOffset},
      {"destination range two bytes past the end", 4, a, 0, b, kBlockBytes - 2, kXmsInvalidLength},
      {"destination range past the end", 640, a, 0, b, kBlockBytes - 320, kXmsInvalidLength},
      {"source checked before destination", 2, 99, 0, 98, 0, kXmsInvalidSourceHandle},
      {"host source, freed destination", 2, 0, 0, freed, 0, kXmsInvalidDestHandle},
  };
  for (const Case& c : cases) {
    // Handle 0 on either side means the host buffer.
    XmsMoveRecord record{.length = c.length,
                         .sourceHandle = c.sourceHandle,
                         .sourceOffset = c.sourceOffset,
                         .destHandle = c.destHandle,
                         .destOffset = c.destOffset,
                         .sourceBuffer = host.data(),
                         .destBuffer = host.data()};
    const Regs r = d.Move(record);
    EXPECT_EQ(r.ax, 0) << c.name;
    EXPECT_EQ(r.bl(), c.error) << c.name;
    EXPECT_EQ(d.ReadAll(a, kBlockBytes), aBytes) << c.name;
    EXPECT_EQ(d.ReadAll(b, kBlockBytes), bBytes) << c.name;
    EXPECT_EQ(host, hostBytes) << c.name;
  }
}

TEST(XmsDriver, MovesUpToTheLastByteOfABlockSucceed) {
  Driver d(64);
  const uint16_t a = d.Allocate(4);
  const std::vector<uint8_t> row = Pattern(640, 9);
  EXPECT_TRUE(d.Write(a, 4096 - 640, row.data(), 640));
  std::vector<uint8_t> back(640);
  EXPECT_TRUE(d.Read(a, 4096 - 640, back.data(), 640));
  EXPECT_EQ(back, row);
  // A zero-length move inside the block is a valid move of nothing.
  EXPECT_TRUE(d.Read(a, 4094, back.data(), 0));
}

TEST(XmsDriver, NewBlocksReadAsZeroEvenWhereAnEarlierBlockWasWritten) {
  Driver d(256);
  uint16_t a = d.Allocate(64);
  EXPECT_EQ(d.ReadAll(a, 64 * 1024), std::vector<uint8_t>(64 * 1024, 0));

  const std::vector<uint8_t> bytes = Pattern(64 * 1024, 5);
  ASSERT_TRUE(d.Write(a, 0, bytes.data(), 64 * 1024));
  ASSERT_EQ(d.Call(kXmsFree, a).ax, 1);
  a = d.Allocate(64);  // the same place in the pool, and most likely the same handle
  EXPECT_EQ(d.ReadAll(a, 64 * 1024), std::vector<uint8_t>(64 * 1024, 0));
}

TEST(XmsDriver, RoundTripsBetweenHostBuffersBlocksAndConventionalMemory) {
  Driver d(64);
  const uint16_t a = d.Allocate(8);
  const uint16_t b = d.Allocate(8);
  const std::vector<uint8_t> bytes = Pattern(1280, 11);

  // Host buffer -> block -> another block -> host buffer.
  ASSERT_TRUE(d.Write(a, 100, bytes.data(), 1280));
  ASSERT_EQ(d.Move({.length = 1280,
                    .sourceHandle = a,
                    .sourceOffset = 100,
                    .destHandle = b,
                    .destOffset = 2000})
                .ax,
            1);
  std::vector<uint8_t> back(1280);
  ASSERT_TRUE(d.Read(b, 2000, back.data(), 1280));
  EXPECT_EQ(back, bytes);

  // Conventional memory at a far address -> block -> another far address.
  d.pc.WriteBlock(Linear(0x2000, 0x0010), bytes.data(), bytes.size());
  ASSERT_EQ(d.Move({.length = 1280,
                    .sourceHandle = 0,
                    .sourceOffset = FarPtr{0x0010, 0x2000}.Packed(),
                    .destHandle = a,
                    .destOffset = 0})
                .ax,
            1);
  ASSERT_EQ(d.Move({.length = 1280,
                    .sourceHandle = a,
                    .sourceOffset = 0,
                    .destHandle = 0,
                    .destOffset = FarPtr{0x0004, 0x3000}.Packed()})
                .ax,
            1);
  std::fill(back.begin(), back.end(), 0);
  d.pc.ReadBlock(Linear(0x3000, 0x0004), back.data(), back.size());
  EXPECT_EQ(back, bytes);
}

TEST(XmsDriver, OverlappingMovesCopyAsIfThroughABuffer) {
  Driver d(64);
  const uint16_t a = d.Allocate(4);
  const std::vector<uint8_t> bytes = Pattern(64, 1);
  ASSERT_TRUE(d.Write(a, 0, bytes.data(), 64));
  ASSERT_EQ(
      d.Move({.length = 32, .sourceHandle = a, .sourceOffset = 0, .destHandle = a, .destOffset = 2})
          .ax,
      1);
  std::vector<uint8_t> expected = bytes;
  std::copy(bytes.begin(), bytes.begin() + 32, expected.begin() + 2);
  EXPECT_EQ(d.ReadAll(a, 64), expected);

  // The same between two overlapping far addresses, longer than one bounce buffer.
  const std::vector<uint8_t> big = Pattern(10000, 3);
  d.pc.WriteBlock(Linear(0x1000, 0), big.data(), big.size());
  ASSERT_EQ(d.Move({.length = 9000,
                    .sourceHandle = 0,
                    .sourceOffset = FarPtr{0, 0x1000}.Packed(),
                    .destHandle = 0,
                    .destOffset = FarPtr{100, 0x1000}.Packed()})
                .ax,
            1);
  std::vector<uint8_t> got(10000);
  d.pc.ReadBlock(Linear(0x1000, 0), got.data(), got.size());
  std::vector<uint8_t> want = big;
  std::copy(big.begin(), big.begin() + 9000, want.begin() + 100);
  EXPECT_EQ(got, want);
}

TEST(XmsDriver, LockCountsAndHandleInformation) {
  Driver d(64);
  const uint16_t a = d.Allocate(12);
  ASSERT_EQ(d.Call(kXmsLock, a).ax, 1);
  ASSERT_EQ(d.Call(kXmsLock, a).ax, 1);
  Regs r = d.Call(kXmsHandleInfo, a);
  EXPECT_EQ(r.ax, 1);
  EXPECT_EQ(r.bh(), 2);
  EXPECT_EQ(r.bl(), Xms::kHandleCount - 1);
  EXPECT_EQ(r.dx, 12);

  EXPECT_EQ(d.Call(kXmsUnlock, a).ax, 1);
  EXPECT_EQ(d.Call(kXmsUnlock, a).ax, 1);
  r = d.Call(kXmsUnlock, a);
  EXPECT_EQ(r.ax, 0);
  EXPECT_EQ(r.bl(), kXmsBlockNotLocked);

  for (uint8_t function : {kXmsLock, kXmsUnlock, kXmsHandleInfo}) {
    r = d.Call(function, 7);
    EXPECT_EQ(r.ax, 0) << int{function};
    EXPECT_EQ(r.bl(), kXmsInvalidHandle) << int{function};
  }
}

TEST(XmsDriver, ReallocateKeepsContentsAndZeroesWhatItGains) {
  Driver d(64);
  const uint16_t a = d.Allocate(3);
  const uint16_t neighbour = d.Allocate(4);
  const std::vector<uint8_t> bytes = Pattern(3 * 1024, 4);
  ASSERT_TRUE(d.Write(a, 0, bytes.data(), 3 * 1024));

  // Shrinking and growing within one host page must not bring the dropped bytes back.
  ASSERT_EQ(d.Call(kXmsReallocate, a, 1).ax, 1);
  ASSERT_EQ(d.Call(kXmsReallocate, a, 3).ax, 1);
  std::vector<uint8_t> expected(3 * 1024, 0);
  std::copy(bytes.begin(), bytes.begin() + 1024, expected.begin());
  EXPECT_EQ(d.ReadAll(a, 3 * 1024), expected);
  EXPECT_EQ(d.AddressOf(a), Xms::kPoolBase);

  // Growing past the neighbour moves the block to the first hole that takes it.
  ASSERT_EQ(d.Call(kXmsReallocate, a, 20).ax, 1);
  EXPECT_EQ(d.AddressOf(a), Xms::kPoolBase + 7 * 1024);
  expected.resize(20 * 1024, 0);
  EXPECT_EQ(d.ReadAll(a, 20 * 1024), expected);
  EXPECT_EQ(d.Call(kXmsHandleInfo, a).dx, 20);

  Regs r = d.Call(kXmsReallocate, a, 61);
  EXPECT_EQ(r.ax, 0);
  EXPECT_EQ(r.bl(), kXmsAllAllocated);
  EXPECT_EQ(d.Call(kXmsHandleInfo, a).dx, 20);

  ASSERT_EQ(d.Call(kXmsLock, neighbour).ax, 1);
  r = d.Call(kXmsReallocate, neighbour, 2);
  EXPECT_EQ(r.ax, 0);
  EXPECT_EQ(r.bl(), kXmsBlockLocked);
}

TEST(XmsDriver, FunctionsNotProvidedReportNotImplemented) {
  Driver d(64);
  for (const uint8_t function :
       std::array<uint8_t, 8>{0x03, 0x05, 0x07, 0x10, 0x11, 0x88, 0x89, 0xFF}) {
    const Regs r = d.Call(function);
    EXPECT_EQ(r.ax, 0) << int{function};
    EXPECT_EQ(r.bl(), kXmsNotImplemented) << int{function};
  }
}

// Resident set size of this process in bytes.
size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t total = 0, resident = 0;
  statm >> total >> resident;
  return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

TEST(XmsDriver, AWholePoolBlockCostsNothingUntilTouched) {
  Driver d(65535);
  const size_t before = ResidentBytes();
  const uint16_t a = d.Allocate(65535);
  const size_t after = ResidentBytes();
  EXPECT_LT(after > before ? after - before : 0, size_t{8} << 20);

  const uint32_t last = 65535u * 1024 - 640;
  const std::vector<uint8_t> row = Pattern(640, 8);
  std::vector<uint8_t> back(640, 0xEE);
  ASSERT_TRUE(d.Read(a, last, back.data(), 640));
  EXPECT_EQ(back, std::vector<uint8_t>(640, 0));
  ASSERT_TRUE(d.Write(a, last, row.data(), 640));
  ASSERT_TRUE(d.Read(a, last, back.data(), 640));
  EXPECT_EQ(back, row);
}

}  // namespace
}  // namespace zentil::machine
