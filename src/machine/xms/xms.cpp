#include "machine/xms/xms.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "machine/machine.h"

namespace zentil::machine {

namespace {

// A failed call: AX = 0 and the error code in BL.
void Fail(Regs& regs, uint8_t code) {
  regs.ax = 0;
  regs.set_bl(code);
}

size_t PageBytes() {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

// Anonymous mappings are zero until written and take no memory until touched, which is what
// makes handing the whole pool to one block cheap.
uint8_t* MapZeroed(size_t bytes) {
  if (bytes == 0)
    return nullptr;
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
}

void Unmap(uint8_t* bytes, size_t size) {
  if (bytes != nullptr)
    munmap(bytes, size);
}

// Resizes a mapping, keeping its contents up to the smaller size. Bytes gained read as zero: the
// part of the last old page past the old size may still hold data from before a shrink, so it is
// cleared here; whole pages gained are fresh. Returns false (mapping unchanged) on failure.
bool Remap(uint8_t*& bytes, size_t oldSize, size_t newSize) {
  if (newSize == oldSize)
    return true;
  if (oldSize == 0) {
    bytes = MapZeroed(newSize);
    return bytes != nullptr;
  }
  if (newSize == 0) {
    Unmap(bytes, oldSize);
    bytes = nullptr;
    return true;
  }
  void* p = mremap(bytes, oldSize, newSize, MREMAP_MAYMOVE);
  if (p == MAP_FAILED)
    return false;
  bytes = static_cast<uint8_t*>(p);
  if (newSize > oldSize) {
    const size_t page = PageBytes();
    const size_t oldPageEnd = (oldSize + page - 1) / page * page;
    std::memset(bytes + oldSize, 0, std::min(newSize, oldPageEnd) - oldSize);
  }
  return true;
}

// One side of a move, resolved: host memory, or (with a null pointer) the machine's conventional
// memory at a linear address.
template <typename Byte>
struct MoveEnd {
  Byte* host = nullptr;
  uint32_t linear = 0;
};

uint32_t LinearOf(uint32_t packedFarAddress) {
  const FarPtr far = FarPtr::FromPacked(packedFarAddress);
  return Linear(far.segment, far.offset);
}

}  // namespace

Xms::Xms(Machine& machine) : machine_(machine), poolKb_(machine.config().xmsKb) {
  if (Installed())
    entry_ = machine_.RegisterHandler(0xF000, [this](Regs& r) { Call(r); });
}

Xms::~Xms() {
  for (Block& b : blocks_)
    Unmap(b.bytes, b.SizeBytes());
}

void Xms::Multiplex(Regs& regs) {
  if (!Installed())
    return;
  switch (regs.al()) {
    case 0x00:  // installation check
      regs.set_al(0x80);
      break;
    case 0x10:  // get driver entry point
      regs.es = entry_.segment;
      regs.bx = entry_.offset;
      break;
    default:
      break;
  }
}

void Xms::Call(Regs& regs) {
  switch (regs.ah()) {
    case kXmsGetVersion:
      GetVersion(regs);
      break;
    case kXmsRequestHma:
    case kXmsReleaseHma:
      Fail(regs, kXmsHmaMissing);
      break;
    case kXmsQueryFree:
      QueryFree(regs);
      break;
    case kXmsAllocate:
      Allocate(regs);
      break;
    case kXmsFree:
      FreeBlock(regs);
      break;
    case kXmsMove:
      Move(regs);
      break;
    case kXmsLock:
      Lock(regs);
      break;
    case kXmsUnlock:
      Unlock(regs);
      break;
    case kXmsHandleInfo:
      HandleInfo(regs);
      break;
    case kXmsReallocate:
      Reallocate(regs);
      break;
    default:
      // The A20 line, upper memory blocks and the 32-bit functions are not provided.
      Fail(regs, kXmsNotImplemented);
      break;
  }
}

// --- Functions ----------------------------------------------------------------------------------

void Xms::GetVersion(Regs& regs) const {
  regs.ax = kVersion;
  regs.bx = kRevision;
  regs.dx = 0;  // no HMA
}

void Xms::QueryFree(Regs& regs) const {
  const uint32_t total = TotalFreeKb();
  if (total == 0) {
    regs.ax = 0;
    regs.dx = 0;
    regs.set_bl(kXmsAllAllocated);
    return;
  }
  // The 16-bit function cannot report more than 65,535 KB.
  regs.ax = static_cast<uint16_t>(std::min<uint32_t>(LargestFreeKb(), 0xFFFF));
  regs.dx = static_cast<uint16_t>(std::min<uint32_t>(total, 0xFFFF));
  regs.set_bl(0);
}

void Xms::Allocate(Regs& regs) {
  const uint32_t sizeKb = regs.dx;
  auto slot = std::find_if(blocks_.begin(), blocks_.end(), [](const Block& b) { return !b.used; });
  if (slot == blocks_.end())
    return Fail(regs, kXmsNoHandles);
  uint32_t baseKb = 0;
  if (!FindPlace(sizeKb, nullptr, baseKb))
    return Fail(regs, kXmsAllAllocated);
  uint8_t* bytes = MapZeroed(size_t{sizeKb} * 1024);
  if (sizeKb > 0 && bytes == nullptr)
    return Fail(regs, kXmsAllAllocated);
  *slot = Block{.used = true, .baseKb = baseKb, .sizeKb = sizeKb, .lockCount = 0, .bytes = bytes};
  regs.ax = 1;
  regs.dx = static_cast<uint16_t>(slot - blocks_.begin() + 1);
}

void Xms::FreeBlock(Regs& regs) {
  Block* b = Find(regs.dx);
  if (b == nullptr)
    return Fail(regs, kXmsInvalidHandle);
  if (b->lockCount > 0)
    return Fail(regs, kXmsBlockLocked);
  Unmap(b->bytes, b->SizeBytes());
  *b = Block{};
  regs.ax = 1;
}

// Every check comes before the first byte moves, so a failed move changes nothing. The order is
// the driver's: the length's evenness, then the source (handle, offset, offset + length), then
// the destination. An offset at or past the end of its block is an invalid offset; an offset
// inside the block whose range runs past the end is an invalid length.
void Xms::Move(Regs& regs) {
  const auto& record = *static_cast<const XmsMoveRecord*>(regs.dsPtr);
  const uint32_t length = record.length;
  if (length & 1)
    return Fail(regs, kXmsInvalidLength);

  MoveEnd<const uint8_t> source;
  if (record.sourceHandle != 0) {
    Block* b = Find(record.sourceHandle);
    if (b == nullptr)
      return Fail(regs, kXmsInvalidSourceHandle);
    if (record.sourceOffset >= b->SizeBytes())
      return Fail(regs, kXmsInvalidSourceOffset);
    if (length > b->SizeBytes() - record.sourceOffset)
      return Fail(regs, kXmsInvalidLength);
    source.host = b->bytes + record.sourceOffset;
  } else if (record.sourceBuffer != nullptr) {
    source.host = static_cast<const uint8_t*>(record.sourceBuffer);
  } else {
    source.linear = LinearOf(record.sourceOffset);
  }

  MoveEnd<uint8_t> dest;
  if (record.destHandle != 0) {
    Block* b = Find(record.destHandle);
    if (b == nullptr)
      return Fail(regs, kXmsInvalidDestHandle);
    if (record.destOffset >= b->SizeBytes())
      return Fail(regs, kXmsInvalidDestOffset);
    if (length > b->SizeBytes() - record.destOffset)
      return Fail(regs, kXmsInvalidLength);
    dest.host = b->bytes + record.destOffset;
  } else if (record.destBuffer != nullptr) {
    dest.host = static_cast<uint8_t*>(record.destBuffer);
  } else {
    dest.linear = LinearOf(record.destOffset);
  }

  if (source.host != nullptr && dest.host != nullptr) {
    std::memmove(dest.host, source.host, length);
  } else if (dest.host != nullptr) {
    machine_.ReadBlock(source.linear, dest.host, length);
  } else if (source.host != nullptr) {
    machine_.WriteBlock(dest.linear, source.host, length);
  } else {
    // Conventional to conventional memory, through a bounce buffer; an overlapping move towards
    // higher addresses runs from the end so that it copies as a forward move should.
    uint8_t bounce[4096];
    const bool backward = dest.linear > source.linear && dest.linear < source.linear + length;
    for (uint32_t done = 0; done < length;) {
      const uint32_t n = std::min<uint32_t>(length - done, sizeof bounce);
      const uint32_t at = backward ? length - done - n : done;
      machine_.ReadBlock(source.linear + at, bounce, n);
      machine_.WriteBlock(dest.linear + at, bounce, n);
      done += n;
    }
  }
  regs.ax = 1;
}

void Xms::Lock(Regs& regs) {
  Block* b = Find(regs.dx);
  if (b == nullptr)
    return Fail(regs, kXmsInvalidHandle);
  if (b->lockCount == 0xFF)
    return Fail(regs, kXmsLockCountOverflow);
  ++b->lockCount;
  const uint32_t linear = kPoolBase + b->baseKb * 1024;
  regs.ax = 1;
  regs.dx = static_cast<uint16_t>(linear >> 16);
  regs.bx = static_cast<uint16_t>(linear);
}

void Xms::Unlock(Regs& regs) {
  Block* b = Find(regs.dx);
  if (b == nullptr)
    return Fail(regs, kXmsInvalidHandle);
  if (b->lockCount == 0)
    return Fail(regs, kXmsBlockNotLocked);
  --b->lockCount;
  regs.ax = 1;
}

void Xms::HandleInfo(Regs& regs) const {
  const Block* b = Find(regs.dx);
  if (b == nullptr)
    return Fail(regs, kXmsInvalidHandle);
  regs.ax = 1;
  regs.set_bh(b->lockCount);
  regs.set_bl(static_cast<uint8_t>(FreeHandleCount()));
  regs.dx = static_cast<uint16_t>(b->sizeKb);
}

// A block keeps its place when the new size fits there; otherwise it moves to the first hole
// that takes it. Its contents up to the smaller size survive either way.
void Xms::Reallocate(Regs& regs) {
  Block* b = Find(regs.dx);
  if (b == nullptr)
    return Fail(regs, kXmsInvalidHandle);
  if (b->lockCount > 0)
    return Fail(regs, kXmsBlockLocked);
  const uint32_t newSizeKb = regs.bx;
  uint32_t baseKb = 0;
  if (!FindPlace(newSizeKb, b, baseKb))
    return Fail(regs, kXmsAllAllocated);
  if (!Remap(b->bytes, b->SizeBytes(), size_t{newSizeKb} * 1024)) {
    return Fail(regs, kXmsAllAllocated);
  }
  b->baseKb = baseKb;
  b->sizeKb = newSizeKb;
  regs.ax = 1;
}

// --- Pool bookkeeping ---------------------------------------------------------------------------

Xms::Block* Xms::Find(uint16_t handle) {
  if (handle == 0 || handle > kHandleCount)
    return nullptr;
  Block& b = blocks_[handle - 1];
  return b.used ? &b : nullptr;
}

const Xms::Block* Xms::Find(uint16_t handle) const {
  return const_cast<Xms*>(this)->Find(handle);
}

bool Xms::FindPlace(uint32_t sizeKb, const Block* ignore, uint32_t& baseKb) const {
  if (sizeKb > poolKb_)
    return false;
  // A zero-length block occupies no range; it needs only its handle.
  if (sizeKb == 0) {
    baseKb = 0;
    return true;
  }
  const auto fits = [&](uint32_t base) {
    if (base + sizeKb > poolKb_)
      return false;
    for (const Block& other : blocks_) {
      if (!other.used || &other == ignore || other.sizeKb == 0)
        continue;
      if (base < other.baseKb + other.sizeKb && other.baseKb < base + sizeKb)
        return false;
    }
    return true;
  };
  // Where the block already is, then the pool start, then the end of each block: the first hole
  // that fits starts at one of these.
  if (ignore != nullptr && fits(ignore->baseKb)) {
    baseKb = ignore->baseKb;
    return true;
  }
  uint32_t best = poolKb_;
  if (fits(0))
    best = 0;
  for (const Block& other : blocks_) {
    if (!other.used || &other == ignore || other.sizeKb == 0)
      continue;
    const uint32_t candidate = other.baseKb + other.sizeKb;
    if (candidate < best && fits(candidate))
      best = candidate;
  }
  if (best == poolKb_)
    return false;
  baseKb = best;
  return true;
}

uint32_t Xms::LargestFreeKb() const {
  std::array<const Block*, kHandleCount> used{};
  size_t count = 0;
  for (const Block& b : blocks_) {
    if (b.used && b.sizeKb > 0)
      used[count++] = &b;
  }
  std::sort(used.begin(), used.begin() + static_cast<std::ptrdiff_t>(count),
            [](const Block* a, const Block* b) { return a->baseKb < b->baseKb; });
  uint32_t largest = 0;
  uint32_t holeStart = 0;
  for (size_t i = 0; i < count; ++i) {
    largest = std::max(largest, used[i]->baseKb - holeStart);
    holeStart = used[i]->baseKb + used[i]->sizeKb;
  }
  return std::max(largest, poolKb_ - holeStart);
}

uint32_t Xms::TotalFreeKb() const {
  uint32_t usedKb = 0;
  for (const Block& b : blocks_) {
    if (b.used)
      usedKb += b.sizeKb;
  }
  return poolKb_ - usedKb;
}

int Xms::FreeHandleCount() const {
  return static_cast<int>(
      std::count_if(blocks_.begin(), blocks_.end(), [](const Block& b) { return !b.used; }));
}

}  // namespace zentil::machine
