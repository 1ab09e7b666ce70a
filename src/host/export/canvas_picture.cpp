#include "host/export/canvas_picture.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "machine/vga/vga.h"
#include "platform/xms.h"
#include "viewer/text_frame.h"
#include "viewer/view_record.h"

namespace zentil::host {

namespace {

// kInk<bits>[g]: for glyph row g, all ones in the bits of each set dot, with dots packed `bits` to
// a pixel from the high bits of byte 0 on. A packed run of 8 dots is then
// Spread(bg) ^ (Spread(fg ^ bg) & ink), with no branch per dot.
template <int kBits>
constexpr std::array<uint32_t, 256> MakeInk() {
  std::array<uint32_t, 256> table{};
  constexpr uint32_t kPixelMask = (1u << kBits) - 1u;
  constexpr int kPerByte = 8 / kBits;
  for (unsigned g = 0; g < 256; ++g) {
    uint32_t value = 0;
    for (int dot = 0; dot < 8; ++dot) {
      if (((g << dot) & 0x80u) == 0)
        continue;
      const int byte = dot / kPerByte;
      const int shift = 8 - kBits * (dot % kPerByte + 1);
      value |= (kPixelMask << shift) << (8 * byte);
    }
    table[g] = value;
  }
  return table;
}

template <int kBits>
constexpr uint32_t Spread(uint32_t slot) {
  uint32_t value = 0;
  for (int i = 0; i < 32 / kBits; ++i)
    value |= slot << (kBits * i);
  return value;
}

template <int kBits>
void DrawLines(const machine::TextCellDecoder& decoder, const uint8_t* cells, uint32_t count,
               uint32_t cellHeight, uint32_t rowBytes, const std::array<uint8_t, 16>& slotOf,
               uint8_t* out) {
  static constexpr std::array<uint32_t, 256> kInk = MakeInk<kBits>();
  static constexpr std::array<uint32_t, 16> kSpread = [] {
    std::array<uint32_t, 16> t{};
    for (uint32_t s = 0; s < 16; ++s)
      t[s] = Spread<kBits>(s);
    return t;
  }();
  constexpr uint32_t kBytesPerCell = kBits;  // 8 dots of kBits bits
  // Each cell's glyph and colours once, then its dots scan line by scan line.
  struct Prepared {
    const uint8_t* rows;
    uint32_t background;
    uint32_t flip;
  };
  std::array<Prepared, 320> prepared;
  static constexpr uint8_t kBlankRows[32] = {};
  for (uint32_t c = 0; c < count; ++c) {
    const machine::CellGlyph cell = decoder.Glyph(cells[2 * c], cells[2 * c + 1]);
    const uint32_t bg = kSpread[slotOf[cell.background]];
    prepared[c] = {cell.hidden ? kBlankRows : cell.rows, bg, kSpread[slotOf[cell.foreground]] ^ bg};
  }
  for (uint32_t rowScan = 0; rowScan < cellHeight; ++rowScan) {
    uint8_t* line = out + rowScan * rowBytes;
    for (uint32_t c = 0; c < count; ++c) {
      const Prepared& p = prepared[c];
      const uint32_t dots = p.background ^ (p.flip & kInk[p.rows[rowScan]]);
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(line + c * kBytesPerCell, &dots, kBytesPerCell);
      } else {
        for (uint32_t b = 0; b < kBytesPerCell; ++b)
          line[c * kBytesPerCell + b] = static_cast<uint8_t>(dots >> (8 * b));
      }
    }
  }
}

// Packs one row of colour slots at `bits` a pixel, the leftmost in the high bits.
void PackSlots(const uint8_t* slots, uint32_t count, int bits, uint8_t* out) {
  if (bits == 8) {
    std::memcpy(out, slots, count);
    return;
  }
  const int perByte = 8 / bits;
  const uint32_t bytes =
      (count + static_cast<uint32_t>(perByte) - 1) / static_cast<uint32_t>(perByte);
  std::memset(out, 0, bytes);
  for (uint32_t i = 0; i < count; ++i) {
    const int shift = 8 - bits * (static_cast<int>(i % static_cast<uint32_t>(perByte)) + 1);
    out[i / static_cast<uint32_t>(perByte)] |= static_cast<uint8_t>(slots[i] << shift);
  }
}

// Text cells nine dots wide, as the card draws them in 9-dot mode: the ninth dot repeats the eighth
// for the line-drawing characters C0h-DFh when line graphics are on, and is the background for
// every other character. Drawn a dot at a time into `slots` and packed; only pieces that ask for
// 9-pixel letters take this way.
void DrawNineDotLines(const machine::TextCellDecoder& decoder, const uint8_t* cells, uint32_t count,
                      uint32_t cellHeight, uint32_t rowBytes, const std::array<uint8_t, 16>& slotOf,
                      bool lineGraphics, int bits, std::vector<uint8_t>& slots, uint8_t* out) {
  static constexpr uint8_t kBlankRows[32] = {};
  for (uint32_t rowScan = 0; rowScan < cellHeight; ++rowScan) {
    for (uint32_t c = 0; c < count; ++c) {
      const uint8_t code = cells[2 * c];
      const machine::CellGlyph cell = decoder.Glyph(code, cells[2 * c + 1]);
      const uint8_t glyph = (cell.hidden ? kBlankRows : cell.rows)[rowScan];
      const uint8_t fg = slotOf[cell.foreground];
      const uint8_t bg = slotOf[cell.background];
      uint8_t* dot = &slots[9 * c];
      for (int k = 0; k < 8; ++k)
        dot[k] = (glyph << k) & 0x80 ? fg : bg;
      const bool repeats = lineGraphics && code >= 0xC0 && code <= 0xDF;
      dot[8] = repeats && (glyph & 1) ? fg : bg;
    }
    PackSlots(slots.data(), 9 * count, bits, out + rowScan * rowBytes);
  }
}

// The text layout: cells through the VGA's cell decoding.
class TextPicture final : public Picture {
 public:
  TextPicture(const machine::Vga& vga, const Canvas& canvas, uint16_t palette);
  void DrawCanvasRow(int32_t row, uint8_t* lines) override;

