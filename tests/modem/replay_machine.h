// A headless machine for the replay: drive C: is a temporary folder, the screen is in the 80 x 25
// colour text mode, and the host runs a test's actions at every retrace (keys pressed through the
// keyboard controller, a file cut short, samples of the replay's state), counts the bells and
// keeps the timer rate it sees.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "machine/host.h"
#include "machine/keyboard/keyboard.h"
#include "machine/machine.h"
#include "machine/pit.h"
#include "modem/modem.h"
#include "modem/terminal.h"
#include "platform/vga.h"
#include "platform/video_memory.h"
#include "shell/temp_machine.h"

namespace zentil::testing {

class ReplayHost : public machine::Host {
 public:
  void OnRetrace(machine::Machine& machine, uint64_t /*frameNumber*/) override {
    const uint64_t frame = frames++;
    for (auto it = keys.begin(); it != keys.end();) {
      if (it->frame == frame) {
        machine.keyboard().Press(it->key);
      } else if (it->frame + 1 == frame) {
        machine.keyboard().Release(it->key);
        it = keys.erase(it);
        continue;
      }
      ++it;
    }
    if (eachFrame)
      eachFrame(machine);
  }
  void Speaker(bool on, double /*hz*/) override { bells += on ? 1 : 0; }

  struct Stroke {
    uint64_t frame = 0;
    machine::PcKey key = machine::PcKey::kEsc;
  };
  std::vector<Stroke> keys;
  std::function<void(machine::Machine&)> eachFrame;
  uint64_t frames = 0;
  int bells = 0;
};

class ReplayMachine : public ::testing::Test {
 protected:
  ReplayMachine() : machine_(folder, host) {
    SetVideoMode(0x03);
    modemTerminal = ModemTerminal{};
  }

  machine::Machine& pc() { return machine_.pc(); }

  // Replays `bytes` as FILE.ANS at `bitsPerSecond`.
  uint16_t Play(const std::vector<uint8_t>& bytes, uint32_t bitsPerSecond,
                uint8_t paletteMode = 0) {
    folder.Write("FILE.ANS", bytes);
    modemTerminal.lineSpeed = static_cast<uint16_t>(bitsPerSecond);
    modemTerminal.terminalPaletteMode = paletteMode;
    startTick = pc().Now();
    const uint16_t result = PlayModem("FILE.ANS");
    endTick = pc().Now();
    return result;
  }

  std::string HostPath() const { return (folder.path() / "FILE.ANS").string(); }

  TempFolder folder;
  ReplayHost host;
  uint64_t startTick = 0;
  uint64_t endTick = 0;

 private:
  TempMachine machine_;
};

inline std::vector<uint8_t> FileBytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// The characters of `count` cells of an 80-cell row of text memory, NUL shown as '.'.
inline std::string Cells(int row, int column, int count, int cellsPerRow = 80) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    const char c =
        static_cast<char>(PeekText(static_cast<uint32_t>((row * cellsPerRow + column + i) * 2)));
    s += c == '\0' ? '.' : c;
  }
  return s;
}

inline uint8_t CellAttribute(int row, int column, int cellsPerRow = 80) {
  return PeekText(static_cast<uint32_t>((row * cellsPerRow + column) * 2 + 1));
}

// The bytes of text memory the terminal uses in the 80-column mode: rows 0 to 26.
inline std::vector<uint8_t> TerminalScreen() {
  std::vector<uint8_t> bytes(27 * 80 * 2);
  CopyFromText(0, bytes.data(), bytes.size());
  return bytes;
}

}  // namespace zentil::testing
