#include "host/headless/script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <utility>

namespace zentil::host {

using machine::PcKey;

namespace {

struct NamedKey {
  std::string_view name;
  PcKey key;
};

constexpr std::array kNamedKeys = {
    NamedKey{"Esc", PcKey::kEsc},
    NamedKey{"Enter", PcKey::kEnter},
    NamedKey{"Tab", PcKey::kTab},
    NamedKey{"Backspace", PcKey::kBackspace},
    NamedKey{"Space", PcKey::kSpace},
    NamedKey{"Up", PcKey::kUp},
    NamedKey{"Down", PcKey::kDown},
    NamedKey{"Left", PcKey::kLeft},
    NamedKey{"Right", PcKey::kRight},
    NamedKey{"PgUp", PcKey::kPgUp},
    NamedKey{"PgDn", PcKey::kPgDn},
    NamedKey{"Home", PcKey::kHome},
    NamedKey{"End", PcKey::kEnd},
    NamedKey{"Ins", PcKey::kIns},
    NamedKey{"Del", PcKey::kDel},
    NamedKey{"F1", PcKey::kF1},
    NamedKey{"F2", PcKey::kF2},
    NamedKey{"F3", PcKey::kF3},
    NamedKey{"F4", PcKey::kF4},
    NamedKey{"F5", PcKey::kF5},
    NamedKey{"F6", PcKey::kF6},
    NamedKey{"F7", PcKey::kF7},
    NamedKey{"F8", PcKey::kF8},
    NamedKey{"F9", PcKey::kF9},
    NamedKey{"F10", PcKey::kF10},
    NamedKey{"F11", PcKey::kF11},
    NamedKey{"F12", PcKey::kF12},
    NamedKey{"NumLock", PcKey::kNumLock},
    NamedKey{"KP0", PcKey::kKp0},
    NamedKey{"KP1", PcKey::kKp1},
    NamedKey{"KP2", PcKey::kKp2},
    NamedKey{"KP3", PcKey::kKp3},
    NamedKey{"KP4", PcKey::kKp4},
    NamedKey{"KP5", PcKey::kKp5},
    NamedKey{"KP6", PcKey::kKp6},
    NamedKey{"KP7", PcKey::kKp7},
    NamedKey{"KP8", PcKey::kKp8},
    NamedKey{"KP9", PcKey::kKp9},
    NamedKey{"KP.", PcKey::kKpPeriod},
    NamedKey{"KP+", PcKey::kKpPlus},
    NamedKey{"KP-", PcKey::kKpMinus},
    NamedKey{"KP*", PcKey::kKpMultiply},
    NamedKey{"KP/", PcKey::kKpDivide},
    NamedKey{"KPEnter", PcKey::kKpEnter},
    // The modifiers and locks, for `hold` (say, Shift held over a run of arrows).
    NamedKey{"Shift", PcKey::kLeftShift},
    NamedKey{"RShift", PcKey::kRightShift},
    NamedKey{"Ctrl", PcKey::kLeftCtrl},
    NamedKey{"RCtrl", PcKey::kRightCtrl},
    NamedKey{"Alt", PcKey::kLeftAlt},
    NamedKey{"RAlt", PcKey::kRightAlt},
    NamedKey{"CapsLock", PcKey::kCapsLock},
    NamedKey{"ScrollLock", PcKey::kScrollLock},
};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The letter keys in alphabetical order.
constexpr std::array<PcKey, 26> kLetterKeys = {
    PcKey::kA, PcKey::kB, PcKey::kC, PcKey::kD, PcKey::kE, PcKey::kF, PcKey::kG,
    PcKey::kH, PcKey::kI, PcKey::kJ, PcKey::kK, PcKey::kL, PcKey::kM, PcKey::kN,
    PcKey::kO, PcKey::kP, PcKey::kQ, PcKey::kR, PcKey::kS, PcKey::kT, PcKey::kU,
    PcKey::kV, PcKey::kW, PcKey::kX, PcKey::kY, PcKey::kZ};

// The other printable keys of the US layout: the character unshifted, shifted, and the key.
struct SymbolKey {
  char plain;
  char shifted;
  PcKey key;
};

constexpr std::array kSymbolKeys = {
    SymbolKey{'1', '!', PcKey::k1},           SymbolKey{'2', '@', PcKey::k2},
    SymbolKey{'3', '#', PcKey::k3},           SymbolKey{'4', '$', PcKey::k4},
    SymbolKey{'5', '%', PcKey::k5},           SymbolKey{'6', '^', PcKey::k6},
    SymbolKey{'7', '&', PcKey::k7},           SymbolKey{'8', '*', PcKey::k8},
    SymbolKey{'9', '(', PcKey::k9},           SymbolKey{'0', ')', PcKey::k0},
    SymbolKey{'-', '_', PcKey::kMinus},       SymbolKey{'=', '+', PcKey::kEquals},
    SymbolKey{'[', '{', PcKey::kLeftBracket}, SymbolKey{']', '}', PcKey::kRightBracket},
    SymbolKey{'\\', '|', PcKey::kBackslash},  SymbolKey{';', ':', PcKey::kSemicolon},
    SymbolKey{'\'', '"', PcKey::kApostrophe}, SymbolKey{'`', '~', PcKey::kBackquote},
    SymbolKey{',', '<', PcKey::kComma},       SymbolKey{'.', '>', PcKey::kPeriod},
    SymbolKey{'/', '?', PcKey::kSlash},
};

bool IsSpace(char c) {
  return c == ' ' || c == '\t';
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsSpace(s.front()))
    s.remove_prefix(1);
  return s;
}

std::string_view Trim(std::string_view s) {
  s = TrimLeft(s);
  while (!s.empty() && IsSpace(s.back()))
    s.remove_suffix(1);
  return s;
}

// Splits off the first whitespace-separated word of `s`.
std::string_view NextWord(std::string_view& s) {
  s = TrimLeft(s);
  size_t end = 0;
  while (end < s.size() && !IsSpace(s[end]))
    ++end;
  const std::string_view word = s.substr(0, end);
  s.remove_prefix(end);
  return word;
}

// A frame count: decimal digits only, at most a billion frames (about six months of retraces).
std::optional<uint64_t> ParseCount(std::string_view word) {
  constexpr uint64_t kMaxFrames = 1'000'000'000;
  uint64_t value = 0;
  if (word.empty())
    return std::nullopt;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || end != word.data() + word.size() || value > kMaxFrames) {
    return std::nullopt;
  }
  return value;
}

