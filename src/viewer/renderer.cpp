#include "viewer/renderer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "platform/xms.h"
#include "state/settings.h"

namespace zentil {

const std::array<uint8_t, kBlankBlockBytes> blankBlock{};
namespace {
DacTable registers{};
}  // namespace
const DacTable& registerCopy = registers;
const Font* blockFont = &ViewerFont;
ViewRecord View;

namespace {

constexpr uint16_t kRowStartBytes = 480;
constexpr uint16_t kBlockRowStartBytes = 1280;
constexpr uint8_t kFirstBlendRegister = 16;
constexpr uint8_t kLastBlendRegister = 254;

// --- The block layout's fixed patterns ----------------------------------------------------------

enum class BlockKind : uint8_t { kSampled, kPattern, kNothing };

struct BlockRule {
  BlockKind kind = BlockKind::kSampled;
  uint8_t foregroundMask = 0;  // bit k set: byte k of the block is the foreground colour
};

// Four pixel rows from the top, each as its left and its right pixel: F foreground, B background.
constexpr uint8_t MaskOf(std::string_view rows) {
  uint8_t mask = 0;
  size_t k = 0;
  for (const char c : rows) {
    if (c == '/')
      continue;
    if (c == 'F')
      mask = static_cast<uint8_t>(mask | (1u << k));
    ++k;
  }
  return mask;
}

constexpr std::array<BlockRule, 256> MakeBlockRules() {
  std::array<BlockRule, 256> rules{};
  const auto pattern = [&rules](uint8_t code, std::string_view rows) {
    rules[code] = {BlockKind::kPattern, MaskOf(rows)};
  };
  pattern(221, "FB/FB/FB/FB");            // ▌
  pattern(222, "BF/BF/BF/BF");            // ▐
  pattern(176, "BB/BF/BB/FB");            // ░
  pattern(177, "BF/FB/BF/FB");            // ▒
  pattern(178, "FF/BF/FF/FB");            // ▓
  pattern(36, "BF/FB/BF/FB");             // $
  pattern(83, "BF/FB/BF/FB");             // S
  pattern(39, "BF/BB/BB/BB");             // '
  pattern(34, "FF/BB/BF/FB");             // "
  pattern(253, "FF/BB/BB/BB");            // ²
  pattern(46, "BB/BB/BB/FB");             // .
  pattern(44, "BB/BB/BB/BF");             // ,
  pattern(254, "BB/FF/FF/BB");            // ■
  pattern(47, "BF/BF/FB/FB");             // /
  pattern(92, "FB/FB/BF/BF");             // backslash
  pattern(40, "BF/FB/FB/BF");             // (
  pattern(41, "FB/BF/BF/FB");             // )
  pattern(126, "FF/BB/BB/BB");            // ~
  pattern(95, "BB/BB/BB/FF");             // _
  rules[124] = {BlockKind::kNothing, 0};  // |
  rules[179] = {BlockKind::kNothing, 0};  // │
  return rules;
}

constexpr std::array<BlockRule, 256> kBlockRules = MakeBlockRules();

// The glyph rows a sampled block takes for its four pixel rows.
constexpr std::array<uint8_t, 4> kSampledGlyphRows{0, 3, 7, 11};

// The left pixel follows the second glyph pixel from the right, the right pixel any of the three
// rightmost.
constexpr uint8_t kLeftPixelBits = 0x02;
constexpr uint8_t kRightPixelBits = 0x07;

uint8_t SampledMask(uint8_t ch, const Font& font) {
  uint8_t mask = 0;
  for (size_t y = 0; y < kSampledGlyphRows.size(); ++y) {
    const uint8_t row = font[ch * 16u + kSampledGlyphRows[y]];
    if ((row & kLeftPixelBits) != 0)
      mask = static_cast<uint8_t>(mask | (1u << (2 * y)));
    if ((row & kRightPixelBits) != 0)
      mask = static_cast<uint8_t>(mask | (1u << (2 * y + 1)));
  }
  return mask;
}

// --- The pixel layout's blends ------------------------------------------------------------------

// A colour as one number, red | green << 8 | blue << 16, so that a cell's colours travel in
// registers and three components mix in one operation.
using PackedColour = uint32_t;

constexpr PackedColour Pack(DacColour c) {
  return (c.red | uint32_t{c.green} << 8 | uint32_t{c.blue} << 16) & 0x3F3F3F;
}

constexpr DacColour Unpack(PackedColour p) {
  return {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p >> 16)};
}

// `registerCopy` with each register as one PackedColour, kept with it: what the cells compare
// and mix.
std::array<PackedColour, 256> registerColours{};

// The colour registers hold 6-bit components.
PackedColour RegisterColour(unsigned index) {
  return registerColours[index & 0xFF];
}

// (bShare × B + fShare × F) div (bShare + fShare), component by component, for shares adding up
// to 2 or 3. A component is at most 63, so no weighted sum reaches into the next one.
PackedColour Mix(PackedColour b, PackedColour f, uint32_t bShare, uint32_t fShare) {
  const uint32_t sum = bShare * b + fShare * f;
  if (bShare + fShare == 2)
    return (sum >> 1) & 0x7F7F7F;
  return (sum & 0xFF) / 3 | ((sum >> 8) & 0xFF) / 3 << 8 | ((sum >> 16) & 0xFF) / 3 << 16;
}

struct PackedBlend {
  PackedColour upper = 0;
  PackedColour lower = 0;
  bool ownLower = false;
};

[[gnu::always_inline]] inline PackedBlend Blend(uint8_t ch, PackedColour f, PackedColour b,
                                                bool rows25) {
  PackedBlend blend;
  switch (ch) {
    case 0:
    case 32:
    case 250:
    case 255:
      blend.upper = b;
      break;
    case 176:  // ░
      blend.upper = Mix(b, f, 2, 1);
      break;
    case 177:  // ▒
      blend.upper = Mix(b, f, 1, 1);
      break;
    case 178:  // ▓
      blend.upper = Mix(b, f, 1, 2);
      break;
    case 220:  // ▄
    case 46:   // .
      blend.upper = rows25 ? b : Mix(b, f, 1, 1);
      blend.lower = rows25 ? f : blend.upper;
      blend.ownLower = true;
      return blend;
    case 223:  // ▀
    case 254:  // ■
      blend.upper = rows25 ? f : Mix(b, f, 1, 1);
      blend.lower = rows25 ? b : blend.upper;
      blend.ownLower = true;
      return blend;
    default:
      blend.upper = Mix(b, f, 1, 1);
      break;
  }
  blend.lower = blend.upper;
  return blend;
}

// Registers found or allocated, by colour: the register the full search found for the colour
// (the first of 0 .. nextPaletteIndex − 1 holding it). An entry holds while its register still
// holds the colour and lies below nextPaletteIndex: registers are written only by allocation,
// and a colour is allocated only where no register below nextPaletteIndex holds it, so no lower
// register comes to hold it meanwhile. Art changes blends with nearly every run of cells.
struct FoundRegister {
  PackedColour colour = ~PackedColour{0};  // no colour
  uint8_t reg = 0;
};
constexpr size_t kFoundRegisters = 1024;
std::array<FoundRegister, kFoundRegisters> foundRegisters;

FoundRegister& FoundRegisterOf(PackedColour u) {
  return foundRegisters[(u * 0x9E3779B1u) >> 22];
}

// The two registers a cell's class of code, colour registers and row count gave, while no
// register has been allocated or copied since and the search reaches as far: art draws the same
// few blends cell after cell.
struct KnownBlend {
  uint32_t key = 0;  // 0: nothing kept here (every key has bit 31 set)
  uint32_t epoch = 0;
  uint8_t upper = 0;
  uint8_t lower = 0;
};
constexpr size_t kKnownBlends = 1024;
std::array<KnownBlend, kKnownBlends> knownBlends;

// Allocations and register copies so far: a blend kept from before the last of them may now
// come out otherwise.
uint32_t registerEpoch = 1;

void NewRegisterEpoch() {
  if (++registerEpoch == 0) {
    // After four thousand million: no blend kept may outlive its epoch.
    knownBlends.fill(KnownBlend{});
    registerEpoch = 1;
  }
}

uint8_t FindOrAllocateUpper(PackedColour u) {
  FoundRegister& found = FoundRegisterOf(u);
  const unsigned searched = Settings.nextPaletteIndex;
  unsigned i = searched;
  if (found.colour == u && RegisterColour(found.reg) == u) [[likely]] {
    if (found.reg < searched)
      return found.reg;
    // No register below the one found holds the colour, and that one now lies past the search:
    // the colour is allocated afresh.
  } else {
    i = 0;
  }
  for (; i < searched; ++i) {
    if (registerColours[i] == u)
      break;
  }
  uint8_t reg = 0;
  if (i < searched) {
    reg = static_cast<uint8_t>(i);
  } else {
    reg = Settings.nextPaletteIndex;
    const DacColour c = Unpack(u);
    WriteDacEntry(reg, c.red, c.green, c.blue);
    registers[reg * 3u] = c.red;
    registers[reg * 3u + 1] = c.green;
    registers[reg * 3u + 2] = c.blue;
    registerColours[reg] = u;
    NewRegisterEpoch();
    Settings.nextPaletteIndex =
        reg >= kLastBlendRegister ? kFirstBlendRegister : static_cast<uint8_t>(reg + 1);
  }
  found = {u, reg};
  return reg;
}

uint8_t FindLower(PackedColour l, uint8_t upper) {
  for (unsigned i = 16; i-- > 0;) {
    if (RegisterColour(i) == l)
      return static_cast<uint8_t>(i);
  }
  return upper;
}

// --- Placing ------------------------------------------------------------------------------------

// Byte k of kMaskBytes[m] is FFh where bit k of m is set: a cell's 8 bytes from its foreground
// mask in one operation.
constexpr std::array<uint64_t, 256> kMaskBytes = [] {
  std::array<uint64_t, 256> t{};
  for (unsigned m = 0; m < 256; ++m) {
    for (unsigned k = 0; k < 8; ++k) {
      if ((m >> k) & 1)
        t[m] |= uint64_t{0xFF} << (8 * k);
    }
  }
  return t;
}();

// The foreground mask of every code in the viewer's own font, worked out at the first cell of
// the first pass (bit 8 set: the code writes nothing). Other fonts, those that files bring, are
// sampled cell by cell.
constexpr uint16_t kWritesNothing = 0x100;
const std::array<uint16_t, 256>& ViewerFontMasks() {
  static const std::array<uint16_t, 256> masks = [] {
    std::array<uint16_t, 256> t{};
    for (unsigned ch = 0; ch < 256; ++ch) {
      const BlockRule rule = kBlockRules[ch];
      t[ch] = rule.kind == BlockKind::kNothing ? kWritesNothing
              : rule.kind == BlockKind::kPattern
                  ? rule.foregroundMask
                  : SampledMask(static_cast<uint8_t>(ch), ViewerFont);
    }
    return t;
  }();
  return masks;
}

void PlaceBlock(uint8_t* row, int32_t column, uint8_t ch, const CursorState& c) {
  uint16_t mask = 0;
  if (blockFont == &ViewerFont) [[likely]] {
    mask = ViewerFontMasks()[ch];
  } else {
    const BlockRule rule = kBlockRules[ch];
    mask = rule.kind == BlockKind::kNothing   ? kWritesNothing
           : rule.kind == BlockKind::kPattern ? rule.foregroundMask
                                              : SampledMask(ch, *blockFont);
  }
  if (mask == kWritesNothing)
    return;
  const uint64_t f = c.foreground * 0x0101010101010101u;
  const uint64_t b = c.background * 0x0101010101010101u;
  const uint64_t ink = kMaskBytes[mask & 0xFF];
  uint64_t block = (f & ink) | (b & ~ink);
  // Byte k of the word is byte k of the cell.
  if constexpr (std::endian::native == std::endian::big)
    block = __builtin_bswap64(block);
  std::memcpy(row + 8 * column, &block, sizeof block);
}

// The codes that blend alike: 0 the background alone, 1 to 3 the shades, 4 and 5 the lower and
// upper halves (and what shows like them), 6 the foreground alone (█), 7 the even mix of the rest.
constexpr std::array<uint8_t, 256> kBlendClasses = [] {
  std::array<uint8_t, 256> t{};
  t.fill(7);
  t[0] = t[32] = t[250] = t[255] = 0;
  t[176] = 1;
  t[177] = 2;
  t[178] = 3;
  t[220] = t[46] = 4;
  t[223] = t[254] = 5;
  t[219] = 6;
  return t;
}();

// Works out the blend of `key` for cell code `ch` and keeps it in `known`. Apart from the cell's
// way, which meets a kept blend nearly every time and so needs no registers of its own.
[[gnu::noinline]] void KeepBlend(KnownBlend& known, uint32_t key, uint8_t ch, const CursorState& c,
                                 bool rows25) {
  uint8_t upper = c.foreground;
  uint8_t lower = c.foreground;
  if (ch != 219) {  // █ is the foreground register itself
    const PackedBlend blend =
        Blend(ch, RegisterColour(c.foreground), RegisterColour(c.background), rows25);
    upper = FindOrAllocateUpper(blend.upper);
    lower = blend.ownLower ? FindLower(blend.lower, upper) : upper;
  }
  // An allocation just now makes the blend hold from here on.
  known = {key, registerEpoch, upper, lower};
}

// The "Text" palette draws the whole pass light grey on black, whatever the colour sequences say.
void ApplyTextPalette(CursorState& c) {
  if (View.palette == 2) {
    c.foreground = 7;
    c.background = 0;
  }
}

// What a cell's key holds but its code's kind of blend and the search's reach.
uint32_t BlendKeyBase(const CursorState& c, bool rows25) {
  return uint32_t{c.foreground} << 3 | uint32_t{c.background} << 11 | uint32_t{rows25} << 19 |
         1u << 31;
}

[[gnu::always_inline]] inline void PlaceBlend(uint8_t* row, int32_t column, uint16_t width,
                                              uint8_t ch, const CursorState& c, bool rows25,
                                              uint32_t keyBase) {
  const uint32_t key = keyBase | kBlendClasses[ch] | uint32_t{Settings.nextPaletteIndex} << 20;
  KnownBlend& known = knownBlends[(key * 0x9E3779B1u) >> 22];
  if (known.key != key || known.epoch != registerEpoch) [[unlikely]]
    KeepBlend(known, key, ch, c, rows25);
  row[column] = known.upper;
  row[width + column] = known.lower;
}

void PlacePixels(uint8_t* row, int32_t column, uint16_t width, uint8_t ch, CursorState& c) {
  ApplyTextPalette(c);
  const bool rows25 = View.canvas.rows25 != 0;
  PlaceBlend(row, column, width, ch, c, rows25, BlendKeyBase(c, rows25));
}

// The buffer starts from the canvas row the cursor enters when that row was written before, so
// that what was drawn there stays where the new cells do not fall. A row past every row written
// starts empty: it holds nothing but zeros, or, in the pixel layout at one pixel row a line, the
// lower pixels of the row above, which the row's own cells replace.
void LoadRow() {
  ViewRecord& v = View;
  RowBuffer& rb = v.rowBuffer;
  if (rb.bufferedRow >= rb.writtenRows)
    return;
  const uint32_t width = v.canvas.width;
  const uint32_t count = v.canvas.layout == CanvasLayout::blockLayout ? 8 * width : 2 * width;
  const uint64_t offset = uint64_t(uint32_t(rb.bufferedRow)) * v.canvas.rowStride;
  // Past everything written the canvas is zero, as the buffer is already; past the block's end
  // nothing can be read.
  if (offset >= v.dirtyEnd || offset + count > v.blockBytes)
    return;
  XmsRead(static_cast<uint32_t>(offset), v.canvas.handle, static_cast<uint16_t>(count),
          rb.bytes.data());
}

void EnterRow() {
  FlushRow();
  View.rowBuffer.bufferedRow = View.cursor.row;
  LoadRow();
}

void FlushIfRowChanged() {
  if (View.cursor.row != View.rowBuffer.bufferedRow)
    EnterRow();
}

}  // namespace

