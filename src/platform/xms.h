// Extended memory through the XMS driver: presence, entry point, largest free block, allocate,
// move in either direction, free. Sizes are in kilobytes, handles 16-bit. Every call records the
// driver's result in `xmsError`; a failed allocation leaves the handle variable unchanged.
#pragma once

#include <cstdint>

#include "machine/cpu.h"

namespace zentil {

extern machine::FarPtr xmsEntry;  // the driver's far entry point, valid after XmsInit
extern uint8_t xmsError;          // 0 after a successful XMS call, else the driver's error code

bool XmsPresent();
void XmsInit();
uint16_t XmsLargestFreeKb();
void XmsAllocate(uint16_t kilobytes, uint16_t& handle);

// Moves `count` bytes (even, as the driver requires) between offset `xmsOffset` of the block
// `handle` and a buffer in conventional memory: the program's own buffer, or a far address in
// the machine's memory (text memory at B800h, graphics memory at A000h).
void XmsRead(uint32_t xmsOffset, uint16_t handle, uint16_t count, void* destination);
void XmsRead(uint32_t xmsOffset, uint16_t handle, uint16_t count, machine::FarPtr destination);
void XmsWrite(uint32_t xmsOffset, uint16_t handle, uint16_t count, const void* source);
void XmsWrite(uint32_t xmsOffset, uint16_t handle, uint16_t count, machine::FarPtr source);

void XmsFree(uint16_t handle);

void ResetXmsUnit();

}  // namespace zentil
