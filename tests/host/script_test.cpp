#include "host/headless/script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/keyboard_script.h"

namespace zentil::host {
namespace {

using machine::PcKey;
using Kind = ScriptCommand::Kind;
using Act = ScriptAction::Kind;

TEST(KeyNames, NameTheKeysOfThePc) {
  struct Case {
    const char* name;
    PcKey key;
  };
  const Case cases[] = {
      {"Esc", PcKey::kEsc},        {"Enter", PcKey::kEnter},
      {"Tab", PcKey::kTab},        {"Backspace", PcKey::kBackspace},
      {"Space", PcKey::kSpace},    {"Up", PcKey::kUp},
      {"Down", PcKey::kDown},      {"Left", PcKey::kLeft},
      {"Right", PcKey::kRight},    {"PgUp", PcKey::kPgUp},
      {"PgDn", PcKey::kPgDn},      {"Home", PcKey::kHome},
      {"End", PcKey::kEnd},        {"Ins", PcKey::kIns},
      {"Del", PcKey::kDel},        {"F1", PcKey::kF1},
      {"F10", PcKey::kF10},        {"F11", PcKey::kF11},
      {"F12", PcKey::kF12},        {"NumLock", PcKey::kNumLock},
      {"KP0", PcKey::kKp0},        {"KP5", PcKey::kKp5},
      {"KP9", PcKey::kKp9},        {"KP.", PcKey::kKpPeriod},
      {"KP+", PcKey::kKpPlus},     {"KP-", PcKey::kKpMinus},
      {"KP*", PcKey::kKpMultiply}, {"KP/", PcKey::kKpDivide},
      {"esc", PcKey::kEsc},        {"PGDN", PcKey::kPgDn},
      {"kp7", PcKey::kKp7},        {"Shift", PcKey::kLeftShift},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyForName(c.name), c.key) << c.name;
  }
  for (const char* unknown : {"", "F13", "KP", "Escape!", "Shift+A", "a"}) {
    EXPECT_EQ(KeyForName(unknown), std::nullopt) << unknown;
  }
}

TEST(KeyNames, TypeCharactersWithTheUsLayout) {
  struct Case {
    char c;
    PcKey key;
    bool shift;
  };
  const Case cases[] = {
      {'a', PcKey::kA, false},
      {'z', PcKey::kZ, false},
      {'q', PcKey::kQ, false},
      {'A', PcKey::kA, true},
      {'M', PcKey::kM, true},
      {'1', PcKey::k1, false},
      {'0', PcKey::k0, false},
      {'!', PcKey::k1, true},
      {'@', PcKey::k2, true},
      {')', PcKey::k0, true},
      {' ', PcKey::kSpace, false},
      {'-', PcKey::kMinus, false},
      {'_', PcKey::kMinus, true},
      {'=', PcKey::kEquals, false},
      {'+', PcKey::kEquals, true},
      {'[', PcKey::kLeftBracket, false},
      {'}', PcKey::kRightBracket, true},
      {'\\', PcKey::kBackslash, false},
      {'|', PcKey::kBackslash, true},
      {';', PcKey::kSemicolon, false},
      {':', PcKey::kSemicolon, true},
      {'\'', PcKey::kApostrophe, false},
      {'"', PcKey::kApostrophe, true},
      {'`', PcKey::kBackquote, false},
      {'~', PcKey::kBackquote, true},
      {',', PcKey::kComma, false},
      {'<', PcKey::kComma, true},
      {'.', PcKey::kPeriod, false},
      {'>', PcKey::kPeriod, true},
      {'/', PcKey::kSlash, false},
      {'?', PcKey::kSlash, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyForCharacter(c.c), (KeyStroke{c.key, c.shift})) << c.c;
  }
  for (const char c : {'\t', '\n', '\x7F', '\x80', '\0'}) {
    EXPECT_EQ(KeyForCharacter(c), std::nullopt) << int{c};
  }
}

TEST(KeyNames, AnArgumentIsACharacterOrAName) {
  EXPECT_EQ(KeyForArgument("x"), (KeyStroke{PcKey::kX, false}));
  EXPECT_EQ(KeyForArgument("X"), (KeyStroke{PcKey::kX, true}));
  EXPECT_EQ(KeyForArgument("Esc"), (KeyStroke{PcKey::kEsc, false}));
  EXPECT_EQ(KeyForArgument("?"), (KeyStroke{PcKey::kSlash, true}));
  EXPECT_EQ(KeyForArgument("xy"), std::nullopt);
}

TEST(KeyNames, AChordIsModifiersAndAKey) {
  auto chord = [](PcKey key, bool shift, bool ctrl, bool alt) {
    return std::optional<KeyStroke>(KeyStroke{key, shift, ctrl, alt});
  };
  struct Case {
    const char* argument;
    std::optional<KeyStroke> stroke;
  };
  const Case cases[] = {
      {"Ctrl+F", chord(PcKey::kF, false, true, false)},
      {"ctrl+f", chord(PcKey::kF, false, true, false)},  // a letter is its key, unshifted
      {"Alt+X", chord(PcKey::kX, false, false, true)},
      {"Shift+Tab", chord(PcKey::kTab, true, false, false)},
      {"Shift+a", chord(PcKey::kA, true, false, false)},
      {"Ctrl+Alt+Del", chord(PcKey::kDel, false, true, true)},
      {"Alt+Ctrl+Shift+F1", chord(PcKey::kF1, true, true, true)},
      {"Ctrl+?", chord(PcKey::kSlash, true, true, false)},  // "?" needs Shift
      {"Shift+KP+", chord(PcKey::kKpPlus, true, false, false)},
      {"Ctrl++", chord(PcKey::kEquals, true, true, false)},
      {"KP+", chord(PcKey::kKpPlus, false, false, false)},  // a name, not a chord
      {"Ctrl+", std::nullopt},
      {"Ctrl", chord(PcKey::kLeftCtrl, false, false, false)},
      {"Meta+F", std::nullopt},
      {"Ctrl+Nothing", std::nullopt},
      {"Ctrl+xy", std::nullopt},
      {"+F", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeyForArgument(c.argument), c.stroke) << c.argument;
}

ScriptCommand Wait(uint64_t n) {
  return ScriptCommand{Kind::kWait, n, {}, {}};
}
ScriptCommand Keys(std::vector<KeyStroke> k) {
  return ScriptCommand{Kind::kKeys, 0, k, {}};
}
ScriptCommand Hold(KeyStroke k, uint64_t n) {
  return ScriptCommand{Kind::kHold, n, {k}, {}};
}
ScriptCommand Type(std::vector<KeyStroke> k) {
  return ScriptCommand{Kind::kType, 0, k, {}};
}
ScriptCommand Capture(Kind kind, std::string path) {
  return ScriptCommand{kind, 0, {}, path};
}
ScriptCommand Close() {
  return ScriptCommand{Kind::kClose, 0, {}, {}};
}

const KeyStroke kEsc{PcKey::kEsc, false};
const KeyStroke kEnter{PcKey::kEnter, false};
const KeyStroke kDown{PcKey::kDown, false};
const KeyStroke kLowerA{PcKey::kA, false};
const KeyStroke kUpperA{PcKey::kA, true};
const KeyStroke kSemicolon{PcKey::kSemicolon, false};
const KeyStroke kBlank{PcKey::kSpace, false};

TEST(ScriptParser, ReadsEveryCommand) {
  struct Case {
    const char* text;
    std::vector<ScriptCommand> commands;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"wait 5", {Wait(5)}},
      {"wait 0", {Wait(0)}},
      {"  wait   12  ", {Wait(12)}},
      {"WAIT 3", {Wait(3)}},
      {"key Esc", {Keys({kEsc})}},
      {"key Esc Enter a A", {Keys({kEsc, kEnter, kLowerA, kUpperA})}},
      {"hold Down 30", {Hold(kDown, 30)}},
      {"hold A 2", {Hold(kUpperA, 2)}},
      {"type aA", {Type({kLowerA, kUpperA})}},
      {"type a a", {Type({kLowerA, kBlank, kLowerA})}},
      {"type  a", {Type({kBlank, kLowerA})}},
      {"type", {Type({})}},
      {"shot out/frame 1.png", {Capture(Kind::kShot, "out/frame 1.png")}},
      {"screen s.txt  ", {Capture(Kind::kScreen, "s.txt")}},
      {"vram v.bin", {Capture(Kind::kVram, "v.bin")}},
      {"close", {Close()}},
      // Separators, blank commands, comments and line ends.
      {"wait 1; key Esc;wait 2", {Wait(1), Keys({kEsc}), Wait(2)}},
      {"wait 1\nkey Esc\r\nwait 2\n", {Wait(1), Keys({kEsc}), Wait(2)}},
      {";;  ; \n\n wait 1 ;", {Wait(1)}},
      {"# a comment; wait 9\nwait 1", {Wait(1)}},
      {"  # indented comment\nclose", {Close()}},
      {"type a;key Esc", {Type({kLowerA}), Keys({kEsc})}},
      {"type a\\;a", {Type({kLowerA, kSemicolon, kLowerA})}},
      {"key \\;", {Keys({kSemicolon})}},
      {"type a \nwait 1", {Type({kLowerA, kBlank}), Wait(1)}},
  };
  for (const Case& c : cases) {
    const ParsedScript parsed = ParseScript(c.text);
    EXPECT_EQ(parsed.error, "") << c.text;
    EXPECT_EQ(parsed.commands, c.commands) << c.text;
  }
}

TEST(ScriptParser, SaysWhatIsWrongAndWhere) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"jump 3", "line 1: unknown command 'jump'"},
      {"wait", "line 1: wait needs a number of frames, not ''"},
      {"wait x", "line 1: wait needs a number of frames, not 'x'"},
      {"wait -1", "line 1: wait needs a number of frames, not '-1'"},
      {"wait 5x", "line 1: wait needs a number of frames, not '5x'"},
      {"wait 99999999999999999999",
       "line 1: wait needs a number of frames, not "
       "'99999999999999999999'"},
      {"wait 1 2", "line 1: unexpected '2'"},
      {"key", "line 1: key needs at least one key name"},
      {"key Esc Escape", "line 1: unknown key 'Escape'"},
      {"hold", "line 1: hold needs a key name and a number of frames"},
      {"hold Up", "line 1: hold needs a number of frames above 0, not ''"},
      {"hold Up 0", "line 1: hold needs a number of frames above 0, not '0'"},
      {"hold Upp 3", "line 1: unknown key 'Upp'"},
      {"type caf\xC3\xA9", "line 1: cannot type the character with code 195 on a US keyboard"},
      {"type a\tb", "line 1: cannot type the character with code 9 on a US keyboard"},
      {"shot", "line 1: shot needs a file name"},
      {"screen   ", "line 1: screen needs a file name"},
      {"vram", "line 1: vram needs a file name"},
      {"close now", "line 1: close takes nothing after it"},
      {"wait 1\n# fine\nwait 1; key Nope", "line 3: unknown key 'Nope'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseScript(c.text).error, c.error) << c.text;
  }
}

