// The interrupt vector table, read and written the way a hook must: with interrupts disabled, so
// that no interrupt finds a vector holding half an address; or through DOS, which does the same
// for its callers. And the far addresses of the program's own interrupt handlers.
#pragma once

#include <cstdint>

#include "machine/cpu.h"

namespace zentil {

void GetInterruptVector(uint8_t number, machine::FarPtr& result);
void SetInterruptVector(uint8_t number, machine::FarPtr handler);

// DOS function 35h: the vector `number`, from ES:BX.
void DosGetInterruptVector(uint8_t number, machine::FarPtr& result);
// DOS function 25h: vector `number` := DS:DX.
void DosSetInterruptVector(uint8_t number, machine::FarPtr handler);

// An interrupt handler of the program's code.
using ProgramHandler = void (*)(machine::Regs& regs);

// The far address of `handler` in the program's code segment, the same for every call while one
// machine is attached.
machine::FarPtr ProgramHandlerAddress(ProgramHandler handler);

void ResetVectorsUnit();

}  // namespace zentil
