#include "platform/dos_console.h"

#include <algorithm>
#include <cstdlib>

#include "platform/pc.h"

namespace zentil {

namespace {
constexpr uint16_t kStandardOutput = 1;
}  // namespace

void ConsoleWrite(std::string_view text) {
  // One call takes at most 65,535 bytes; console lines are far shorter, but a longer text is
  // written in pieces rather than cut.
  while (!text.empty()) {
    const size_t count = std::min<size_t>(text.size(), 0xFFFF);
    machine::Regs r;
    r.ax = 0x4000;
    r.bx = kStandardOutput;
    r.cx = static_cast<uint16_t>(count);
    r.dsPtr = const_cast<char*>(text.data());
    Pc().Int(0x21, r);
    text.remove_prefix(count);
  }
}

void ConsoleWriteLine(std::string_view text) {
  ConsoleWrite(text);
  ConsoleWrite("\r\n");
}

void EndProgram(uint8_t exitCode) {
  machine::Regs r;
  r.ax = machine::Word(0x4C, exitCode);
  Pc().Int(0x21, r);
  // DOS does not come back from function 4Ch; a machine without DOS would, and the program must
  // not run on past its end.
  std::abort();
}

}  // namespace zentil