void ReadRegisterCopy() {
  ReadDacTable(registers);
  for (unsigned i = 0; i < registerColours.size(); ++i) {
    const uint8_t* e = &registerCopy[i * 3u];
    registerColours[i] = Pack({e[0], e[1], e[2]});
  }
  foundRegisters.fill(FoundRegister{});
  NewRegisterEpoch();
}

bool BlockCell(uint8_t ch, uint8_t foreground, uint8_t background, const Font& font,
               std::array<uint8_t, 8>& block) {
  const BlockRule rule = kBlockRules[ch];
  if (rule.kind == BlockKind::kNothing)
    return false;
  const uint8_t mask =
      rule.kind == BlockKind::kPattern ? rule.foregroundMask : SampledMask(ch, font);
  for (size_t k = 0; k < block.size(); ++k)
    block[k] = (mask >> k) & 1 ? foreground : background;
  return true;
}

PixelBlend BlendCell(uint8_t ch, DacColour f, DacColour b, bool rows25) {
  const PackedBlend blend = Blend(ch, Pack(f), Pack(b), rows25);
  return {Unpack(blend.upper), Unpack(blend.lower), blend.ownLower};
}

uint8_t UpperRegister(DacColour u) {
  return FindOrAllocateUpper(Pack(u));
}

uint8_t LowerRegister(DacColour l, uint8_t upper) {
  return FindLower(Pack(l), upper);
}

