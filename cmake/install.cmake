# What `cmake --install` puts where, and the Debian package CPack makes of it: the front ends in
# bin/, a hand-written manual page for each in share/man/man1/, the desktop entry, the file types
# and the icons.
include(GNUInstallDirs)

find_program(ZENTIL_GZIP gzip)
add_custom_target(zentil_manuals ALL)

# zentil_install_program(TARGET MANUAL): installs the front end TARGET in bin/ and its manual
# page MANUAL (a roff file in the source tree, whose @PROJECT_VERSION@ becomes the version) in
# share/man/man1/, compressed as Debian keeps manual pages. A new front end adds one call.
function(zentil_install_program target manual)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  get_filename_component(name ${manual} NAME)
  set(page ${CMAKE_BINARY_DIR}/man/${name})
  configure_file(${CMAKE_SOURCE_DIR}/${manual} ${page} @ONLY)
  if(ZENTIL_GZIP)
    add_custom_command(
      OUTPUT ${page}.gz
      COMMAND ${ZENTIL_GZIP} -9 -n -k -f ${page}
      DEPENDS ${page}
      COMMENT "Compressing the manual page ${name}"
      VERBATIM)
    add_custom_target(${target}_manual DEPENDS ${page}.gz)
    add_dependencies(zentil_manuals ${target}_manual)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
  set_property(GLOBAL APPEND PROPERTY ZENTIL_MANUALS ${page})
endfunction()

zentil_install_program(zentil man/zentil.1)
zentil_install_program(zentil-headless man/zentil-headless.1)
zentil_install_program(zentil-export man/zentil-export.1)

# The icons of the hicolor theme, drawn at build time from the browser frame's logo as the
# emulated VGA shows it, one for each size desktops ask for.
set(ZENTIL_ICON_SIZES 16 32 48 64 128 256)
add_executable(zentil_icongen tools/icongen/icongen.cpp)
target_link_libraries(zentil_icongen PRIVATE zentil_headless)
set(ZENTIL_ICONS)
foreach(size IN LISTS ZENTIL_ICON_SIZES)
  set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/zentil.png)
  add_custom_command(
    OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND zentil_icongen ${icon} ${size}
    DEPENDS zentil_icongen
    COMMENT "Drawing the ${size} x ${size} icon from the browser's logo"
    VERBATIM)
  list(APPEND ZENTIL_ICONS ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(zentil_icon ALL DEPENDS ${ZENTIL_ICONS})

# The desktop entry, and the file types it opens: the scene's formats by their extensions and, for
# XBin and TundraDraw, by their signatures (shared-mime-info's package format).
install(FILES data/zentil.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/zentil.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)

# `cmake --build BUILD --target uninstall` (or `make uninstall`) removes what the last install from
# this build folder wrote, as CMake listed it.
add_custom_target(
  uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt -P
          ${CMAKE_SOURCE_DIR}/cmake/uninstall.cmake
  COMMENT "Removing the installed files"
  VERBATIM)

# The licences: the project's own (LICENSE) and those of the font data built into the programs,
# in Debian's machine-readable form (data/copyright), where Debian keeps a package's.
install(FILES data/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# --- The Debian package (`make package`, or cpack -G DEB in a build folder) -----------------------
# Its dependencies come from dpkg-shlibdeps, which names the packages of the shared libraries the
# programs load: the run-time libraries only. The ROM fonts are built into the programs, so no
# font package is needed at run time.
#
# Who gives the package out, and where it lives, are the builder's to say; nothing here invents
# them. The maintainer defaults to the one Debian's own tools sign with: DEBEMAIL ("Name
# <address>", or the address with DEBFULLNAME) in the environment of the first configuration.
# Without one, cpack stops and says how to give it. Without a home page the package has no
# Homepage field.
set(zentil_maintainer "")
if(NOT "$ENV{DEBEMAIL}" STREQUAL "")
  if("$ENV{DEBEMAIL}" MATCHES "<.+@.+>")
    set(zentil_maintainer "$ENV{DEBEMAIL}")
  elseif(NOT "$ENV{DEBFULLNAME}" STREQUAL "")
    set(zentil_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
  endif()
endif()
set(ZENTIL_MAINTAINER "${zentil_maintainer}" CACHE STRING
    "The Debian package's maintainer, as \"Name <address>\" (default: DEBFULLNAME and DEBEMAIL)")
set(ZENTIL_HOMEPAGE "" CACHE STRING "The Debian package's home page (none when empty)")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zentil)
set(CPACK_PACKAGE_VENDOR "ZENTiL")
set(CPACK_PACKAGE_CONTACT "${ZENTIL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZENTIL_MAINTAINER}")
if(ZENTIL_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ZENTIL_HOMEPAGE}")
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "browser and viewer of BBS text-mode art")
# The long description; CPack puts the summary above it and indents its lines as Debian wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "ZENTiL browses folders of ANSI, ASCII and BIN art with their SAUCE titles
and shows each piece on an emulated VGA, in a window (zentil) or headless
with PNG captures (zentil-headless), and turns whole pieces into PNG
pictures (zentil-export).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_FILE_NAME_SUFFIX "")

# The package's changelog (Debian's format, compressed as Debian keeps it) is signed by the
# maintainer the package is made with, which `cpack -D CPACK_DEBIAN_PACKAGE_MAINTAINER=...` may
# also give; so it is written when the package is made, into the files being packed. Its first
# entry must be this version's.
file(STRINGS data/changelog.in zentil_changelog_first LIMIT_COUNT 1)
if(NOT zentil_changelog_first MATCHES "^zentil \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "data/changelog.in begins with '${zentil_changelog_first}', not with an "
                      "entry for version ${PROJECT_VERSION}")
endif()
set(CPACK_ZENTIL_CHANGELOG ${CMAKE_SOURCE_DIR}/data/changelog.in)
set(CPACK_ZENTIL_GZIP ${ZENTIL_GZIP})
set(CPACK_ZENTIL_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/package_check.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/package_changelog.cmake)
include(CPack)