ScriptAction Down(uint64_t f, PcKey k) {
  return ScriptAction{f, Act::kPress, k, {}};
}
ScriptAction Up(uint64_t f, PcKey k) {
  return ScriptAction{f, Act::kRelease, k, {}};
}
ScriptAction At(uint64_t f, Act kind, std::string path = {}) {
  return ScriptAction{f, kind, PcKey::kNone, path};
}

TEST(ScriptSchedule, PutsEachCommandOnTheFrameTimeline) {
  struct Case {
    const char* text;
    std::vector<ScriptAction> actions;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"wait 10", {}},
      {"key Esc", {Down(0, PcKey::kEsc), Up(1, PcKey::kEsc)}},
      {"wait 3; key Esc Enter",
       {Down(3, PcKey::kEsc), Up(4, PcKey::kEsc), Down(5, PcKey::kEnter), Up(6, PcKey::kEnter)}},
      {"key A",
       {Down(0, PcKey::kLeftShift), Down(0, PcKey::kA), Up(1, PcKey::kA),
        Up(1, PcKey::kLeftShift)}},
      {"type ab", {Down(0, PcKey::kA), Up(1, PcKey::kA), Down(2, PcKey::kB), Up(3, PcKey::kB)}},
      {"hold Down 30; key Esc",
       {Down(0, PcKey::kDown), Up(30, PcKey::kDown), Down(31, PcKey::kEsc), Up(32, PcKey::kEsc)}},
      {"hold Down 1; key Esc",
       {Down(0, PcKey::kDown), Up(1, PcKey::kDown), Down(2, PcKey::kEsc), Up(3, PcKey::kEsc)}},
      {"shot a.png; wait 2; screen b.txt; vram c.bin; key Esc; shot d.png",
       {At(0, Act::kShot, "a.png"), At(2, Act::kScreen, "b.txt"), At(2, Act::kVram, "c.bin"),
        Down(2, PcKey::kEsc), Up(3, PcKey::kEsc), At(4, Act::kShot, "d.png")}},
      {"wait 5; close; wait 40; close", {At(5, Act::kClose), At(45, Act::kClose)}},
      // Chords: the modifiers go down with the key, Ctrl, Alt, Shift in this order, and come up
      // after it in the opposite order.
      {"key Ctrl+F Esc",
       {Down(0, PcKey::kLeftCtrl), Down(0, PcKey::kF), Up(1, PcKey::kF), Up(1, PcKey::kLeftCtrl),
        Down(2, PcKey::kEsc), Up(3, PcKey::kEsc)}},
      {"key Ctrl+Alt+Shift+Tab",
       {Down(0, PcKey::kLeftCtrl), Down(0, PcKey::kLeftAlt), Down(0, PcKey::kLeftShift),
        Down(0, PcKey::kTab), Up(1, PcKey::kTab), Up(1, PcKey::kLeftShift), Up(1, PcKey::kLeftAlt),
        Up(1, PcKey::kLeftCtrl)}},
      {"hold Alt+X 5",
       {Down(0, PcKey::kLeftAlt), Down(0, PcKey::kX), Up(5, PcKey::kX), Up(5, PcKey::kLeftAlt)}},
  };
  for (const Case& c : cases) {
    const ParsedScript parsed = ParseScript(c.text);
    ASSERT_EQ(parsed.error, "") << c.text;
    EXPECT_EQ(ScheduleScript(parsed.commands), c.actions) << c.text;
  }
}