 private:
  void ReadCells(int32_t row) {
    ReadRow(row);
    ApplyTextPalette(palette_, cells_.data(), canvas_.rowStride);
  }

  machine::TextCellDecoder decoder_;
  uint16_t palette_;
  std::array<uint8_t, 16> registerSlot_{};
  bool nineDots_;
  bool lineGraphics_;
  std::vector<uint8_t> slots_;  // one row of dots, for 9-dot cells
};

uint32_t DotsPerCell(const machine::Vga& vga) {
  return vga.sequencer().clockingMode.eightDotChars() ? 8u : 9u;
}

TextPicture::TextPicture(const machine::Vga& vga, const Canvas& canvas, uint16_t palette)
    : Picture(canvas, uint32_t{canvas.width} * DotsPerCell(vga),
              machine::TextCellDecoder(vga, machine::BlinkPhase::kShown).CellHeight()),
      decoder_(vga, machine::BlinkPhase::kShown),
      palette_(palette),
      nineDots_(DotsPerCell(vga) == 9),
      lineGraphics_(vga.attribute().modeControl.lineGraphicsEnable()),
      slots_(nineDots_ ? width_ : 0) {
  const uint32_t cellHeight = linesPerCanvasRow_;
  // Which glyphs have a set dot, and which a clear one, on the scan lines a cell shows, in each
  // of the two fonts attribute bit 3 chooses between.
  std::array<std::array<bool, 256>, 2> hasInk{};
  std::array<std::array<bool, 256>, 2> hasBlank{};
  for (int font = 0; font < 2; ++font) {
    for (unsigned code = 0; code < 256; ++code) {
      for (uint32_t rowScan = 0; rowScan < cellHeight; ++rowScan) {
        const uint8_t glyph =
            decoder_.Decode(static_cast<uint8_t>(code), font ? 0x08 : 0x00, rowScan).glyph;
        hasInk[font][code] = hasInk[font][code] || glyph != 0;
        hasBlank[font][code] = hasBlank[font][code] || glyph != 0xFF;
      }
      // A ninth dot that does not repeat the eighth is always the background.
      if (nineDots_ && !(lineGraphics_ && code >= 0xC0 && code <= 0xDF))
        hasBlank[font][code] = true;
    }
  }
  // The colours the picture shows: a cell's foreground where its glyph has a dot, its background
  // where it has a gap.
  std::array<bool, 256> inkOf{};
  std::array<bool, 256> blankOf{};
  for (int32_t row = 0; row < canvas_.rowCount; ++row) {
    ReadCells(row);
    for (uint32_t c = 0; c < canvas_.width; ++c) {
      const uint8_t code = cells_[2 * c];
      const uint8_t attribute = cells_[2 * c + 1];
      const int font = (attribute & 0x08) ? 1 : 0;
      inkOf[attribute] = inkOf[attribute] || hasInk[font][code];
      blankOf[attribute] = blankOf[attribute] || hasBlank[font][code];
    }
  }
  std::vector<bool> shown(16);
  for (unsigned attribute = 0; attribute < 256; ++attribute) {
    const machine::CellLine cell = decoder_.Decode(0, static_cast<uint8_t>(attribute), 0);
    shown[cell.foreground] = shown[cell.foreground] || inkOf[attribute];
    shown[cell.background] = shown[cell.background] || blankOf[attribute];
  }
  std::vector<machine::DacColour> colours(16);
  for (uint8_t reg = 0; reg < 16; ++reg)
    colours[reg] = machine::AttributeColour(vga, reg);
  TakeColours(shown, colours);
  bitDepth_ = std::min(bitDepth_, 4);  // 16 registers at most: never 8 bits
  std::copy_n(slotOf_.begin(), 16, registerSlot_.begin());
}

void TextPicture::DrawCanvasRow(int32_t row, uint8_t* lines) {
  ReadCells(row);
  const uint32_t rowBytes = RowBytes();
  if (nineDots_) {
    DrawNineDotLines(decoder_, cells_.data(), canvas_.width, linesPerCanvasRow_, rowBytes,
                     registerSlot_, lineGraphics_, bitDepth_, slots_, lines);
    return;
  }
  switch (bitDepth_) {
    case 1:
      DrawLines<1>(decoder_, cells_.data(), canvas_.width, linesPerCanvasRow_, rowBytes,
                   registerSlot_, lines);
      break;
    case 2:
      DrawLines<2>(decoder_, cells_.data(), canvas_.width, linesPerCanvasRow_, rowBytes,
                   registerSlot_, lines);
      break;
    default:
      DrawLines<4>(decoder_, cells_.data(), canvas_.width, linesPerCanvasRow_, rowBytes,
                   registerSlot_, lines);
      break;
  }
}

// The pixel layout of the MCGA kind: each canvas byte one dot, the colour register it names.
class PixelPicture final : public Picture {
 public:
  PixelPicture(const machine::Vga& vga, const Canvas& canvas)
      : Picture(canvas, canvas.width, 1), slots_(canvas.width) {
    const std::vector<bool> shown = ValuesShown(canvas_.width);
    std::vector<machine::DacColour> colours(256);
    for (unsigned value = 0; value < 256; ++value)
      colours[value] = machine::PixelColour(vga, static_cast<uint8_t>(value));
    TakeColours(shown, colours);
  }

