// The file a run was started on (`zentil ART.ANS`): the browser shows the start directory with its
// cursor on that file and opens it at once, as if Enter had been pressed on it.
#pragma once

#include "platform/strings.h"

namespace zentil {

// The bare DOS name of the file in the start directory ("ARTPIE~1.ANS"); empty for a run started
// on a directory. Set before the program starts; the browser empties it when
// it has opened the file, so that it is opened only once.
extern PString<13> startEntry;

}  // namespace zentil
