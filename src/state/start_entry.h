// The file a run was started on, or the search it was started with (`zentil ART.ANS`): the browser
// shows the start directory with its cursor on that file and opens it at once, as if Enter had been
// pressed on it.
#pragma once

#include "platform/strings.h"

namespace zentil {

// The bare DOS name of the file in the start directory ("ARTPIE~1.ANS"); empty for a run started
// on a directory. Set before the program starts; the browser empties it when
// it has opened the file, so that it is opened only once.
extern PString<13> startEntry;

// The text a run was started to search for (`zentil --find TEXT`), code page 437, at most 30
// characters: the browser starts the search in the start directory once it has built its first
// list, and empties this. Empty for a run that starts without one.
extern PString<30> startSearch;

}  // namespace zentil
