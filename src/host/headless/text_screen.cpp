#include "host/headless/text_screen.h"

#include <algorithm>

#include "machine/bios/bda.h"
#include "machine/cp437.h"
#include "machine/machine.h"

namespace zentil::host {

namespace {

bool ShowsBlank(uint8_t code) {
  return code == 0x00 || code == 0x20 || code == 0xFF;
}

}  // namespace

std::string TextCellsToUtf8(std::span<const uint8_t> cells, int columns, int rows) {
  std::string out;
  if (columns <= 0 || rows <= 0)
    return out;
  const size_t width = static_cast<size_t>(columns);
  for (size_t row = 0; row < static_cast<size_t>(rows); ++row) {
    const size_t first = row * width * 2;
    if (first >= cells.size())
      break;
    size_t used = std::min(width, (cells.size() - first) / 2);
    while (used > 0 && ShowsBlank(cells[first + (used - 1) * 2]))
      --used;
    for (size_t column = 0; column < used; ++column) {
      out += machine::Cp437ToUtf8(cells[first + column * 2]);
    }
    out += '\n';
  }
  return out;
}

std::string ReadTextScreen(const machine::Machine& machine) {
  const int columns = machine.Read16(machine::bda::kColumns);
  const int rows = machine.Read8(machine::bda::kRowsMinusOne) + 1;
  const uint32_t pageStart = machine.Read16(machine::bda::kPageStart);
  std::vector<uint8_t> cells(static_cast<size_t>(columns) * static_cast<size_t>(rows) * 2);
  for (size_t i = 0; i < cells.size(); ++i) {
    const uint32_t offset = static_cast<uint32_t>((pageStart + i) % kTextMemorySize);
    cells[i] = machine.Read8(kTextMemoryStart + offset);
  }
  return TextCellsToUtf8(cells, columns, rows);
}

std::vector<uint8_t> ReadTextMemory(const machine::Machine& machine) {
  std::vector<uint8_t> bytes(kTextMemorySize);
  machine.ReadBlock(kTextMemoryStart, bytes.data(), bytes.size());
  return bytes;
}

}  // namespace zentil::host
