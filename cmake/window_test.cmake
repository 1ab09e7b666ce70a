# The window front end under a virtual X server, with real key events (tests/host/window_test.sh).
# The test skips itself (exit code 77) where Xvfb or xdotool is missing.
find_package(X11)
if(X11_FOUND AND TARGET zentil)
  add_executable(window_probe tests/host/window_probe.c)
  target_link_libraries(window_probe PRIVATE X11::X11)
  # How soon the window shows itself: bench/window_start.sh runs it.
  add_executable(window_start bench/window_start.c)
  target_link_libraries(window_start PRIVATE X11::X11)
  add_executable(window_compare tests/tools/window_compare.cpp)
  target_link_libraries(window_compare PRIVATE zentil_sdl)
  add_test(NAME WindowFrontEnd.UnderXvfb
           COMMAND ${CMAKE_SOURCE_DIR}/tests/host/window_test.sh $<TARGET_FILE:zentil>
                   $<TARGET_FILE:window_probe> $<TARGET_FILE:zentil-headless>
                   $<TARGET_FILE:window_compare>)
  set(window_test_environment
      "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/host/lsan.supp:print_suppressions=0")
  if(ZENTIL_SANITIZE)
    # Without a GPU, SDL's OpenGL renderer runs on Mesa's software driver, which the GL library
    # unloads at exit: the leak checker then sees the driver's own allocations from a module it
    # cannot name, and no suppression can reach them. SDL's software renderer draws the same
    # frames without loading it.
    list(APPEND window_test_environment SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0)
  endif()
  set_tests_properties(WindowFrontEnd.UnderXvfb PROPERTIES
    SKIP_RETURN_CODE 77
    TIMEOUT 240
    ENVIRONMENT "${window_test_environment}")
else()
  message(STATUS "No X11 development files: the window test is left out")
endif()
