// Console output (functions 02h, 06h, 09h and 40h on handles 0-2, and a child program's output).
#include <cstring>

#include "machine/bios/bda.h"
#include "machine/dos/dos.h"
#include "machine/machine.h"

namespace zentil::machine {

namespace {

// The longest "$"-terminated text function 09h prints: one segment's worth.
constexpr size_t kMaxDollarString = 0xFFFF;
constexpr int kTabWidth = 8;

}  // namespace

void Dos::WriteScreen(std::string_view bytes) {
  auto teletype = [this](char c) {
    Regs t;
    t.ax = Word(0x0E, static_cast<uint8_t>(c));
    t.bx = 0x0007;  // page 0; light grey should a graphics mode be on
    machine_.Int(0x10, t);
  };
  for (char c : bytes) {
    if (c != '\t') {
      teletype(c);
      continue;
    }
    // The console driver, not the BIOS, expands tabs: to the next multiple of 8 columns.
    const uint8_t page = machine_.Read8(bda::kActivePage);
    const uint8_t column = machine_.Read8(bda::kCursorPositions + 2u * (page & 7));
    for (int n = kTabWidth - column % kTabWidth; n > 0; --n)
      teletype(' ');
  }
}

void Dos::WriteConsole(std::string_view bytes) {
  WriteScreen(bytes);
  machine_.host().ConsoleOutput(bytes);
}

void Dos::WriteDollarString(Regs& r) {
  r.set_al('$');
  if (r.dsPtr == nullptr)
    return;
  const char* text = static_cast<const char*>(r.dsPtr);
  const void* end = std::memchr(text, '$', kMaxDollarString);
  const size_t length =
      end == nullptr ? kMaxDollarString : static_cast<size_t>(static_cast<const char*>(end) - text);
  WriteConsole(std::string_view(text, length));
}

}  // namespace zentil::machine
