# Debian's hardening flags from dpkg-buildflags, with every hardening feature on, for every target.
# Its -O and -g flags are left out: the build type decides those. Fortified calls are checked only
# where the compiler optimises, so an unoptimised build cannot take them.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  message(FATAL_ERROR "ZENTIL_HARDENING needs an optimised build type, not Debug")
endif()
find_program(ZENTIL_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT ZENTIL_DPKG_BUILDFLAGS)
  message(FATAL_ERROR "ZENTIL_HARDENING needs dpkg-buildflags: install the Debian package "
                      "dpkg-dev")
endif()
foreach(kind CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${ZENTIL_DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE flags
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-(O[0-9sgz]*|g[0-9]*)$")
  set(zentil_${kind} ${flags})
endforeach()
add_compile_options(${zentil_CPPFLAGS})
foreach(flag IN LISTS zentil_CFLAGS)
  add_compile_options($<$<COMPILE_LANGUAGE:C>:${flag}>)
endforeach()
foreach(flag IN LISTS zentil_CXXFLAGS)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:${flag}>)
endforeach()
add_link_options(${zentil_LDFLAGS})
# Position-independent executables whatever the compiler's own default.
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
message(STATUS "Hardening: ${zentil_CPPFLAGS} ${zentil_CXXFLAGS} ${zentil_LDFLAGS}")
