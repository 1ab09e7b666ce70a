#include "host/headless/options.h"

#include <charconv>
#include <filesystem>
#include <optional>
#include <system_error>

namespace zentil::host {

namespace {

// The XMS driver's size queries report kilobytes in 16 bits.
constexpr uint64_t kMaxXmsKb = 65535;

std::optional<uint64_t> ParseNumber(std::string_view text, uint64_t max) {
  uint64_t value = 0;
  if (text.empty())
    return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value > max)
    return std::nullopt;
  return value;
}

// Walks a command line option by option. Handle() gets each option's name and, when it takes one,
// its value; it returns an error text or empty.
class ArgReader {
 public:
  explicit ArgReader(std::span<const std::string_view> args) : args_(args) {}

  template <typename TakesValue, typename Handle>
  std::string Read(TakesValue takesValue, Handle handle) {
    for (size_t i = 0; i < args_.size(); ++i) {
      std::string_view arg = args_[i];
      if (!arg.starts_with("--") || arg.size() == 2) {
        return "unexpected argument '" + std::string(arg) + "'";
      }
      std::string_view name = arg;
      std::optional<std::string_view> value;
      if (const size_t eq = arg.find('='); eq != std::string_view::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
      }
      const std::optional<bool> needsValue = takesValue(name);
      if (!needsValue)
        return "unknown option '" + std::string(name) + "'";
      if (*needsValue && !value) {
        if (i + 1 >= args_.size())
          return std::string(name) + " needs a value";
        value = args_[++i];
      }
      if (!*needsValue && value)
        return std::string(name) + " takes no value";
      if (std::string error = handle(name, value.value_or("")); !error.empty())
        return error;
    }
    return {};
  }

 private:
  std::span<const std::string_view> args_;
};

// The options both front ends share. Returns nullopt for a name that is not one of them.
std::optional<std::string> HandleRunOption(std::string_view name, std::string_view value,
                                           RunOptions& run) {
  if (name == "--dir") {
    if (value.empty())
      return std::string("--dir needs a directory");
    run.startDirectory = std::string(value);
    return std::string();
  }
  if (name == "--xms") {
    const std::optional<uint64_t> kb = ParseNumber(value, kMaxXmsKb);
    if (!kb)
      return "--xms needs a number of KB from 0 to 65535, not '" + std::string(value) + "'";
    run.xmsKb = static_cast<uint32_t>(*kb);
    return std::string();
  }
  return std::nullopt;
}

}  // namespace

