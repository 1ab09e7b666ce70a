// Runs the program on a machine of its own, for both front ends and for tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "machine/config.h"
#include "machine/host.h"
#include "state/art_reading.h"
#include "state/settings.h"

namespace zentil::host {

// Thrown by a host to end the run at once, without the program's orderly way out (a second close
// of the window, the headless frame limit, a capture that cannot be written). Unwinds the program
// like the DOS terminate service does.
struct HostStop {
  int exitCode = 0;
};

struct RunOptions {
  std::string startDirectory;  // empty: the current directory
  uint32_t xmsKb = 65535;      // 0: no XMS driver
  std::string startEntry;      // DOS name of a file in it to open at once; empty: none
  std::string startSearch;     // text to search for at once, code page 437; empty: none
  ArtReading reading;          // --fonts and --modern
  SettingsRecord settings;     // the settings the program starts with (state/settings.h)
};

// The machine a run uses: the start directory made absolute, C: on the host's root, and the
// command line a DOS prompt would have shown ("zentil", or "zentil ART.ANS" with a start entry).
machine::MachineConfig MakeMachineConfig(const RunOptions& options);

using ProgramEntry = void (*)();

// Builds the machine, attaches it for the platform units, runs `entry` and detaches again.
// Returns the program's exit code: the one given to the DOS terminate service, 0 when the program
// returns by itself (as a DOS program's return ends it with code 0), or a HostStop's code.
// `startEntry` is the file the browser opens at once, `startSearch` the text it searches for at
// once (see state/start_entry.h), `reading` how the run reads art (state/art_reading.h),
// `settings` the settings it starts with.
int RunProgram(const machine::MachineConfig& config, machine::Host& host, ProgramEntry entry,
               std::string_view startEntry = {}, std::string_view startSearch = {},
               const ArtReading& reading = {}, const SettingsRecord& settings = {});

// The same on the machine of `options`, with its start entry, search, reading and settings.
int RunProgram(const RunOptions& options, machine::Host& host, ProgramEntry entry);

}  // namespace zentil::host
