# The VGA ROM's three code page 437 fonts, rasterised at build time from the TrueType renderings
# of the IBM PC ROM fonts in Debian's fonts-pc (8x16, 8x14) and fonts-pc-extra (8x8) packages,
# and the fonts a SAUCE record can name: the IBM code pages from the same renderings and the
# Amiga ROM font from fonts-amiga. The generator checks that every glyph lands exactly on its
# cell's pixel grid and stops the build otherwise; a missing font stops it at configure time with
# the package to install.

set(ZENTIL_FONT_8X16 /usr/share/fonts/pc/Px_IBM_VGA8.ttf CACHE FILEPATH
    "TrueType rendering of the IBM VGA 8x16 ROM font (package fonts-pc)")
set(ZENTIL_FONT_8X14 /usr/share/fonts/pc/Px_IBM_EGA8.ttf CACHE FILEPATH
    "TrueType rendering of the IBM EGA 8x14 ROM font (package fonts-pc)")
set(ZENTIL_FONT_8X8 /usr/share/fonts/pc/Px_IBM_BIOS.ttf CACHE FILEPATH
    "TrueType rendering of the IBM PC BIOS 8x8 ROM font (package fonts-pc-extra)")

set(ZENTIL_FONT_AMIGA /usr/share/fonts/truetype/amiga/Amiga-Regular.ttf CACHE FILEPATH
    "TrueType rendering of the Amiga ROM font, Topaz (package fonts-amiga)")

foreach(font IN ITEMS 8X16:fonts-pc 8X14:fonts-pc 8X8:fonts-pc-extra AMIGA:fonts-amiga)
  string(REPLACE ":" ";" fields ${font})
  list(GET fields 0 size)
  list(GET fields 1 package)
  if(NOT EXISTS "${ZENTIL_FONT_${size}}")
    message(FATAL_ERROR "ROM font ${ZENTIL_FONT_${size}} not found: install the Debian package "
                        "${package} (scripts/install-deps does), or set ZENTIL_FONT_${size} to the "
                        "font's path.")
  endif()
endforeach()

# The generator runs on the build machine and shares the code page table with the emulated PC.
add_executable(zentil_fontgen ${CMAKE_SOURCE_DIR}/tools/fontgen/fontgen.cpp
                              ${CMAKE_SOURCE_DIR}/tools/fontgen/code_pages.cpp
                              ${CMAKE_SOURCE_DIR}/tools/fontgen/drawn_glyphs.cpp
                              ${CMAKE_SOURCE_DIR}/src/machine/cp437.cpp)
target_include_directories(zentil_fontgen PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(zentil_fontgen PRIVATE Freetype::Freetype)

set(ZENTIL_ROM_FONTS_CPP ${CMAKE_BINARY_DIR}/generated/rom_fonts.cpp)
add_custom_command(
  OUTPUT ${ZENTIL_ROM_FONTS_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND zentil_fontgen ${ZENTIL_ROM_FONTS_CPP} ${ZENTIL_FONT_8X16} ${ZENTIL_FONT_8X14}
          ${ZENTIL_FONT_8X8}
  DEPENDS zentil_fontgen ${ZENTIL_FONT_8X16} ${ZENTIL_FONT_8X14} ${ZENTIL_FONT_8X8}
  COMMENT "Rasterising the ROM fonts"
  VERBATIM)

add_library(zentil_romfonts STATIC ${ZENTIL_ROM_FONTS_CPP})
target_include_directories(zentil_romfonts PUBLIC ${CMAKE_SOURCE_DIR}/src)

# The designs a SAUCE font name chooses; the platform library compiles them with its own sources.
set(ZENTIL_DESIGN_FONTS_CPP ${CMAKE_BINARY_DIR}/generated/font_design_data.cpp)
add_custom_command(
  OUTPUT ${ZENTIL_DESIGN_FONTS_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND zentil_fontgen --sauce ${ZENTIL_DESIGN_FONTS_CPP} ${ZENTIL_FONT_8X16} ${ZENTIL_FONT_8X14}
          ${ZENTIL_FONT_8X8} ${ZENTIL_FONT_AMIGA}
  DEPENDS zentil_fontgen ${ZENTIL_FONT_8X16} ${ZENTIL_FONT_8X14} ${ZENTIL_FONT_8X8}
          ${ZENTIL_FONT_AMIGA}
  COMMENT "Drawing the code page and Amiga designs"
  VERBATIM)

if(NOT BUILD_TESTING)
  return()
endif()

# The generator refuses fonts that do not fit the ROM's cells, naming the font and the reason.
set(ZENTIL_FONT_9X16 /usr/share/fonts/pc/Px_IBM_VGA9.ttf)
if(EXISTS ${ZENTIL_FONT_9X16})
  add_test(NAME fontgen_rejects_nine_dot_cells
           COMMAND zentil_fontgen ${CMAKE_BINARY_DIR}/generated/rejected.cpp ${ZENTIL_FONT_9X16}
                   ${ZENTIL_FONT_8X14} ${ZENTIL_FONT_8X8})
  set_tests_properties(fontgen_rejects_nine_dot_cells PROPERTIES
                       PASS_REGULAR_EXPRESSION "Px_IBM_VGA9.ttf: code 0 .* advances 9 pixels, not 8")
endif()
add_test(NAME fontgen_rejects_a_line_of_the_wrong_height
         COMMAND zentil_fontgen ${CMAKE_BINARY_DIR}/generated/rejected.cpp ${ZENTIL_FONT_8X14}
                 ${ZENTIL_FONT_8X14} ${ZENTIL_FONT_8X8})
set_tests_properties(fontgen_rejects_a_line_of_the_wrong_height PROPERTIES
                     PASS_REGULAR_EXPRESSION "the line is not 16 whole pixels high")
add_test(NAME fontgen_rejects_a_missing_font
         COMMAND zentil_fontgen ${CMAKE_BINARY_DIR}/generated/rejected.cpp
                 ${CMAKE_BINARY_DIR}/generated/no-such-font.ttf ${ZENTIL_FONT_8X14} ${ZENTIL_FONT_8X8})
set_tests_properties(fontgen_rejects_a_missing_font PROPERTIES
                     PASS_REGULAR_EXPRESSION "no-such-font.ttf: cannot open the font")
