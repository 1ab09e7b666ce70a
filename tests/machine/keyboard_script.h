// A fresh machine with a way to press keys and let its clock run, for the keyboard tests of the
// machine and the platform.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "machine/keyboard/keyboard.h"
#include "machine/machine.h"

namespace zentil::machine::testing {

class KeyboardMachine : public ::testing::Test {
 protected:
  KeyboardMachine() {
    pc.Clock().Register(&deadline);
    pc.Clock().Register(&scripted);
  }

  // Runs `action` once, `ms` milliseconds from now, from the machine's clock.
  void At(double ms, std::function<void()> action) {
    scripted.fire = std::move(action);
    pc.Clock().Set(&scripted, pc.Now() + static_cast<uint64_t>(ms * kTicksPerSecond / 1000.0));
  }

  // Lets the machine run for `ms` milliseconds: it halts from event to event, as an idle program
  // does, so every byte the keyboard sends is taken by the keyboard interrupt on the way.
  void RunFor(double ms) {
    const uint64_t target = pc.Now() + static_cast<uint64_t>(ms * kTicksPerSecond / 1000.0);
    pc.Clock().Set(&deadline, target);
    while (pc.Now() < target)
      pc.Halt();
  }

  // A short keystroke: down for 30 ms, then 30 ms for the break code to arrive.
  void Tap(PcKey key) {
    pc.keyboard().Press(key);
    RunFor(30);
    pc.keyboard().Release(key);
    RunFor(30);
  }

  // A keystroke with modifier keys held around it (pressed in order, released in reverse).
  void Chord(const std::vector<PcKey>& modifiers, PcKey key) {
    for (PcKey m : modifiers) {
      pc.keyboard().Press(m);
      RunFor(10);
    }
    Tap(key);
    for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it) {
      pc.keyboard().Release(*it);
      RunFor(10);
    }
  }

  Host host;
  MachineConfig config = [] {
    MachineConfig c;
    c.useMountTable = false;
    return c;
  }();
  // Declared before the machine: its clock holds pointers to them.
  TimedEvent deadline;
  TimedEvent scripted;
  Machine pc{config, host};
};

}  // namespace zentil::machine::testing
