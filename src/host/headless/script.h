// The headless front end's key script: commands that say, frame by frame, which keys go down and
// up and when the screen is captured.
//
// A script is text, one command per line or several separated by ';' ("\;" is a literal
// semicolon). Blank commands and lines starting with '#' are ignored.
//
//   wait N           let N frames pass
//   key NAME...      press and release each key in turn, a frame apart; a chord of modifiers
//                    and a key (Ctrl+F, Alt+X, Shift+Tab, Ctrl+Alt+Del) presses the modifiers,
//                    then the key, and releases the key, then the modifiers
//   hold NAME N      hold a key for N frames (the keyboard repeats it meanwhile)
//   type TEXT        press and release each character of TEXT (the rest of the command)
//   shot FILE.png    write the frame now shown as a PNG
//   screen FILE.txt  write the visible text screen as UTF-8, one line per row
//   vram FILE        write the 32 KB of text memory at B800h as it is
//   close            what closing the window does: Esc, again and again, until the program ends;
//                    a second close ends the run at once
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/keyboard/pc_key.h"

namespace zentil::host {

// One key as a script types it: the key and the modifiers held around it.
struct KeyStroke {
  machine::PcKey key = machine::PcKey::kNone;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// The key a script name stands for ("Esc", "PgUp", "F11", "KP+", ...). Names are matched without
// regard to case; a single printable character is not a name (see KeyForCharacter).
std::optional<machine::PcKey> KeyForName(std::string_view name);

// The key that types `c` on a US keyboard, with Shift where the character needs it.
std::optional<KeyStroke> KeyForCharacter(char c);

// A key argument of `key` or `hold`: a name, or else a single printable character, either after
// any of the modifiers "Ctrl+", "Alt+" and "Shift+" (in any case and order). In a chord a letter
// is its key without Shift ("Ctrl+F" and "Ctrl+f" alike); Shift+ adds it.
std::optional<KeyStroke> KeyForArgument(std::string_view argument);

struct ScriptCommand {
  enum class Kind { kWait, kKeys, kHold, kType, kShot, kScreen, kVram, kClose };
  Kind kind = Kind::kWait;
  uint64_t frames = 0;          // wait, hold
  std::vector<KeyStroke> keys;  // key, hold (one), type (one per character)
  std::string path;             // shot, screen, vram
  friend bool operator==(const ScriptCommand&, const ScriptCommand&) = default;
};

struct ParsedScript {
  std::vector<ScriptCommand> commands;
  std::string error;  // empty when the script is valid; else "line N: what is wrong"
};

ParsedScript ParseScript(std::string_view text);

// What happens at one retrace, counted from the first retrace of the run.
struct ScriptAction {
  enum class Kind { kPress, kRelease, kShot, kScreen, kVram, kClose };
  uint64_t frame = 0;
  Kind kind = Kind::kPress;
  machine::PcKey key = machine::PcKey::kNone;  // press, release
  std::string path;                            // shot, screen, vram
  friend bool operator==(const ScriptAction&, const ScriptAction&) = default;
};

// Lays the commands out on the frame timeline, in order of frames; actions of one frame keep the
// order of the script. A key stroke goes down at frame t and up at t + 1 (Shift around it), and
// the next command starts at t + 2; a hold of N frames goes up at t + N and the next command
// starts at t + N + 1; waits take N frames; captures and close take none.
std::vector<ScriptAction> ScheduleScript(const std::vector<ScriptCommand>& commands);

}  // namespace zentil::host
