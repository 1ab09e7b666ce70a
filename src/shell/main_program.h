// The program's entry, as DOS would start it. Returns only by the DOS terminate service.
#pragma once

namespace zentil {

void ProgramMain();

}  // namespace zentil
