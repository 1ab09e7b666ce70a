#include "machine/vga/vga.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace zentil::machine {

namespace {

// Eight bytes as a word whose lowest byte is the first, and back, whatever the host's byte order.
uint64_t LittleWord(const uint8_t* bytes) {
  uint64_t w = 0;
  std::memcpy(&w, bytes, sizeof w);
  if constexpr (std::endian::native == std::endian::big)
    w = __builtin_bswap64(w);
  return w;
}

void PutLittleWord(uint8_t* bytes, uint64_t w) {
  if constexpr (std::endian::native == std::endian::big)
    w = __builtin_bswap64(w);
  std::memcpy(bytes, &w, sizeof w);
}

// The shortest frame the retrace event accepts. Half-programmed timing registers (in the middle
// of a mode set) can describe a frame of a few hundred dots, which no monitor could follow; this
// keeps the event from firing thousands of times per second of machine time meanwhile.
constexpr uint64_t kMinFramePeriodTicks = kTicksPerSecond / 1000;

constexpr uint8_t Rotate(uint8_t value, unsigned count) {
  count &= 7u;
  return count == 0 ? value : static_cast<uint8_t>((value >> count) | (value << (8u - count)));
}

constexpr uint8_t Expand(bool bit) {
  return bit ? uint8_t{0xFF} : uint8_t{0x00};
}

// Byte p of kPlaneBytes[c] is FFh where bit p of the colour c is set.
constexpr std::array<uint32_t, 16> kPlaneBytes = [] {
  std::array<uint32_t, 16> t{};
  for (unsigned c = 0; c < 16; ++c) {
    for (unsigned p = 0; p < 4; ++p) {
      if ((c >> p) & 1)
        t[c] |= 0xFFu << (8 * p);
    }
  }
  return t;
}();

}  // namespace

Vga::Vga(Machine& machine) : machine_(machine) {
  machine.ClaimPorts(0x3B4, 0x3BA, this);
  machine.ClaimPorts(0x3C0, 0x3CF, this);
  machine.ClaimPorts(0x3D4, 0x3DA, this);
  timing_ = ComputeTiming(crtc_, seq_, misc_);
  // The card comes up at the start of a vertical retrace; frame 1 begins at the next one.
  retraceStartTick_ = machine.Now();
  nextRetraceTick_ = retraceStartTick_;
  retrace_.fire = [this] { OnRetraceStart(); };
  machine.Clock().Register(&retrace_);
  ScheduleNextRetrace();
}

Vga::~Vga() = default;

// --- Retrace ------------------------------------------------------------------------------------

void Vga::ScheduleNextRetrace() {
  // Ticks per frame = dots per frame x timer rate / dot clock, carrying the remainder from frame
  // to frame so the average rate is exact.
  const uint64_t clock = timing_.dotClockHz;
  const uint64_t scaled = timing_.DotsPerFrame() * kTicksPerSecond + periodRemainder_ % clock;
  const uint64_t ticks = std::max(scaled / clock, kMinFramePeriodTicks);
  periodRemainder_ = scaled % clock;
  nextRetraceTick_ += ticks;
  machine_.Clock().Set(&retrace_, nextRetraceTick_);
}

