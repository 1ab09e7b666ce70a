# Screen pictures kept as readable .screen files, turned into text-memory arrays at build time.
add_executable(zentil_screen2cpp ${CMAKE_SOURCE_DIR}/tools/screen2cpp/screen2cpp.cpp
                                 ${CMAKE_SOURCE_DIR}/src/machine/cp437.cpp)
target_include_directories(zentil_screen2cpp PRIVATE ${CMAKE_SOURCE_DIR}/src)

# zentil_embed_screen(TARGET NAME FILE WIDTH HEIGHT): defines
# `const std::array<uint8_t, WIDTH*HEIGHT*2> NAME` (namespace zentil) in TARGET.
function(zentil_embed_screen target name file width height)
  set(out ${CMAKE_BINARY_DIR}/generated/${name}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
    COMMAND zentil_screen2cpp ${CMAKE_SOURCE_DIR}/${file} ${out} ${name} ${width} ${height}
    DEPENDS zentil_screen2cpp ${CMAKE_SOURCE_DIR}/${file}
    COMMENT "Embedding ${file}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
