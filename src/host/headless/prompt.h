// What a DOS prompt leaves on the screen before it starts a program: the current drive and
// directory, ">" and the command line that was typed, then a new line ("C:\ART>zentil").
#pragma once

#include <string>
#include <string_view>

namespace zentil::machine {
class Machine;
}

namespace zentil::host {

// The prompt line for `directory` (with its drive, "C:\ART") and `commandLine`, without the line
// end.
std::string PromptLine(std::string_view directory, std::string_view commandLine);

// Writes the prompt line for DOS's current drive and directory to the screen through the video
// BIOS teletype, and ends the line, as the command interpreter's echo of the typed line does. It
// goes to the screen only, not to the host's standard output, where the host's own shell already
// shows its prompt.
void ShowStartPrompt(machine::Machine& machine, std::string_view commandLine);

}  // namespace zentil::host
