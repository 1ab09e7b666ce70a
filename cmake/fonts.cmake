# Placeholder until the font generator lands: blank fonts so the tree builds.
file(WRITE ${CMAKE_BINARY_DIR}/generated/rom_fonts_placeholder.cpp
"#include \"machine/fonts/rom_fonts.h\"
namespace zentil::machine {
const uint8_t kRomFont8x8[256 * 8] = {};
const uint8_t kRomFont8x14[256 * 14] = {};
const uint8_t kRomFont8x16[256 * 16] = {};
}
")
add_library(zentil_romfonts STATIC ${CMAKE_BINARY_DIR}/generated/rom_fonts_placeholder.cpp)
target_include_directories(zentil_romfonts PUBLIC ${CMAKE_SOURCE_DIR}/src)