// One command, without its line's other commands. Returns an error text or empty.
std::string ParseCommand(std::string_view command, std::vector<ScriptCommand>& out) {
  std::string_view rest = command;
  const std::string_view verb = NextWord(rest);
  ScriptCommand c;
  auto keyArgument = [](std::string_view word, KeyStroke& stroke) -> std::string {
    const std::optional<KeyStroke> found = KeyForArgument(word);
    if (!found)
      return "unknown key '" + std::string(word) + "'";
    stroke = *found;
    return {};
  };

  if (EqualsIgnoringCase(verb, "wait")) {
    const std::string_view count = NextWord(rest);
    const std::optional<uint64_t> frames = ParseCount(count);
    if (!frames)
      return "wait needs a number of frames, not '" + std::string(count) + "'";
    c.kind = ScriptCommand::Kind::kWait;
    c.frames = *frames;
  } else if (EqualsIgnoringCase(verb, "key")) {
    c.kind = ScriptCommand::Kind::kKeys;
    for (std::string_view word = NextWord(rest); !word.empty(); word = NextWord(rest)) {
      KeyStroke stroke;
      if (std::string e = keyArgument(word, stroke); !e.empty())
        return e;
      c.keys.push_back(stroke);
    }
    if (c.keys.empty())
      return "key needs at least one key name";
  } else if (EqualsIgnoringCase(verb, "hold")) {
    const std::string_view name = NextWord(rest);
    if (name.empty())
      return "hold needs a key name and a number of frames";
    KeyStroke stroke;
    if (std::string e = keyArgument(name, stroke); !e.empty())
      return e;
    const std::string_view count = NextWord(rest);
    const std::optional<uint64_t> frames = ParseCount(count);
    if (!frames || *frames == 0) {
      return "hold needs a number of frames above 0, not '" + std::string(count) + "'";
    }
    c.kind = ScriptCommand::Kind::kHold;
    c.keys.push_back(stroke);
    c.frames = *frames;
  } else if (EqualsIgnoringCase(verb, "type")) {
    // The text is everything after the one blank that follows the word, blanks included.
    if (!rest.empty())
      rest.remove_prefix(1);
    c.kind = ScriptCommand::Kind::kType;
    for (const char ch : rest) {
      const std::optional<KeyStroke> stroke = KeyForCharacter(ch);
      if (!stroke) {
        return "cannot type the character with code " +
               std::to_string(static_cast<unsigned char>(ch)) + " on a US keyboard";
      }
      c.keys.push_back(*stroke);
    }
  } else if (EqualsIgnoringCase(verb, "shot") || EqualsIgnoringCase(verb, "screen") ||
             EqualsIgnoringCase(verb, "vram")) {
    c.kind = EqualsIgnoringCase(verb, "shot")     ? ScriptCommand::Kind::kShot
             : EqualsIgnoringCase(verb, "screen") ? ScriptCommand::Kind::kScreen
                                                  : ScriptCommand::Kind::kVram;
    c.path = std::string(Trim(rest));
    if (c.path.empty())
      return std::string(verb) + " needs a file name";
  } else if (EqualsIgnoringCase(verb, "close")) {
    if (!Trim(rest).empty())
      return "close takes nothing after it";
    c.kind = ScriptCommand::Kind::kClose;
  } else {
    return "unknown command '" + std::string(verb) + "'";
  }
  if (c.kind == ScriptCommand::Kind::kWait || c.kind == ScriptCommand::Kind::kHold) {
    if (!Trim(rest).empty())
      return "unexpected '" + std::string(Trim(rest)) + "'";
  }
  out.push_back(std::move(c));
  return {};
}

}  // namespace