  void DrawCanvasRow(int32_t row, uint8_t* lines) override {
    ReadRow(row);
    for (uint32_t x = 0; x < canvas_.width; ++x)
      slots_[x] = slotOf_[cells_[x]];
    PackSlots(slots_.data(), width_, bitDepth_, lines);
  }

 private:
  std::vector<uint8_t> slots_;
};

// The block layout of the VGA kind: each cell's 8 bytes a block 2 dots wide and 4 lines tall,
// left to right and top to bottom, each a 16-colour value through the attribute palette.
class BlockPicture final : public Picture {
 public:
  BlockPicture(const machine::Vga& vga, const Canvas& canvas)
      : Picture(canvas, uint32_t{canvas.width} * 2u, 4), slots_(width_) {
    const uint8_t planes = vga.attribute().colorPlaneEnable.colorPlaneEnable();
    const std::vector<bool> shown = ValuesShown(canvas_.rowStride);
    // The planes hold four bits of each value, and the colour plane enable masks them.
    std::vector<machine::DacColour> colours(256);
    for (unsigned value = 0; value < 256; ++value)
      colours[value] = machine::AttributeColour(vga, static_cast<uint8_t>(value & 0x0F & planes));
    TakeColours(shown, colours);
  }

  void DrawCanvasRow(int32_t row, uint8_t* lines) override {
    ReadRow(row);
    const uint32_t rowBytes = RowBytes();
    for (uint32_t line = 0; line < 4; ++line) {
      for (uint32_t c = 0; c < canvas_.width; ++c) {
        slots_[2 * c] = slotOf_[cells_[8 * c + 2 * line]];
        slots_[2 * c + 1] = slotOf_[cells_[8 * c + 2 * line + 1]];
      }
      PackSlots(slots_.data(), width_, bitDepth_, lines + line * rowBytes);
    }
  }

