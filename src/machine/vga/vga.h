// The VGA: four 64 KB planes behind the CPU's A0000h-BFFFFh window, the register groups that
// decide how CPU accesses reach the planes and how the planes become a picture, the retrace timing
// on the machine's clock, and the scan-out of each frame into RGBA pixels for the host.
//
// Everything is reached the way a real card is, through ports and display memory; a BIOS mode set
// is just a sequence of those accesses. The register groups live one to a file:
// vga_seq (sequencer), vga_crtc (CRT controller), vga_gc (graphics controller), vga_attr
// (attribute controller), vga_dac (colour registers), vga_misc (miscellaneous output and input
// status), vga_timing (frame timing) and vga_draw (the scan-out).
#pragma once

#include <array>
#include <cstdint>

#include "machine/host.h"
#include "machine/machine.h"
#include "machine/scheduler.h"
#include "machine/vga/vga_attr.h"
#include "machine/vga/vga_crtc.h"
#include "machine/vga/vga_dac.h"
#include "machine/vga/vga_gc.h"
#include "machine/vga/vga_misc.h"
#include "machine/vga/vga_seq.h"
#include "machine/vga/vga_timing.h"

namespace zentil::machine {

class Vga final : public PortDevice {
 public:
  static constexpr uint32_t kPlaneSize = 0x10000;
  // Blinking characters show for 16 frames and hide for 16; the cursor blinks twice as fast.
  static constexpr uint64_t kBlinkHalfPeriodFrames = 16;
  static constexpr uint64_t kCursorHalfPeriodFrames = 8;

  explicit Vga(Machine& machine);
  ~Vga() override;
  Vga(const Vga&) = delete;
  Vga& operator=(const Vga&) = delete;

  // --- CPU side ---------------------------------------------------------------------------------
  // `offset` is the address minus A0000h, 0..1FFFFh. A read loads the four latches, so it is
  // const only to the machine's memory interface.
  uint8_t MemRead(uint32_t offset) const;
  void MemWrite(uint32_t offset, uint8_t value);
  // The same as `count` MemWrite calls at consecutive offsets, faster for the common case of plain
  // writes (write mode 0, no set/reset, no rotation, replace, all bits), where the latches do not
  // take part.
  void WriteBlock(uint32_t offset, const uint8_t* data, size_t count);
  // The same as `count` MemRead calls at consecutive offsets, faster where the reads pick one
  // plane's byte (read mode 0, planar or odd/even, not chained); the latches end loaded from the
  // last address read.
  void ReadBlock(uint32_t offset, uint8_t* data, size_t count) const;
  uint8_t PortRead(uint16_t port) override;
  void PortWrite(uint16_t port, uint8_t value) override;
  // The graphics controller's index (3CEh) and those of its registers that take no part in the
  // scan-out (all but 05h and 06h): a 16-colour picture drawn pixel by pixel writes three of them
  // for every pixel, so the machine hands them here without the device table. False, changing
  // nothing, for any other write, which goes through PortWrite.
  bool WriteGraphicsPort(uint16_t port, uint8_t value) {
    if (port == 0x3CE) {
      gc_.index = value;
      return true;
    }
    if (port == 0x3CF && gc_.index != 0x05 && gc_.index != 0x06) {
      gc_.WriteData(value);
      return true;
    }
    return false;
  }

  // Input status 1 (3DAh, in the colour range) while the beam is still in the stretch that the
  // last read of it worked out: programs poll it thousands of times a frame, so the machine asks
  // here first, without the device table. False, changing nothing, for any other read, which
  // goes through PortRead.
  bool ReadPolledStatus(uint16_t port, uint8_t* value) {
    const uint64_t now = machine_.Now();
    if (port != 0x3DA || !misc_.ioAddressSelect() || now < statusFrom_ || now >= statusUntil_)
      return false;
    attr_.ResetFlipFlop();
    *value = status_;
    return true;
  }

  // Input status 1 as a read of `port` at `tick` would find it, and in `until` the first tick from
  // which the bits in `mask` may read otherwise. `tick` lies before the next retrace, in the
  // frame under way. False, changing nothing, for a port that is not the input status register
  // in use.
  bool InputStatusAhead(uint16_t port, uint64_t tick, uint8_t mask, uint8_t* value,
                        uint64_t* until) const;