std::optional<PcKey> KeyForName(std::string_view name) {
  for (const NamedKey& k : kNamedKeys) {
    if (EqualsIgnoringCase(k.name, name))
      return k.key;
  }
  return std::nullopt;
}

std::optional<KeyStroke> KeyForCharacter(char c) {
  if (c >= 'a' && c <= 'z')
    return KeyStroke{kLetterKeys[static_cast<size_t>(c - 'a')], false};
  if (c >= 'A' && c <= 'Z')
    return KeyStroke{kLetterKeys[static_cast<size_t>(c - 'A')], true};
  if (c == ' ')
    return KeyStroke{PcKey::kSpace, false};
  for (const SymbolKey& k : kSymbolKeys) {
    if (c == k.plain)
      return KeyStroke{k.key, false};
    if (c == k.shifted)
      return KeyStroke{k.key, true};
  }
  return std::nullopt;
}

std::optional<KeyStroke> KeyForArgument(std::string_view argument) {
  if (argument.size() == 1)
    return KeyForCharacter(argument[0]);
  if (const std::optional<PcKey> key = KeyForName(argument))
    return KeyStroke{*key, false};
  // A chord: modifiers, each with its "+", then a key. "KP+" and "+" are keys, so a modifier is
  // taken only while something follows its "+".
  KeyStroke chord;
  bool modified = false;
  for (;;) {
    const size_t plus = argument.find('+');
    if (plus == std::string_view::npos || plus + 1 >= argument.size())
      break;
    const std::string_view modifier = argument.substr(0, plus);
    if (EqualsIgnoringCase(modifier, "Ctrl"))
      chord.ctrl = true;
    else if (EqualsIgnoringCase(modifier, "Alt"))
      chord.alt = true;
    else if (EqualsIgnoringCase(modifier, "Shift"))
      chord.shift = true;
    else
      break;
    modified = true;
    argument.remove_prefix(plus + 1);
  }
  if (!modified)
    return std::nullopt;
  std::optional<KeyStroke> key;
  if (argument.size() == 1 && std::isalpha(static_cast<unsigned char>(argument[0])))
    key = KeyForCharacter(static_cast<char>(std::tolower(static_cast<unsigned char>(argument[0]))));
  else
    key = KeyForArgument(argument);
  if (!key || key->ctrl || key->alt)
    return std::nullopt;
  chord.key = key->key;
  chord.shift = chord.shift || key->shift;
  return chord;
}