 private:
  std::vector<uint8_t> slots_;
};

}  // namespace

Picture::Picture(const Canvas& canvas, uint32_t width, uint32_t linesPerCanvasRow)
    : canvas_(canvas),
      width_(width),
      height_(static_cast<uint32_t>(std::max(canvas.rowCount, 0)) * linesPerCanvasRow),
      linesPerCanvasRow_(linesPerCanvasRow),
      cells_(canvas.rowStride),
      // An even length covering the row from an even offset, as the driver moves only those.
      moved_(canvas.rowStride + 2) {}

void Picture::ReadRow(int32_t row) {
  const uint32_t offset = static_cast<uint32_t>(row) * canvas_.rowStride;
  const uint32_t skip = offset & 1u;
  const auto span = static_cast<uint16_t>((canvas_.rowStride + skip + 1u) & ~1u);
  XmsRead(offset - skip, canvas_.handle, span, moved_.data());
  if (xmsError == 0)
    std::memcpy(cells_.data(), moved_.data() + skip, canvas_.rowStride);
}

std::vector<bool> Picture::ValuesShown(uint32_t bytesPerRow) {
  std::vector<bool> shown(256);
  for (int32_t row = 0; row < canvas_.rowCount; ++row) {
    ReadRow(row);
    for (uint32_t i = 0; i < bytesPerRow; ++i)
      shown[cells_[i]] = true;
  }
  return shown;
}

void Picture::TakeColours(const std::vector<bool>& shown,
                          const std::vector<machine::DacColour>& colours) {
  // Values that show the same colour share one entry (the Grey palette makes many alike).
  colours_.clear();
  for (size_t value = 0; value < shown.size(); ++value) {
    if (!shown[value])
      continue;
    const machine::DacColour dac = colours[value];
    const PngColour colour{machine::Dac::Expand(dac.red), machine::Dac::Expand(dac.green),
                           machine::Dac::Expand(dac.blue)};
    const auto same = std::find_if(colours_.begin(), colours_.end(), [&](const PngColour& c) {
      return c.red == colour.red && c.green == colour.green && c.blue == colour.blue;
    });
    slotOf_[value] = static_cast<uint8_t>(same - colours_.begin());
    if (same == colours_.end())
      colours_.push_back(colour);
  }
  if (colours_.empty())
    colours_.push_back({});
  const size_t n = colours_.size();
  bitDepth_ = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
}

std::unique_ptr<Picture> MakePicture(const machine::Vga& vga, const Canvas& canvas,
                                     uint16_t palette) {
  switch (canvas.layout) {
    case CanvasLayout::pixelLayout:
      return std::make_unique<PixelPicture>(vga, canvas);
    case CanvasLayout::blockLayout:
      return std::make_unique<BlockPicture>(vga, canvas);
    case CanvasLayout::textLayout:
      break;
  }
  return std::make_unique<TextPicture>(vga, canvas, palette);
}

}  // namespace zentil::host
