// DOS console output and the end of the process.
//
// Console output goes through DOS to standard output (handle 1), so it appears on the text screen
// at the BIOS cursor, in the attributes the cells already have, and the host mirrors it to its own
// standard output.
#pragma once

#include <cstdint>
#include <string_view>

namespace zentil {

// Writes `text` to standard output (DOS function 40h, handle 1).
void ConsoleWrite(std::string_view text);
// Writes `text` and ends the line (carriage return, line feed).
void ConsoleWriteLine(std::string_view text = {});

// Ends the process with `exitCode` (DOS function 4Ch). Does not return.
[[noreturn]] void EndProgram(uint8_t exitCode);

}  // namespace zentil