void WrapBeforeCell() {
  View.cursor.column = 0;
  AdvanceLines(1);
}

void ChangeBufferedRow() {
  EnterRow();
}

void PlaceGraphicsCell(uint8_t ch) {
  ViewRecord& v = View;
  uint8_t* row = v.rowBuffer.bytes.data();
  if (v.canvas.layout == CanvasLayout::blockLayout)
    PlaceBlock(row, v.cursor.column, ch, v.cursor);
  else
    PlacePixels(row, v.cursor.column, v.canvas.width, ch, v.cursor);
}

void PlaceGraphicsCells(const uint8_t* codes, uint32_t count) {
  ViewRecord& v = View;
  CursorState& c = v.cursor;
  uint8_t* row = v.rowBuffer.bytes.data();
  const int32_t column = c.column;
  if (v.canvas.layout == CanvasLayout::blockLayout) {
    if (blockFont != &ViewerFont) {
      for (uint32_t k = 0; k < count; ++k)
        PlaceBlock(row, column + static_cast<int32_t>(k), codes[k], c);
    } else {
      // PlaceBlock's work for the viewer's font, with the colours' words made once.
      const std::array<uint16_t, 256>& masks = ViewerFontMasks();
      const uint64_t f = c.foreground * 0x0101010101010101u;
      const uint64_t b = c.background * 0x0101010101010101u;
      uint8_t* cell = row + 8 * column;
      for (uint32_t k = 0; k < count; ++k, cell += 8) {
        const uint16_t mask = masks[codes[k]];
        if (mask == kWritesNothing)
          continue;
        const uint64_t ink = kMaskBytes[mask & 0xFF];
        uint64_t block = (f & ink) | (b & ~ink);
        if constexpr (std::endian::native == std::endian::big)
          block = __builtin_bswap64(block);
        std::memcpy(cell, &block, sizeof block);
      }
    }
  } else {
    ApplyTextPalette(c);
    const bool rows25 = v.canvas.rows25 != 0;
    const uint16_t width = v.canvas.width;
    const uint32_t keyBase = BlendKeyBase(c, rows25);
    for (uint32_t k = 0; k < count; ++k)
      PlaceBlend(row, column + static_cast<int32_t>(k), width, codes[k], c, rows25, keyBase);
  }
  c.column = column + static_cast<int32_t>(count);
}

