#include "platform/exec.h"

#include <algorithm>
#include <array>

#include "platform/dos_files.h"
#include "platform/pc.h"

namespace zentil {

namespace {

// The command tail as DOS passes it: a count byte, the characters and a carriage return.
std::array<char, 128> commandTail{};

}  // namespace

void Exec(const char* path, const ShortString& commandLine) {
  const size_t length = std::min<size_t>(commandLine.length, commandTail.size() - 2);
  commandTail[0] = static_cast<char>(length);
  std::copy_n(commandLine.chars.data(), length, commandTail.data() + 1);
  commandTail[length + 1] = '\r';
  machine::Regs r;
  r.ax = 0x4B00;
  r.dsPtr = const_cast<char*>(path);
  r.esPtr = commandTail.data();  // ES:BX: stands in for the parameter block and its tail
  Pc().Int(0x21, r);
  dosError = r.carry ? r.ax : 0;
}

uint16_t DosExitCode() {
  machine::Regs r;
  r.ax = 0x4D00;
  Pc().Int(0x21, r);
  return r.ax;
}

void ResetExecUnit() {
  commandTail.fill(0);
}

}  // namespace zentil