void Vga::OnRetraceStart() {
  // The event may be delivered a little late (at the next safe point); the beam went by on time.
  retraceStartTick_ = nextRetraceTick_;
  ++frameNumber_;
  timing_ = ComputeTiming(crtc_, seq_, misc_);
  statusUntil_ = 0;  // the beam starts a new frame, perhaps with a new timing
  ScheduleNextRetrace();
  Host& host = machine_.host();
  host.OnRetrace(machine_, frameNumber_);
  if (host.WantsFrame(frameNumber_)) {
    // An unchanged picture is scanned out again only in another cursor or blink phase.
    const uint64_t phase = frameNumber_ / kCursorHalfPeriodFrames;
    if (pictureChanged_ || !frameScanned_ || phase != scannedPhase_) {
      if (pictureChanged_ || !frameScanned_) {
        ScanOut(frame_);
        ++frame_.version;
      } else if (!PhaseShows()) {
        // Only the phase turned, and nothing on the screen blinks or is the cursor: the picture
        // is the one scanned out last.
        frame_.number = frameNumber_;
      } else {
        // Only the phase turned: the picture keeps its version unless the new phase really shows
        // something else.
        ScanOut(phaseFrame_);
        if (phaseFrame_.rgba != frame_.rgba || phaseFrame_.width != frame_.width) {
          frame_.width = phaseFrame_.width;
          frame_.height = phaseFrame_.height;
          frame_.rgba = phaseFrame_.rgba;
          ++frame_.version;
        }
        frame_.number = phaseFrame_.number;
      }
      pictureChanged_ = false;
      frameScanned_ = true;
      scannedPhase_ = phase;
    }
    host.PresentFrame(frame_);
  }
}

bool Vga::NextRetraceShowsSameFrame() const {
  if (pictureChanged_ || !frameScanned_)
    return false;
  return (frameNumber_ + 1) / kCursorHalfPeriodFrames == scannedPhase_ || !PhaseShows();
}

BeamState Vga::Beam() const {
  const uint64_t elapsedTicks = machine_.Now() - retraceStartTick_;
  return BeamAt(timing_, elapsedTicks * timing_.dotClockHz / kTicksPerSecond);
}

// --- Ports --------------------------------------------------------------------------------------

bool Vga::CrtcAt(uint16_t port) const {
  // The CRTC and input status 1 answer in the colour (3Dxh) or the monochrome (3Bxh) range,
  // never both.
  return ((port & 0xF0) == 0xD0) == misc_.ioAddressSelect();
}

uint8_t Vga::PortRead(uint16_t port) {
  switch (port) {
    case 0x3C0:
      return attr_.address.raw;
    case 0x3C1:
      return attr_.ReadData();
    case 0x3C2:  // input status 0: no switch sense, no pending retrace interrupt
      return 0x00;
    case 0x3C3:
      return videoSubsystemEnable_;
    case 0x3C4:
      return seq_.index;
    case 0x3C5:
      return seq_.ReadData();
    case 0x3C6:
      return dac_.pelMask;
    case 0x3C7:
      return static_cast<uint8_t>(dac_.state);
    case 0x3C8:
      return dac_.writeIndex;
    case 0x3C9:
      return dac_.ReadData();
    case 0x3CA:
      return featureControl_.raw;
    case 0x3CC:
      return misc_.raw;
    case 0x3CE:
      return gc_.index;
    case 0x3CF:  // only 05h and 06h arrive here (PortWrite)
      return gc_.ReadData();
    case 0x3B4:
    case 0x3D4:
      return CrtcAt(port) ? crtc_.index : uint8_t{0xFF};
    case 0x3B5:
    case 0x3D5:
      return CrtcAt(port) ? crtc_.ReadData() : uint8_t{0xFF};
    case 0x3BA:
    case 0x3DA: {
      if (!CrtcAt(port))
        return 0xFF;
      attr_.ResetFlipFlop();
      // Programs poll this register thousands of times a frame; the value is worked out once for
      // each stretch of the beam over which it cannot change.
      const uint64_t now = machine_.Now();
      if (now < statusFrom_ || now >= statusUntil_) {
        status_ = InputStatusAt(now, 0xFF, &statusUntil_);
        statusFrom_ = now;
      }
      return status_;
    }
    default:
      return 0xFF;
  }
}

