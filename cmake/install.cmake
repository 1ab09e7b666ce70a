# What `cmake --install` puts where, and the Debian package CPack makes of it.
include(GNUInstallDirs)

# zentil_install_program(TARGET): installs a front end in bin/.
function(zentil_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

zentil_install_program(zentil)
zentil_install_program(zentil-headless)