void WrapAfterCell() {
  View.cursor.column = 0;
  AdvanceLines(1);
  ZeroRowStart();
  FlushIfRowChanged();
}

void FlushRow() {
  ViewRecord& v = View;
  const uint32_t width = v.canvas.width;
  const uint32_t count = v.canvas.layout == CanvasLayout::blockLayout ? 8 * width : 2 * width;
  RowBuffer& rb = v.rowBuffer;
  WriteCanvas(uint64_t(uint32_t(rb.bufferedRow)) * v.canvas.rowStride, static_cast<uint16_t>(count),
              rb.bytes.data());
  rb.writtenRows = std::max(rb.writtenRows, rb.bufferedRow + 1);
  std::memset(rb.bytes.data(), 0, 8 * width);
}

void AdvanceLines(int32_t lines) {
  CursorState& c = View.cursor;
  const int64_t row = int64_t{c.row} + int64_t{lines} * View.lineStep;
  c.row = static_cast<int32_t>(std::min<int64_t>(row, kCursorLimit));
}

void ZeroRowStart() {
  const ViewRecord& v = View;
  ZeroCanvas(uint64_t(uint32_t(v.cursor.row)) * v.canvas.rowStride,
             v.canvas.layout == CanvasLayout::blockLayout ? kBlockRowStartBytes : kRowStartBytes);
}

void ZeroCanvas(uint64_t offset, uint16_t count) {
  if (offset >= View.dirtyEnd)
    return;
  WriteCanvas(offset, count, blankBlock.data());
}

void WriteCanvas(uint64_t offset, uint16_t count, const uint8_t* source) {
  ViewRecord& v = View;
  if (offset + count > v.blockBytes)
    return;
  XmsWrite(static_cast<uint32_t>(offset), v.canvas.handle, count, source);
  if (source != blankBlock.data())
    v.dirtyEnd = std::max(v.dirtyEnd, offset + count);
}

}  // namespace zentil