  // --- Display side -----------------------------------------------------------------------------
  // Renders the current state as the monitor shows it: the displayed scan lines, each as wide as
  // the displayed dots (doubled where the dot clock is halved).
  void ScanOut(Frame& frame) const;
  // Whether the blink and cursor phases show anywhere in the picture: a text screen with the
  // cursor on it, or with blinking characters on it while bit 7 of the attribute blinks. When
  // they do not, every phase scans out the same picture.
  bool PhaseShows() const;
  // Whether anything that the picture depends on may have changed since the last scan-out: a
  // display memory byte, a register, a colour. Frames are scanned out afresh only then, or where
  // the blink and cursor phases turn.
  bool PictureChanged() const { return pictureChanged_; }
  // Whether the next retrace hands the host the picture scanned out last: nothing it depends on
  // has changed, and the blink and cursor phase either stays or does not show.
  bool NextRetraceShowsSameFrame() const;
  // Vertical retraces since the machine started; the blink and cursor phases follow it.
  uint64_t FrameNumber() const { return frameNumber_; }
  // The timing in force for the current frame (taken from the registers at the last retrace).
  const VideoTiming& Timing() const { return timing_; }
  uint64_t RetraceStartTick() const { return retraceStartTick_; }
  // The tick at which the next vertical retrace starts.
  uint64_t NextRetraceTick() const { return nextRetraceTick_; }
  // Where the beam is now, as input status 1 reports it.
  BeamState Beam() const;

  // The frame last handed to the host's PresentFrame. It changes only at the retrace that hands
  // it over again, so a host may keep a pointer to it for redrawing instead of a copy.
  const Frame& PresentedFrame() const { return frame_; }

  // --- Read access for tests and tools ----------------------------------------------------------
  const uint8_t* Plane(int plane) const { return planes_[plane & 3].data(); }
  uint8_t Latch(int plane) const { return latches_[plane & 3]; }
  const Sequencer& sequencer() const { return seq_; }
  const Crtc& crtc() const { return crtc_; }
  const GraphicsController& graphics() const { return gc_; }
  const AttributeController& attribute() const { return attr_; }
  const Dac& dac() const { return dac_; }
  MiscOutput miscOutput() const { return misc_; }

 private:
  bool MapCpuAddress(uint32_t offset, uint32_t* windowOffset) const;
  bool PlainWrites() const;
  // The register a write to `port` lands in, as far as the picture is concerned (0 for ports
  // that only select a register).
  uint8_t PictureRegister(uint16_t port) const;
  void WriteRegister(uint16_t port, uint8_t value);
  uint8_t WritePlaneValue(int plane, uint8_t cpuData) const;
  bool CrtcAt(uint16_t port) const;
  // The four latches, byte p for plane p.
  uint32_t PackedLatches() const {
    return latches_[0] | uint32_t{latches_[1]} << 8 | uint32_t{latches_[2]} << 16 |
           uint32_t{latches_[3]} << 24;
  }
  // Input status 1 at `tick` of the frame under way, and the first tick from which the bits in
  // `mask` may read otherwise.
  uint8_t InputStatusAt(uint64_t tick, uint8_t mask, uint64_t* until) const;
  void OnRetraceStart();
  void ScheduleNextRetrace();

  Machine& machine_;
  std::array<std::array<uint8_t, kPlaneSize>, 4> planes_{};
  mutable std::array<uint8_t, 4> latches_{};

  Sequencer seq_;
  Crtc crtc_;
  GraphicsController gc_;
  AttributeController attr_;
  Dac dac_;
  MiscOutput misc_;
  FeatureControl featureControl_;
  uint8_t videoSubsystemEnable_ = 0x01;

  TimedEvent retrace_;
  VideoTiming timing_;
  uint64_t frameNumber_ = 0;
  uint64_t retraceStartTick_ = 0;
  uint64_t nextRetraceTick_ = 0;
  // The fraction of a tick, in 1/dot-clock units, that frame periods so far have left over, so
  // that the retraces keep the card's exact rate instead of drifting by the rounding.
  uint64_t periodRemainder_ = 0;
  Frame frame_;
  Frame phaseFrame_;
  // Input status 1 as last worked out, and the ticks over which it holds.
  uint8_t status_ = 0;
  uint64_t statusFrom_ = 0;
  uint64_t statusUntil_ = 0;  // the scan-out of a new blink phase, until it proves different
  bool pictureChanged_ = true;
  bool frameScanned_ = false;
  uint64_t scannedPhase_ = 0;  // frame number / cursor half period at the last scan-out
};

}  // namespace zentil::machine
