// The register record and far addresses through which the program reaches the emulated PC.
//
// ZENTiL's program code runs natively; it calls the machine the way a real-mode program calls DOS
// and the BIOS: it loads a register record and raises an interrupt. Where a real call would pass
// a segment:offset buffer, the record carries a host pointer instead.
#pragma once

#include <cstdint>

namespace zentil::machine {

// A real-mode far address (segment:offset). Interrupt vectors hold these, four bytes each.
struct FarPtr {
  uint16_t offset = 0;
  uint16_t segment = 0;

  uint32_t Packed() const { return (uint32_t{segment} << 16) | offset; }
  static FarPtr FromPacked(uint32_t v) {
    return FarPtr{static_cast<uint16_t>(v & 0xFFFF), static_cast<uint16_t>(v >> 16)};
  }
  bool IsNull() const { return offset == 0 && segment == 0; }
  friend bool operator==(FarPtr, FarPtr) = default;
};

// The general registers, the segment registers that matter, the flags a service returns and two
// host pointers standing in for the DS:DX (or DS:SI) and ES:DI (or ES:BX) buffers of a call.
struct Regs {
  uint16_t ax = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
  uint16_t si = 0;
  uint16_t di = 0;
  uint16_t bp = 0;
  uint16_t ds = 0;
  uint16_t es = 0;
  bool carry = false;
  bool zero = false;
  void* dsPtr = nullptr;  // the buffer DS:DX or DS:SI points at
  void* esPtr = nullptr;  // the buffer ES:DI or ES:BX points at

  uint8_t al() const { return static_cast<uint8_t>(ax); }
  uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
  uint8_t bl() const { return static_cast<uint8_t>(bx); }
  uint8_t bh() const { return static_cast<uint8_t>(bx >> 8); }
  uint8_t cl() const { return static_cast<uint8_t>(cx); }
  uint8_t ch() const { return static_cast<uint8_t>(cx >> 8); }
  uint8_t dl() const { return static_cast<uint8_t>(dx); }
  uint8_t dh() const { return static_cast<uint8_t>(dx >> 8); }
  void set_al(uint8_t v) { ax = static_cast<uint16_t>((ax & 0xFF00) | v); }
  void set_ah(uint8_t v) { ax = static_cast<uint16_t>((ax & 0x00FF) | (v << 8)); }
  void set_bl(uint8_t v) { bx = static_cast<uint16_t>((bx & 0xFF00) | v); }
  void set_bh(uint8_t v) { bx = static_cast<uint16_t>((bx & 0x00FF) | (v << 8)); }
  void set_cl(uint8_t v) { cx = static_cast<uint16_t>((cx & 0xFF00) | v); }
  void set_ch(uint8_t v) { cx = static_cast<uint16_t>((cx & 0x00FF) | (v << 8)); }
  void set_dl(uint8_t v) { dx = static_cast<uint16_t>((dx & 0xFF00) | v); }
  void set_dh(uint8_t v) { dx = static_cast<uint16_t>((dx & 0x00FF) | (v << 8)); }
};

// Builds a register word from its high and low bytes.
constexpr uint16_t Word(uint8_t high, uint8_t low) {
  return static_cast<uint16_t>((high << 8) | low);
}

// Linear address of a real-mode segment:offset pair.
constexpr uint32_t Linear(uint16_t segment, uint16_t offset) {
  return (uint32_t{segment} << 4) + offset;
}

}  // namespace zentil::machine
