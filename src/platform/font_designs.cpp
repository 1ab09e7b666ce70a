#include "platform/font_designs.h"

#include <algorithm>

#include "platform/font_design_data.h"

namespace zentil {

namespace {

const uint8_t* RowsOf(const CodePageGlyphs& page, uint8_t cellHeight) {
  switch (cellHeight) {
    case 16:
      return page.rows16;
    case 14:
      return page.rows14;
    case 8:
      return page.rows8;
    default:
      return nullptr;
  }
}

void DrawCodePage(const CodePageGlyphs& page, uint8_t cellHeight, std::span<uint8_t> glyphs) {
  const uint8_t* rows = RowsOf(page, cellHeight);
  if (rows == nullptr)
    return;
  size_t next = 0;
  for (size_t code = 0; code < 256; ++code) {
    if ((page.ownGlyphs[code / 8] >> (code % 8) & 1) == 0)
      continue;
    for (size_t line = 0; line < cellHeight; ++line)
      glyphs[code * cellHeight + line] = rows[next * cellHeight + line];
    ++next;
  }
}

void DrawAmiga(uint8_t cellHeight, std::span<uint8_t> glyphs) {
  for (size_t code = 0; code < 256; ++code) {
    for (uint8_t line = 0; line < cellHeight; ++line)
      glyphs[code * cellHeight + line] = kAmigaDesign[code * 8 + AmigaDesignRow(line, cellHeight)];
  }
}

}  // namespace

std::optional<uint8_t> FindCodePageDesign(std::string_view name) {
  for (size_t i = 0; i < kCodePageGlyphs.size(); ++i) {
    if (name == kCodePageGlyphs[i].name)
      return static_cast<uint8_t>(i);
  }
  return std::nullopt;
}

std::string_view CodePageDesignName(uint8_t index) {
  return index < kCodePageGlyphs.size() ? kCodePageGlyphs[index].name : "";
}

uint8_t AmigaDesignRow(uint8_t line, uint8_t cellHeight) {
  switch (cellHeight) {
    case 16:
      return static_cast<uint8_t>(line / 2);
    case 14:
      return static_cast<uint8_t>(line == 0 ? 0 : line >= 13 ? 7 : (line + 1) / 2);
    default:
      // Any other height spreads the rows as evenly as whole lines allow.
      return cellHeight == 0 ? 0 : static_cast<uint8_t>(std::min(7, line * 8 / cellHeight));
  }
}

void DrawDesign(FontDesign design, uint8_t cellHeight, std::span<uint8_t> glyphs) {
  if (cellHeight == 0 || glyphs.size() < size_t{256} * cellHeight)
    return;
  switch (design.kind) {
    case FontDesignKind::kViewer:
      return;
    case FontDesignKind::kCodePage:
      if (design.codePage < kCodePageGlyphs.size())
        DrawCodePage(kCodePageGlyphs[design.codePage], cellHeight, glyphs);
      return;
    case FontDesignKind::kAmiga:
      DrawAmiga(cellHeight, glyphs);
      return;
  }
}

}  // namespace zentil
