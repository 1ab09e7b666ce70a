#include "host/export/canvas_picture.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "machine/vga/vga.h"
#include "platform/xms.h"
#include "viewer/text_frame.h"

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

}  // namespace

CanvasPicture::CanvasPicture(const machine::Vga& vga, const Canvas& canvas, uint16_t palette)
    : decoder_(vga, machine::BlinkPhase::kShown),
      canvas_(canvas),
      palette_(palette),
      cellHeight_(decoder_.CellHeight()),
      width_(uint32_t{canvas.width} * 8u),
      height_(static_cast<uint32_t>(std::max(canvas.rowCount, 0)) * cellHeight_),
      cells_(canvas.rowStride) {
  // Which glyphs have a set dot, and which a clear one, on the scan lines a cell shows, in each
  // of the two fonts attribute bit 3 chooses between.
  std::array<std::array<bool, 256>, 2> hasInk{};
  std::array<std::array<bool, 256>, 2> hasBlank{};
  for (int font = 0; font < 2; ++font) {
    for (unsigned code = 0; code < 256; ++code) {
      for (uint32_t rowScan = 0; rowScan < cellHeight_; ++rowScan) {
        const uint8_t glyph =
            decoder_.Decode(static_cast<uint8_t>(code), font ? 0x08 : 0x00, rowScan).glyph;
        hasInk[font][code] = hasInk[font][code] || glyph != 0;
        hasBlank[font][code] = hasBlank[font][code] || glyph != 0xFF;
      }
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
  std::array<bool, 16> shown{};
  for (unsigned attribute = 0; attribute < 256; ++attribute) {
    const machine::CellLine cell = decoder_.Decode(0, static_cast<uint8_t>(attribute), 0);
    shown[cell.foreground] = shown[cell.foreground] || inkOf[attribute];
    shown[cell.background] = shown[cell.background] || blankOf[attribute];
  }
  // Registers that show the same colour share one entry (the Grey palette makes many alike).
  for (uint8_t reg = 0; reg < 16; ++reg) {
    if (!shown[reg])
      continue;
    const machine::DacColour dac = machine::AttributeColour(vga, reg);
    const PngColour colour{machine::Dac::Expand(dac.red), machine::Dac::Expand(dac.green),
                           machine::Dac::Expand(dac.blue)};
    const auto same = std::find_if(colours_.begin(), colours_.end(), [&](const PngColour& c) {
      return c.red == colour.red && c.green == colour.green && c.blue == colour.blue;
    });
    slotOf_[reg] = static_cast<uint8_t>(same - colours_.begin());
    if (same == colours_.end())
      colours_.push_back(colour);
  }
  if (colours_.empty())
    colours_.push_back({});
  bitDepth_ = colours_.size() <= 2 ? 1 : colours_.size() <= 4 ? 2 : 4;
}

void CanvasPicture::ReadCells(int32_t row) {
  const uint32_t bytes = canvas_.rowStride;
  XmsRead(static_cast<uint32_t>(row) * bytes, canvas_.handle, static_cast<uint16_t>(bytes),
          cells_.data());
  ApplyTextPalette(palette_, cells_.data(), bytes);
}

void CanvasPicture::DrawCanvasRow(int32_t row, uint8_t* rows) {
  ReadCells(row);
  switch (bitDepth_) {
    case 1:
      DrawLines<1>(decoder_, cells_.data(), canvas_.width, cellHeight_, RowBytes(), slotOf_, rows);
      break;
    case 2:
      DrawLines<2>(decoder_, cells_.data(), canvas_.width, cellHeight_, RowBytes(), slotOf_, rows);
      break;
    default:
      DrawLines<4>(decoder_, cells_.data(), canvas_.width, cellHeight_, RowBytes(), slotOf_, rows);
      break;
  }
}

}  // namespace zentil::host