ParsedArgs<HeadlessOptions> ParseHeadlessArgs(std::span<const std::string_view> args) {
  ParsedArgs<HeadlessOptions> result;
  HeadlessOptions& o = result.options;
  result.error = ArgReader(args).Read(
      [](std::string_view name) -> std::optional<bool> {
        if (name == "--help" || name == "--demo")
          return false;
        if (name == "--dir" || name == "--xms" || name == "--keys" || name == "--script" ||
            name == "--max-frames") {
          return true;
        }
        return std::nullopt;
      },
      [&](std::string_view name, std::string_view value) -> std::string {
        if (std::optional<std::string> e = HandleRunOption(name, value, o.run))
          return *e;
        if (name == "--help") {
          o.help = true;
        } else if (name == "--demo") {
          o.demo = true;
        } else if (name == "--keys") {
          o.scripts.push_back(ScriptSource{ScriptSource::Kind::kText, std::string(value)});
        } else if (name == "--script") {
          if (value.empty())
            return "--script needs a file name, or - for standard input";
          if (value == "-") {
            o.scripts.push_back(ScriptSource{ScriptSource::Kind::kStandardInput, {}});
          } else {
            o.scripts.push_back(ScriptSource{ScriptSource::Kind::kFile, std::string(value)});
          }
        } else if (name == "--max-frames") {
          const std::optional<uint64_t> n = ParseNumber(value, 1'000'000'000);
          if (!n || *n == 0) {
            return "--max-frames needs a number of frames above 0, not '" + std::string(value) +
                   "'";
          }
          o.maxFrames = *n;
        }
        return {};
      });
  return result;
}

ParsedArgs<WindowOptions> ParseWindowArgs(std::span<const std::string_view> args) {
  ParsedArgs<WindowOptions> result;
  WindowOptions& o = result.options;
  result.error = ArgReader(args).Read(
      [](std::string_view name) -> std::optional<bool> {
        if (name == "--help" || name == "--demo")
          return false;
        if (name == "--dir" || name == "--xms" || name == "--presenter")
          return true;
        return std::nullopt;
      },
      [&](std::string_view name, std::string_view value) -> std::string {
        if (std::optional<std::string> e = HandleRunOption(name, value, o.run))
          return *e;
        if (name == "--help")
          o.help = true;
        if (name == "--demo")
          o.demo = true;
        if (name == "--presenter")
          o.presenter = value;
        return {};
      });
  return result;
}

std::string HeadlessUsage() {
  return "usage: zentil-headless [--dir DIR] [--xms KB] [--keys SCRIPT | --script FILE]...\n"
         "                       [--max-frames N] [--demo]\n"
         "Runs ZENTiL on a virtual clock, driven by a key script.\n"
         "\n"
         "  --dir DIR        start directory (default: the current one)\n"
         "  --xms KB         extended memory, 0 to 65535 KB (0: no XMS driver; default 65535)\n"
         "  --keys SCRIPT    a key script given on the command line\n"
         "  --script FILE    a key script from FILE ('-': standard input)\n"
         "  --max-frames N   stop with exit code 124 after N frames (default 100000)\n"
         "  --demo           run the text mode demonstration instead of the program\n"
         "\n"
         "Script commands, one per line or separated by ';' (write '\\;' for a semicolon):\n"
         "  wait N           let N frames pass\n"
         "  key NAME...      press and release each key in turn, a frame apart\n"
         "  hold NAME N      hold a key for N frames, with the keyboard's repeats\n"
         "  type TEXT        type the rest of the command, character by character\n"
         "  shot FILE.png    save the frame now shown\n"
         "  screen FILE.txt  save the text screen as UTF-8, one line per row\n"
         "  vram FILE        save the 32 KB of text memory at B800h\n"
         "  close            as closing the window (Esc until the program ends)\n"
         "Key names: Esc Enter Tab Backspace Space Up Down Left Right PgUp PgDn Home End Ins\n"
         "  Del F1..F12 NumLock KP0..KP9 KP. KP+ KP- KP* KP/ KPEnter Shift RShift Ctrl RCtrl\n"
         "  Alt RAlt CapsLock ScrollLock, or one printable character (shifted ones press Shift).\n"
         "The exit code is the program's; 124 when the frame limit is reached, 2 for a wrong\n"
         "command line or script, 1 when a capture cannot be written.\n";
}

std::string WindowUsage() {
  return "usage: zentil [--dir DIR] [--xms KB] [--demo] [--presenter auto|gpu|cpu]\n"
         "Shows ZENTiL in a window. Alt+Enter toggles full screen; closing the window ends the\n"
         "program, closing it again ends it at once.\n"
         "\n"
         "  --dir DIR      start directory (default: the current one)\n"
         "  --xms KB       extended memory, 0 to 65535 KB (0: no XMS driver; default 65535)\n"
         "  --demo         run the text mode demonstration instead of the program\n"
         "  --presenter P  how frames reach the window: gpu (SDL's renderer), cpu (drawn by\n"
         "                 the program), or auto (default: cpu where the renderer is a\n"
         "                 software one); also ZENTIL_PRESENTER\n";
}

std::string CheckStartDirectory(const RunOptions& options) {
  if (options.startDirectory.empty())
    return {};
  std::error_code ec;
  if (!std::filesystem::is_directory(options.startDirectory, ec)) {
    return "not a directory: " + options.startDirectory;
  }
  return {};
}

}  // namespace zentil::host
