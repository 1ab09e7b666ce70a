#include "machine/vga/vga_timing.h"

namespace zentil::machine {

namespace {

constexpr uint64_t kDotClock25MHz = 25'175'000;
constexpr uint64_t kDotClock28MHz = 28'322'000;

}  // namespace

VideoTiming ComputeTiming(const Crtc& crtc, const Sequencer& seq, MiscOutput misc) {
  VideoTiming t;
  // Clock selects 2 and 3 pick the feature connector's external clock, which no card of this
  // machine has; they run at the 25 MHz rate like select 0.
  t.dotClockHz = misc.clockSelect() == 1 ? kDotClock28MHz : kDotClock25MHz;
  if (seq.clockingMode.dotClockHalved())
    t.dotClockHz /= 2;
  t.dotsPerChar = seq.clockingMode.eightDotChars() ? 8 : 9;
  t.totalChars = crtc.HorizontalTotalChars();
  t.displayChars = crtc.HorizontalDisplayChars();
  t.totalLines = crtc.VerticalTotalLines();
  t.displayLines = crtc.VerticalDisplayLines();
  t.retraceStartLine = crtc.VerticalRetraceStartLine();
  // The retrace ends at the next line whose low four bits match the end register, so it lasts
  // 1 to 16 lines.
  const uint32_t endLow = crtc.verticalRetraceEnd.verticalRetraceEnd();
  const uint32_t startLow = t.retraceStartLine & 0x0Fu;
  t.retraceLines = endLow > startLow ? endLow - startLow : endLow + 16u - startLow;
  return t;
}

BeamState BeamAt(const VideoTiming& timing, uint64_t dotsSinceRetrace) {
  const uint64_t inFrame = dotsSinceRetrace % timing.DotsPerFrame();
  const uint64_t linesSinceRetrace = inFrame / timing.DotsPerLine();
  const uint64_t dotInLine = inFrame % timing.DotsPerLine();
  const uint64_t line = (timing.retraceStartLine + linesSinceRetrace) % timing.totalLines;
  BeamState beam;
  beam.verticalRetrace = linesSinceRetrace < timing.retraceLines;
  const uint64_t displayDots = uint64_t{timing.displayChars} * timing.dotsPerChar;
  beam.displayDisabled = line >= timing.displayLines || dotInLine >= displayDots;
  const uint64_t toNextLine = timing.DotsPerLine() - dotInLine;
  beam.dotsUnchanged = (!beam.displayDisabled && displayDots < timing.DotsPerLine())
                           ? displayDots - dotInLine
                           : toNextLine;
  return beam;
}

}  // namespace zentil::machine
