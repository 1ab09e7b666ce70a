// The XMS driver (version 3.0): a pool of extended memory handed out in blocks, reached through
// INT 2Fh function 43h and the far entry point that function returns.
//
// Blocks are anonymous host mappings, so a block's pages cost nothing until they are touched and
// read as zero until they are written. The pool itself is a range of kilobytes starting at the
// 1 MB line; blocks take first-fit places in it, so freeing a block in the middle leaves a hole
// and the largest free block can be smaller than the total free, as on a real machine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "machine/cpu.h"

namespace zentil::machine {

class Machine;

// The move record that DS:SI points at for function 0Bh, in the driver's order. An offset is a
// byte offset into the block for a handle other than 0; for handle 0 it is a conventional-memory
// far address, offset word low and segment word high (FarPtr::Packed()).
//
// The program's own buffers are host memory and have no real-mode address; for handle 0 a
// non-null `sourceBuffer` / `destBuffer` stands in for the far address and the offset is ignored.
// With a null buffer the far address names the machine's own memory (text or graphics memory).
struct XmsMoveRecord {
  uint32_t length = 0;
  uint16_t sourceHandle = 0;
  uint32_t sourceOffset = 0;
  uint16_t destHandle = 0;
  uint32_t destOffset = 0;
  const void* sourceBuffer = nullptr;
  void* destBuffer = nullptr;
};

// Driver function numbers (AH at the entry point).
enum XmsFunction : uint8_t {
  kXmsGetVersion = 0x00,
  kXmsRequestHma = 0x01,
  kXmsReleaseHma = 0x02,
  kXmsQueryFree = 0x08,
  kXmsAllocate = 0x09,
  kXmsFree = 0x0A,
  kXmsMove = 0x0B,
  kXmsLock = 0x0C,
  kXmsUnlock = 0x0D,
  kXmsHandleInfo = 0x0E,
  kXmsReallocate = 0x0F,
};

// Error codes returned in BL with AX = 0.
enum XmsErrorCode : uint8_t {
  kXmsNotImplemented = 0x80,
  kXmsHmaMissing = 0x90,
  kXmsAllAllocated = 0xA0,
  kXmsNoHandles = 0xA1,
  kXmsInvalidHandle = 0xA2,
  kXmsInvalidSourceHandle = 0xA3,
  kXmsInvalidSourceOffset = 0xA4,
  kXmsInvalidDestHandle = 0xA5,
  kXmsInvalidDestOffset = 0xA6,
  kXmsInvalidLength = 0xA7,
  kXmsBlockNotLocked = 0xAA,
  kXmsBlockLocked = 0xAB,
  kXmsLockCountOverflow = 0xAC,
};

class Xms {
 public:
  // Version 3.00 in BCD, and the driver's own revision.
  static constexpr uint16_t kVersion = 0x0300;
  static constexpr uint16_t kRevision = 0x0100;
  // Size of the handle table; handles are 1 .. kHandleCount.
  static constexpr int kHandleCount = 32;
  // Linear address at which the pool starts: the 1 MB line. There is no HMA, so the first block
  // may start right there.
  static constexpr uint32_t kPoolBase = 0x100000;

  explicit Xms(Machine& machine);
  ~Xms();
  Xms(const Xms&) = delete;
  Xms& operator=(const Xms&) = delete;

  // INT 2Fh with AH = 43h: AL = 00h installation check, AL = 10h entry point. With no pool
  // (xmsKb = 0) no driver is installed and the registers come back as they went in.
  void Multiplex(Regs& regs);

  // The driver's entry point: AH is the function.
  void Call(Regs& regs);

  bool Installed() const { return poolKb_ > 0; }
  FarPtr entry() const { return entry_; }

 private:
  struct Block {
    bool used = false;
    uint32_t baseKb = 0;  // offset of the block in the pool
    uint32_t sizeKb = 0;
    uint8_t lockCount = 0;
    uint8_t* bytes = nullptr;  // the host mapping, null for a zero-length block

    size_t SizeBytes() const { return size_t{sizeKb} * 1024; }
  };

  void GetVersion(Regs& regs) const;
  void QueryFree(Regs& regs) const;
  void Allocate(Regs& regs);
  void FreeBlock(Regs& regs);
  void Move(Regs& regs);
  void Lock(Regs& regs);
  void Unlock(Regs& regs);
  void HandleInfo(Regs& regs) const;
  void Reallocate(Regs& regs);

  // The block a handle names, or null when the handle is not one in use.
  Block* Find(uint16_t handle);
  const Block* Find(uint16_t handle) const;
  // First place, in KB from the pool start, where `sizeKb` fits; `ignore` is left out of the
  // occupied ranges (a block being resized). Returns false when no hole is large enough.
  bool FindPlace(uint32_t sizeKb, const Block* ignore, uint32_t& baseKb) const;
  uint32_t LargestFreeKb() const;
  uint32_t TotalFreeKb() const;
  int FreeHandleCount() const;

  Machine& machine_;
  uint32_t poolKb_ = 0;
  FarPtr entry_{};
  std::array<Block, kHandleCount> blocks_{};
};

}  // namespace zentil::machine
