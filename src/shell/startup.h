// The program's entry and exit: the start-up report on the console, the insistence on an XMS
// driver, the browser's font and a hidden cursor on the way in; the start directory, the keyboard
// interrupt and a plain text screen on the way out, and the exit line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zentil {

inline constexpr uint8_t kExitNormal = 0;
inline constexpr uint8_t kExitNoXms = 4;

// Prints the environment report and prepares the platform. Returns only when the program may run;
// without an XMS driver it ends the process with exit code 4, the keyboard hooks removed.
void StartUp();

// Returns to the start directory, removes the keyboard hooks, resets the screen to 80 × 25 text,
// prints the exit line and ends the process with exit code 0.
[[noreturn]] void ShutDown();

// Removes the two keyboard hooks (the arrow-key hook first) if `StartUp` installed them, and does
// nothing otherwise, so that every way out can call it.
void RemoveKeyboardHooks();

// Removes the keyboard hooks when the program is left by anything other than its own orderly
// ways, such as the host stopping the run, so that the keyboard vector never points at a handler
// that is gone.
class KeyboardHooksGuard {
 public:
  KeyboardHooksGuard() = default;
  ~KeyboardHooksGuard();
  KeyboardHooksGuard(const KeyboardHooksGuard&) = delete;
  KeyboardHooksGuard& operator=(const KeyboardHooksGuard&) = delete;
};

// --- The report's lines, decided apart from printing them ----------------------------------
// Each entry is one console line; an empty entry is an empty line.

struct CdRomFacts {
  bool present = false;
  uint8_t versionMajor = 0;
  uint8_t versionMinor = 0;
  uint8_t driveCount = 0;
  uint8_t firstDrive = 0;  // 0 = A
};

std::vector<std::string> CdRomReport(const CdRomFacts& facts);
std::vector<std::string> NetworkReport(bool networkPresent, bool netBiosEmulationPresent);

inline constexpr std::string_view kMakerAddress = "www.zentil.example.org";
std::string ExitLine();

}  // namespace zentil
