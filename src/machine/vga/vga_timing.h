// The frame timing a VGA produces from its CRTC counts, its clocking mode and the dot clock chosen
// by the miscellaneous output register, and where the beam stands at a given moment of a frame.
#pragma once

#include <cstdint>

#include "machine/vga/vga_crtc.h"
#include "machine/vga/vga_misc.h"
#include "machine/vga/vga_seq.h"

namespace zentil::machine {

struct VideoTiming {
  uint64_t dotClockHz = 25'175'000;  // after the sequencer's divide-by-two, if any
  uint32_t dotsPerChar = 8;
  uint32_t totalChars = 100;
  uint32_t displayChars = 80;
  uint32_t totalLines = 449;
  uint32_t displayLines = 400;
  uint32_t retraceStartLine = 412;
  uint32_t retraceLines = 2;

  uint64_t DotsPerLine() const { return uint64_t{totalChars} * dotsPerChar; }
  uint64_t DotsPerFrame() const { return DotsPerLine() * totalLines; }
  double RefreshHz() const {
    return static_cast<double>(dotClockHz) / static_cast<double>(DotsPerFrame());
  }
};

VideoTiming ComputeTiming(const Crtc& crtc, const Sequencer& seq, MiscOutput misc);

struct BeamState {
  bool verticalRetrace = false;
  bool displayDisabled = false;
  // Dot clocks from this position to the next one where either bit may change (the end of the
  // displayed part of a line or the start of the next line), so a caller may keep the state
  // until then.
  uint64_t dotsUnchanged = 1;
};

// The beam `dotsSinceRetrace` dot clocks after the start of a vertical retrace (the count wraps
// at the end of the frame).
BeamState BeamAt(const VideoTiming& timing, uint64_t dotsSinceRetrace);

}  // namespace zentil::machine