uint8_t Vga::InputStatusAt(uint64_t tick, uint8_t mask, uint64_t* until) const {
  const uint64_t clock = timing_.dotClockHz;
  const uint64_t dots = (tick - retraceStartTick_) * clock / kTicksPerSecond;
  const BeamState beam = BeamAt(timing_, dots);
  uint64_t changeDot = dots + beam.dotsUnchanged;
  if ((mask & InputStatus1::kDisplayDisabled) == 0) {
    // The retrace bit alone changes only where the retrace ends and where the next one starts.
    const uint64_t frameDots = timing_.DotsPerFrame();
    const uint64_t inFrame = dots % frameDots;
    const uint64_t retraceDots = uint64_t{timing_.retraceLines} * timing_.DotsPerLine();
    changeDot = dots - inFrame + (inFrame < retraceDots ? retraceDots : frameDots);
  }
  // The first tick at which the dot count reaches the change.
  *until = retraceStartTick_ + (changeDot * kTicksPerSecond + clock - 1) / clock;
  return static_cast<uint8_t>((beam.displayDisabled ? InputStatus1::kDisplayDisabled : 0) |
                              (beam.verticalRetrace ? InputStatus1::kVerticalRetrace : 0));
}

bool Vga::InputStatusAhead(uint16_t port, uint64_t tick, uint8_t mask, uint8_t* value,
                           uint64_t* until) const {
  if ((port != 0x3DA && port != 0x3BA) || !CrtcAt(port))
    return false;
  *value = InputStatusAt(tick, mask, until);
  return true;
}

void Vga::PortWrite(uint16_t port, uint8_t value) {
  // The graphics controller's registers decide how CPU accesses reach the planes; of them only
  // the graphics mode (05h) and miscellaneous (06h) registers take part in the scan-out, and the
  // others go straight in.
  if (WriteGraphicsPort(port, value))
    return;
  // Programs write the same scroll and palette registers every frame; only a register or a colour
  // that takes another value changes the picture. Index writes only select a register.
  if (port == 0x3C9) {
    // Only the entry being written can change, and only with its third component.
    const uint8_t index = dac_.writeIndex;
    const DacColour before = dac_.entries[index];
    dac_.WriteData(value);
    const DacColour& after = dac_.entries[index];
    if (after.red != before.red || after.green != before.green || after.blue != before.blue)
      pictureChanged_ = true;
    return;
  }
  if (port == 0x3C0) {
    // A data write lands in the selected register; an index write may blank the screen through
    // its palette address source bit. The flip-flop turns with the write, so the kind of write
    // decides what is compared.
    const bool data = attr_.expectData;
    const auto picture = [&] {
      return data ? attr_.ReadData() : static_cast<uint8_t>(attr_.address.raw & 0x20);
    };
    const uint8_t before = picture();
    attr_.Write(value);
    if (picture() != before)
      pictureChanged_ = true;
    return;
  }
  const uint8_t before = PictureRegister(port);
  WriteRegister(port, value);
  if (PictureRegister(port) != before)
    pictureChanged_ = true;
}

uint8_t Vga::PictureRegister(uint16_t port) const {
  switch (port) {
    case 0x3C2:
      return misc_.raw;
    case 0x3C5:
      return seq_.ReadData();
    case 0x3C6:
      return dac_.pelMask;
    case 0x3CF:  // only 05h and 06h arrive here (PortWrite)
      return gc_.ReadData();
    case 0x3B5:
    case 0x3D5:
      return CrtcAt(port) ? crtc_.ReadData() : uint8_t{0};
    default:
      return 0;
  }
}

void Vga::WriteRegister(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x3C0:
      attr_.Write(value);
      break;
    case 0x3C2:
      misc_.raw = value;
      break;
    case 0x3C3:
      videoSubsystemEnable_ = value;
      break;
    case 0x3C4:
      seq_.index = value;
      break;
    case 0x3C5:
      seq_.WriteData(value);
      break;
    case 0x3C6:
      dac_.pelMask = value;
      break;
    case 0x3C7:
      dac_.SetReadIndex(value);
      break;
    case 0x3C8:
      dac_.SetWriteIndex(value);
      break;
    case 0x3C9:
      dac_.WriteData(value);
      break;
    case 0x3CE:
      gc_.index = value;
      break;
    case 0x3CF:
      gc_.WriteData(value);
      break;
    case 0x3B4:
    case 0x3D4:
      if (CrtcAt(port))
        crtc_.index = value;
      break;
    case 0x3B5:
    case 0x3D5:
      if (CrtcAt(port))
        crtc_.WriteData(value);
      break;
    case 0x3BA:
    case 0x3DA:
      if (CrtcAt(port))
        featureControl_.raw = value;
      break;
    default:
      break;
  }
}

