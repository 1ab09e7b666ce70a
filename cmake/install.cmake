# What `cmake --install` puts where, and the Debian package CPack makes of it: the front ends in
# bin/, a hand-written manual page for each in share/man/man1/, the desktop entry and the icon.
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

# The icon, drawn at build time from the browser frame's logo as the emulated VGA shows it.
set(ZENTIL_ICON_SIZE 256)
add_executable(zentil_icongen tools/icongen/icongen.cpp)
target_link_libraries(zentil_icongen PRIVATE zentil_headless)
set(ZENTIL_ICON ${CMAKE_BINARY_DIR}/icons/zentil.png)
add_custom_command(
  OUTPUT ${ZENTIL_ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons
  COMMAND zentil_icongen ${ZENTIL_ICON} ${ZENTIL_ICON_SIZE}
  DEPENDS zentil_icongen
  COMMENT "Drawing the icon from the browser's logo"
  VERBATIM)
add_custom_target(zentil_icon ALL DEPENDS ${ZENTIL_ICON})

install(FILES data/zentil.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ZENTIL_ICON}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${ZENTIL_ICON_SIZE}x${ZENTIL_ICON_SIZE}/apps)

# --- The Debian package (`make package`, or cpack -G DEB in a build folder) -----------------------
# Its dependencies come from dpkg-shlibdeps, which names the packages of the shared libraries the
# programs load: the run-time libraries only. The ROM fonts are built into the programs, so no
# font package is needed at run time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zentil)
set(CPACK_PACKAGE_VENDOR "ZENTiL")
set(CPACK_PACKAGE_CONTACT "ZENTiL developers <zentil@localhost>")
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
include(CPack)
