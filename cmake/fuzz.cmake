# libFuzzer targets: every fuzz/*_fuzz.cpp becomes an executable of that name in <build>/fuzz,
# and the target `fuzzers` builds them all. The libraries they test are instrumented for
# coverage and built with AddressSanitizer and UndefinedBehaviorSanitizer.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "ZENTIL_FUZZ needs clang: configure with CC=clang CXX=clang++")
endif()

set(ZENTIL_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)

foreach(library IN ITEMS zentil_machine zentil_platform zentil_program zentil_headless
                        zentil_export)
  target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link ${ZENTIL_FUZZ_SANITIZERS})
endforeach()

add_custom_target(fuzzers)
file(GLOB FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cpp)
foreach(source IN LISTS FUZZ_SOURCES)
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer ${ZENTIL_FUZZ_SANITIZERS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer ${ZENTIL_FUZZ_SANITIZERS})
  target_link_libraries(${name} PRIVATE zentil_headless zentil_export PkgConfig::LIBARCHIVE)
  # The pack fuzzer makes packs with the tests' writer.
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(fuzzers ${name})
endforeach()
