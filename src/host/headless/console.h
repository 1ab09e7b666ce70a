// DOS console output as a host terminal shows it.
#pragma once

#include <string>
#include <string_view>

namespace zentil::host {

// Converts bytes DOS wrote to its console into UTF-8 for the host's standard output: line feeds,
// tabs and backspaces pass, carriage returns and the bell are left out (the host's line ends are
// line feeds alone, and the bell is the speaker's), and every other byte becomes its code page 437
// glyph.
std::string ConsoleToUtf8(std::string_view bytes);

}  // namespace zentil::host