// --- Display memory -----------------------------------------------------------------------------

bool Vga::MapCpuAddress(uint32_t offset, uint32_t* windowOffset) const {
  if (!misc_.ramEnable())
    return false;
  switch (gc_.miscellaneous.memoryMapSelect()) {
    case 0:  // A0000h-BFFFFh
      *windowOffset = offset;
      return true;
    case 1:  // A0000h-AFFFFh
      *windowOffset = offset;
      return offset < 0x10000;
    case 2:  // B0000h-B7FFFh
      *windowOffset = offset - 0x10000;
      return offset >= 0x10000 && offset < 0x18000;
    default:  // B8000h-BFFFFh
      *windowOffset = offset - 0x18000;
      return offset >= 0x18000;
  }
}

uint8_t Vga::MemRead(uint32_t offset) const {
  uint32_t a = 0;
  if (!MapCpuAddress(offset, &a))
    return 0xFF;  // nothing answers: the bus floats high
  uint32_t address = a;
  int plane = gc_.readMapSelect.readMapSelect();
  if (seq_.memoryMode.chain4()) {
    address = a & ~3u;
    plane = static_cast<int>(a & 3u);
  } else if (gc_.graphicsMode.hostOddEven()) {
    address = a & ~1u;
    plane = (plane & 2) | static_cast<int>(a & 1u);
  }
  address &= kPlaneSize - 1;
  for (int p = 0; p < 4; ++p)
    latches_[p] = planes_[p][address];
  if (!gc_.graphicsMode.readMode())
    return latches_[plane];
  // Read mode 1: a bit is 1 where every plane that counts matches the colour compare value.
  uint8_t differ = 0;
  for (int p = 0; p < 4; ++p) {
    if ((gc_.colorDontCare.colorDontCare() >> p) & 1) {
      differ = static_cast<uint8_t>(
          differ | (latches_[p] ^ Expand((gc_.colorCompare.colorCompare() >> p) & 1)));
    }
  }
  return static_cast<uint8_t>(~differ);
}

uint8_t Vga::WritePlaneValue(int plane, uint8_t cpuData) const {
  const uint8_t latch = latches_[plane];
  const uint8_t setReset = Expand((gc_.setReset.setReset() >> plane) & 1);
  uint8_t mask = gc_.bitMask.raw;
  uint8_t value = 0;
  switch (gc_.graphicsMode.writeMode()) {
    case 0:
      value = ((gc_.enableSetReset.enableSetReset() >> plane) & 1)
                  ? setReset
                  : Rotate(cpuData, gc_.dataRotate.rotateCount());
      break;
    case 1:
      return latch;
    case 2:
      value = Expand((cpuData >> plane) & 1);
      break;
    default:
      // Write mode 3: the rotated CPU data narrows the bit mask; set/reset gives the colour.
      mask &= Rotate(cpuData, gc_.dataRotate.rotateCount());
      value = setReset;
      break;
  }
  switch (gc_.dataRotate.logicalOperation()) {
    case GraphicsController::LogicalOperation::kReplace:
      break;
    case GraphicsController::LogicalOperation::kAnd:
      value &= latch;
      break;
    case GraphicsController::LogicalOperation::kOr:
      value |= latch;
      break;
    case GraphicsController::LogicalOperation::kXor:
      value ^= latch;
      break;
  }
  return static_cast<uint8_t>((value & mask) | (latch & ~mask));
}

