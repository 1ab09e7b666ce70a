#include "state/art_reading.h"

namespace zentil {

ArtReading artReading;

}  // namespace zentil