// The chords of a script reach the BIOS as the keystrokes a PC gives for them.
class ScriptChords : public machine::testing::KeyboardMachine {
 protected:
  // Plays `script` into the keyboard, a frame (about 14 ms) at a time, and returns every
  // keystroke the BIOS buffer then holds (AH scan code, AL character).
  std::vector<uint16_t> Play(const char* script) {
    const ParsedScript parsed = ParseScript(script);
    EXPECT_EQ(parsed.error, "") << script;
    const std::vector<ScriptAction> actions = ScheduleScript(parsed.commands);
    uint64_t frame = 0;
    for (const ScriptAction& a : actions) {
      for (; frame < a.frame; ++frame)
        RunFor(14);
      if (a.kind == Act::kPress)
        pc.keyboard().Press(a.key);
      else if (a.kind == Act::kRelease)
        pc.keyboard().Release(a.key);
    }
    RunFor(30);
    std::vector<uint16_t> keys;
    for (;;) {
      machine::Regs peek;
      peek.set_ah(0x11);
      pc.Int(0x16, peek);
      if (peek.zero)
        break;
      machine::Regs read;
      read.set_ah(0x10);
      pc.Int(0x16, read);
      keys.push_back(read.ax);
    }
    return keys;
  }
};

TEST_F(ScriptChords, ReachTheBiosAsThePcsKeystrokes) {
  // Ctrl+F: character 06h with the F key's scan code; Alt+X: no character, scan code 2Dh;
  // Shift+Tab: no character, scan code 0Fh (the back tab).
  EXPECT_EQ(Play("key Ctrl+F Alt+X Shift+Tab f"),
            (std::vector<uint16_t>{0x2106, 0x2D00, 0x0F00, 0x2166}));
}

}  // namespace
}  // namespace zentil::host