ParsedScript ParseScript(std::string_view text) {
  ParsedScript result;
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    if (TrimLeft(line).starts_with('#'))
      continue;

    // Split at every ';' that is not written "\;".
    std::string command;
    auto finish = [&]() -> bool {
      const std::string_view trimmed = TrimLeft(command);
      if (!Trim(trimmed).empty()) {
        const std::string error = ParseCommand(trimmed, result.commands);
        if (!error.empty()) {
          result.error = "line " + std::to_string(lineNumber) + ": " + error;
          return false;
        }
      }
      command.clear();
      return true;
    };
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == ';') {
        command += ';';
        ++i;
      } else if (line[i] == ';') {
        if (!finish())
          return result;
      } else {
        command += line[i];
      }
    }
    if (!finish())
      return result;
  }
  return result;
}

std::vector<ScriptAction> ScheduleScript(const std::vector<ScriptCommand>& commands) {
  std::vector<ScriptAction> actions;
  uint64_t t = 0;
  auto action = [&](uint64_t frame, ScriptAction::Kind kind, PcKey key = PcKey::kNone,
                    const std::string& path = {}) {
    actions.push_back(ScriptAction{frame, kind, key, path});
  };
  // A stroke down at `t`, up `frames` later, with its modifiers pressed first (Ctrl, Alt, Shift)
  // and released last, in the opposite order.
  auto stroke = [&](const KeyStroke& k, uint64_t frames) {
    const std::array<std::pair<bool, PcKey>, 3> modifiers{
        {{k.ctrl, PcKey::kLeftCtrl}, {k.alt, PcKey::kLeftAlt}, {k.shift, PcKey::kLeftShift}}};
    for (const auto& [held, key] : modifiers) {
      if (held)
        action(t, ScriptAction::Kind::kPress, key);
    }
    action(t, ScriptAction::Kind::kPress, k.key);
    action(t + frames, ScriptAction::Kind::kRelease, k.key);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
      if (it->first)
        action(t + frames, ScriptAction::Kind::kRelease, it->second);
    }
    t += frames + 1;
  };
  for (const ScriptCommand& c : commands) {
    switch (c.kind) {
      case ScriptCommand::Kind::kWait:
        t += c.frames;
        break;
      case ScriptCommand::Kind::kKeys:
      case ScriptCommand::Kind::kType:
        for (const KeyStroke& k : c.keys)
          stroke(k, 1);
        break;
      case ScriptCommand::Kind::kHold:
        stroke(c.keys.front(), c.frames);
        break;
      case ScriptCommand::Kind::kShot:
        action(t, ScriptAction::Kind::kShot, PcKey::kNone, c.path);
        break;
      case ScriptCommand::Kind::kScreen:
        action(t, ScriptAction::Kind::kScreen, PcKey::kNone, c.path);
        break;
      case ScriptCommand::Kind::kVram:
        action(t, ScriptAction::Kind::kVram, PcKey::kNone, c.path);
        break;
      case ScriptCommand::Kind::kClose:
        action(t, ScriptAction::Kind::kClose);
        break;
    }
  }
  // Every command starts after the last frame of the one before, so the actions are in order.
  return actions;
}

}  // namespace zentil::host
