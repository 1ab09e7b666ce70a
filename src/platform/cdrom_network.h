// The CD-ROM extensions' checks (multiplex interrupt 2Fh, functions 11h and 15h) and the network
// shells' (interrupt 2Ah).
#pragma once

#include <cstdint>

namespace zentil {

// AX 1100h: AL comes back FFh.
bool CdRedirectorPresent();
// AX 1500h, BX 0: the low byte of BX, the number of CD-ROM drive letters.
uint8_t CdDriveCount();
// The same call: the low byte of CX, the first CD-ROM drive (0 = A).
uint8_t CdFirstDrive();
// AX 150Ch: BH and BL.
uint8_t CdVersionMajor();
uint8_t CdVersionMinor();

// INT 2Ah, AH 00h: AH comes back other than 0.
bool NetworkPresent();
// The same call returns with the carry flag set.
bool NetBiosEmulationPresent();

void ResetCdRomNetworkUnit();

}  // namespace zentil