void Vga::MemWrite(uint32_t offset, uint8_t value) {
  uint32_t a = 0;
  if (!MapCpuAddress(offset, &a))
    return;
  uint32_t address = a;
  uint8_t planes = seq_.mapMask.planes();
  if (seq_.memoryMode.chain4()) {
    address = a & ~3u;
    planes &= static_cast<uint8_t>(1u << (a & 3u));
  } else if (!seq_.memoryMode.oddEvenDisabled()) {
    // Odd/even: even addresses reach planes 0 and 2, odd ones planes 1 and 3, both at the even
    // address, so a character and its attribute share one offset in planes 0 and 1.
    address = a & ~1u;
    planes &= (a & 1u) ? 0x0A : 0x05;
  }
  address &= kPlaneSize - 1;
  if (gc_.graphicsMode.writeMode() == 0 && gc_.enableSetReset.enableSetReset() == 0x0F &&
      gc_.dataRotate.logicalOperation() == GraphicsController::LogicalOperation::kReplace) {
    // Every plane from set/reset, as a 16-colour pixel is plotted: the CPU data plays no part,
    // and the bit mask chooses between the colour's bit and the latch.
    const uint8_t mask = gc_.bitMask.raw;
    const uint8_t colour = gc_.setReset.setReset();
    if (planes == 0x0F) [[likely]] {
      // All four planes at once, byte p of a word for plane p.
      const uint32_t maskBytes = mask * 0x01010101u;
      const uint32_t v = (kPlaneBytes[colour & 0x0F] & maskBytes) | (PackedLatches() & ~maskBytes);
      uint32_t changed = 0;
      for (unsigned p = 0; p < 4; ++p) {
        uint8_t& cell = planes_[p][address];
        const auto byte = static_cast<uint8_t>(v >> (8 * p));
        changed |= cell ^ byte;
        cell = byte;
      }
      if (changed != 0)
        pictureChanged_ = true;
      return;
    }
    for (int p = 0; p < 4; ++p) {
      if ((planes >> p) & 1) {
        const uint8_t v =
            static_cast<uint8_t>((((colour >> p) & 1) ? mask : 0) | (latches_[p] & ~mask));
        if (planes_[p][address] != v) {
          planes_[p][address] = v;
          pictureChanged_ = true;
        }
      }
    }
    return;
  }
  for (int p = 0; p < 4; ++p) {
    if ((planes >> p) & 1) {
      const uint8_t v = WritePlaneValue(p, value);
      if (planes_[p][address] != v) {
        planes_[p][address] = v;
        pictureChanged_ = true;
      }
    }
  }
}

void Vga::ReadBlock(uint32_t offset, uint8_t* data, size_t count) const {
  uint32_t first = 0;
  uint32_t last = 0;
  const bool mapped = count > 0 && MapCpuAddress(offset, &first) &&
                      MapCpuAddress(static_cast<uint32_t>(offset + count - 1), &last) &&
                      last - first == count - 1;
  if (!mapped || gc_.graphicsMode.readMode() || seq_.memoryMode.chain4()) {
    for (size_t i = 0; i < count; ++i)
      data[i] = MemRead(static_cast<uint32_t>(offset + i));
    return;
  }
  const int select = gc_.readMapSelect.readMapSelect();
  uint32_t address = 0;
  if (gc_.graphicsMode.hostOddEven()) {
    // Text memory: even addresses read plane 0 (or 2), odd ones plane 1 (or 3), at the even
    // address. From an even address, four pairs at a time from the even bytes of the two planes.
    size_t i = 0;
    if ((first & 1u) == 0 && (first & (kPlaneSize - 1)) + count <= kPlaneSize) {
      constexpr uint64_t kEven = 0x00FF00FF00FF00FFu;
      const uint8_t* const even = planes_[select & 2].data() + (first & (kPlaneSize - 1));
      const uint8_t* const odd = planes_[(select & 2) | 1].data() + (first & (kPlaneSize - 1));
      for (; i + 8 <= count; i += 8) {
        PutLittleWord(data + i,
                      (LittleWord(even + i) & kEven) | ((LittleWord(odd + i) & kEven) << 8));
        address = (first + static_cast<uint32_t>(i) + 6) & (kPlaneSize - 1);
      }
    }
    for (; i < count; ++i) {
      const uint32_t a = first + static_cast<uint32_t>(i);
      address = (a & ~1u) & (kPlaneSize - 1);
      data[i] = planes_[(select & 2) | static_cast<int>(a & 1u)][address];
    }
  } else {
    for (size_t i = 0; i < count; ++i) {
      address = (first + static_cast<uint32_t>(i)) & (kPlaneSize - 1);
      data[i] = planes_[select][address];
    }
  }
  for (int p = 0; p < 4; ++p)
    latches_[p] = planes_[p][address];
}

