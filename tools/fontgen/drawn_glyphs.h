// The characters a code page design needs that the IBM renderings do not have, drawn here in the
// renderings' style.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace zentil::fontgen {

// The drawing of `unicode` in cells of `cellHeight` lines (16, 14 or 8), one byte a scan line,
// bit 7 the leftmost pixel; absent when it is not drawn here.
std::optional<std::vector<uint8_t>> DrawnGlyph(char32_t unicode, int cellHeight);

}  // namespace zentil::fontgen
