// The interrupt vector table, read and written the way a hook must: with interrupts disabled, so
// that no interrupt finds a vector holding half an address.
#pragma once

#include <cstdint>

#include "machine/cpu.h"

namespace zentil {

void GetInterruptVector(uint8_t number, machine::FarPtr& result);
void SetInterruptVector(uint8_t number, machine::FarPtr handler);

}  // namespace zentil