bool Vga::PlainWrites() const {
  return gc_.graphicsMode.writeMode() == 0 && gc_.enableSetReset.enableSetReset() == 0 &&
         gc_.dataRotate.rotateCount() == 0 &&
         gc_.dataRotate.logicalOperation() == GraphicsController::LogicalOperation::kReplace &&
         gc_.bitMask.raw == 0xFF;
}

void Vga::WriteBlock(uint32_t offset, const uint8_t* data, size_t count) {
  uint32_t first = 0;
  uint32_t last = 0;
  const bool mapped = count > 0 && MapCpuAddress(offset, &first) &&
                      MapCpuAddress(static_cast<uint32_t>(offset + count - 1), &last) &&
                      last - first == count - 1;
  if (!mapped || !PlainWrites()) {
    for (size_t i = 0; i < count; ++i)
      MemWrite(static_cast<uint32_t>(offset + i), data[i]);
    return;
  }
  const uint8_t mapMask = seq_.mapMask.planes();
  if (seq_.memoryMode.chain4()) {
    // Mode 13h: address a reaches plane a mod 4 at a with its two low bits cleared. A row of
    // pixels moved into the screen is the common case.
    uint8_t differ = 0;
    size_t i = 0;
    if (mapMask == 0x0F && (first & 3u) == 0 && (first & (kPlaneSize - 1)) + count <= kPlaneSize) {
      // Eight bytes at a time: bytes k and k + 4 of the data go to plane k at the two offsets a
      // multiple of four apart; the three bytes between them in each plane keep what they hold.
      constexpr uint64_t kEvery4 = 0x000000FF000000FFu;
      const uint32_t base = first & (kPlaneSize - 1);
      uint64_t changed = 0;
      uint8_t* const plane0 = planes_[0].data() + base;
      uint8_t* const plane1 = planes_[1].data() + base;
      uint8_t* const plane2 = planes_[2].data() + base;
      uint8_t* const plane3 = planes_[3].data() + base;
      const auto merge = [&changed](uint8_t* cells, uint64_t bytes) {
        const uint64_t before = LittleWord(cells);
        const uint64_t after = (before & ~kEvery4) | (bytes & kEvery4);
        changed |= before ^ after;
        PutLittleWord(cells, after);
      };
      if constexpr (std::endian::native == std::endian::little) {
        // Sixteen bytes at a time as four words of four: word k holds the pixel of every plane at
        // offset 4k, plane p's in its byte p.
        using Words = uint32_t __attribute__((vector_size(16)));
        Words changes{};
        const auto mergeWords = [&changes](uint8_t* cells, Words bytes) {
          Words before;
          std::memcpy(&before, cells, sizeof before);
          const Words after = (before & ~0xFFu) | (bytes & 0xFFu);
          changes |= before ^ after;
          std::memcpy(cells, &after, sizeof after);
        };
        for (; i + 16 <= count; i += 16) {
          Words in;
          std::memcpy(&in, data + i, sizeof in);
          mergeWords(plane0 + i, in);
          mergeWords(plane1 + i, in >> 8);
          mergeWords(plane2 + i, in >> 16);
          mergeWords(plane3 + i, in >> 24);
        }
        changed |= changes[0] | changes[1] | changes[2] | changes[3];
      }
      for (; i + 8 <= count; i += 8) {
        const uint64_t in = LittleWord(data + i);
        merge(plane0 + i, in);
        merge(plane1 + i, in >> 8);
        merge(plane2 + i, in >> 16);
        merge(plane3 + i, in >> 24);
      }
      differ = changed != 0 ? 1 : 0;
    }
    for (; i < count; ++i) {
      const uint32_t a = first + static_cast<uint32_t>(i);
      const uint32_t plane = a & 3u;
      if (((mapMask >> plane) & 1u) == 0)
        continue;
      uint8_t& cell = planes_[plane][(a & ~3u) & (kPlaneSize - 1)];
      differ = static_cast<uint8_t>(differ | (cell ^ data[i]));
      cell = data[i];
    }
    if (differ != 0)
      pictureChanged_ = true;
    return;
  }
  const bool oddEven = !seq_.memoryMode.oddEvenDisabled();
  if (!oddEven && (first & (kPlaneSize - 1)) + count <= kPlaneSize) {
    // Sequential addressing: the bytes go to the same offsets of every plane the map mask
    // enables, as a font load writes plane 2.
    const uint32_t base = first & (kPlaneSize - 1);
    for (int p = 0; p < 4; ++p) {
      uint8_t* const plane = planes_[p].data() + base;
      if (((mapMask >> p) & 1) != 0 && std::memcmp(plane, data, count) != 0) {
        std::memcpy(plane, data, count);
        pictureChanged_ = true;
      }
    }
    return;
  }
  if (oddEven && (mapMask & 0x0C) == 0 && (first & 1u) == 0 && (count & 1u) == 0 &&
      (first & (kPlaneSize - 1)) + count <= kPlaneSize) {
    // Text memory, characters and attributes in pairs: each pair's character goes to plane 0
    // and its attribute to plane 1, at the pair's even address, as far as the map mask lets them.
    const uint32_t base = first & (kPlaneSize - 1);
    uint8_t* const chars = planes_[0].data() + base;
    uint8_t* const attributes = planes_[1].data() + base;
    uint8_t differ = 0;
    if ((mapMask & 0x03) == 0x03) {
      // Four pairs at a time: the characters are the even bytes of the data and go to the even
      // bytes of plane 0, the attributes are the odd bytes and go to the even bytes of plane 1;
      // the odd bytes of the planes keep what they hold.
      constexpr uint64_t kEven = 0x00FF00FF00FF00FFu;
      uint64_t changed = 0;
      size_t i = 0;
      for (; i + 8 <= count; i += 8) {
        const uint64_t in = LittleWord(data + i);
        const uint64_t oldChars = LittleWord(chars + i);
        const uint64_t oldAttributes = LittleWord(attributes + i);
        const uint64_t newChars = (oldChars & ~kEven) | (in & kEven);
        const uint64_t newAttributes = (oldAttributes & ~kEven) | ((in >> 8) & kEven);
        changed |= (oldChars ^ newChars) | (oldAttributes ^ newAttributes);
        PutLittleWord(chars + i, newChars);
        PutLittleWord(attributes + i, newAttributes);
      }
      differ = changed != 0 ? 1 : 0;
      for (; i < count; i += 2) {
        differ =
            static_cast<uint8_t>(differ | (chars[i] ^ data[i]) | (attributes[i] ^ data[i + 1]));
        chars[i] = data[i];
        attributes[i] = data[i + 1];
      }
    } else {
      uint8_t* const plane = (mapMask & 0x01) != 0 ? chars : attributes;
      const size_t from = (mapMask & 0x01) != 0 ? 0 : 1;
      for (size_t i = 0; (mapMask & 0x03) != 0 && i < count; i += 2) {
        differ = static_cast<uint8_t>(differ | (plane[i] ^ data[i + from]));
        plane[i] = data[i + from];
      }
    }
    if (differ != 0)
      pictureChanged_ = true;
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    const uint32_t a = first + static_cast<uint32_t>(i);
    uint32_t address = a;
    uint8_t planes = mapMask;
    if (oddEven) {
      address = a & ~1u;
      planes &= (a & 1u) ? 0x0A : 0x05;
    }
    address &= kPlaneSize - 1;
    for (int p = 0; p < 4; ++p) {
      if (((planes >> p) & 1) && planes_[p][address] != data[i]) {
        planes_[p][address] = data[i];
        pictureChanged_ = true;
      }
    }
  }
}

}  // namespace zentil::machine
