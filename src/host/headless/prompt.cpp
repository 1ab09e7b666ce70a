#include "host/headless/prompt.h"

#include <array>
#include <cstring>

#include "machine/cpu.h"
#include "machine/dos/drives.h"
#include "machine/machine.h"

namespace zentil::host {

namespace {

// DOS's current drive (function 19h) and directory on it (function 47h), as "C:\ART".
std::string CurrentDirectory(machine::Machine& pc) {
  machine::Regs drive;
  drive.ax = 0x1900;
  pc.Int(0x21, drive);
  std::string directory{static_cast<char>('A' + drive.al()), ':', '\\'};

  // Function 47h gives the path without the drive and the leading backslash. This DOS takes
  // current directories deeper than the 64 bytes of MS-DOS's, and its buffer must hold the
  // longest (a smaller one overflowed in a start directory a few levels deep).
  std::array<char, machine::kMaxCurrentDirectory + 1> path{};
  machine::Regs query;
  query.ax = 0x4700;
  query.dx = 0;  // the current drive
  query.dsPtr = path.data();
  pc.Int(0x21, query);
  if (!query.carry)
    directory += std::string(path.data(), strnlen(path.data(), path.size() - 1));
  return directory;
}

}  // namespace

std::string PromptLine(std::string_view directory, std::string_view commandLine) {
  std::string line(directory);
  line += '>';
  line += commandLine;
  return line;
}

void ShowStartPrompt(machine::Machine& pc, std::string_view commandLine) {
  const std::string line = PromptLine(CurrentDirectory(pc), commandLine) + "\r\n";
  for (char c : line) {
    machine::Regs teletype;
    teletype.ax = machine::Word(0x0E, static_cast<uint8_t>(c));
    teletype.bx = 0x0007;  // page 0
    pc.Int(0x10, teletype);
  }
}

}  // namespace zentil::host
