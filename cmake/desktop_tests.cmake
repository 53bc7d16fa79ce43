# Tests of the desktop platform (key table, error box, sound, display
# states) and of the real program under Xvfb.

file(GLOB DESKTOP_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/desktop/*.cpp)
add_executable(desktop_tests ${DESKTOP_TEST_SOURCES})
# libvorbisenc makes the tests' own sound files.
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
target_link_libraries(desktop_tests PRIVATE platform_desktop PkgConfig::VORBISENC moorkeep_test_main)
target_include_directories(desktop_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/fuzz)
target_compile_definitions(desktop_tests PRIVATE
  MOORKEEP_ASSETS="${CMAKE_SOURCE_DIR}/assets"
  MOORKEEP_FUZZ_INPUTS="${CMAKE_SOURCE_DIR}/tests/fuzz_regress")
add_gtests(desktop_tests LABEL desktop)

# The real program under Xvfb.
find_program(XVFB_PROGRAM Xvfb REQUIRED)
find_program(XDOTOOL_PROGRAM xdotool REQUIRED)
find_program(IMPORT_PROGRAM import REQUIRED)
file(GLOB E2E_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/*.cpp)
add_executable(e2e_tests ${E2E_TEST_SOURCES})
target_link_libraries(e2e_tests PRIVATE game X11::X11 moorkeep_test_main)
target_include_directories(e2e_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/tests/game)
# A sound output slow to open, preloaded into the program by the tests of
# its end.
add_library(moorkeep_slow_output SHARED ${CMAKE_SOURCE_DIR}/tests/e2e/shim/slow_output.cpp)
target_include_directories(moorkeep_slow_output PRIVATE ${OPENAL_INCLUDE_DIRS})
target_link_libraries(moorkeep_slow_output PRIVATE ${CMAKE_DL_LIBS})
target_compile_definitions(e2e_tests PRIVATE MOORKEEP_BINARY="$<TARGET_FILE:moorkeep>"
  MOORKEEP_SLOW_OUTPUT="$<TARGET_FILE:moorkeep_slow_output>")
add_dependencies(e2e_tests moorkeep moorkeep_slow_output)
# A case takes 15 s at most, but its own waits (30 s for the title, 15 s for
# the game, 10 s for an exit) may add up past the usual 60 s before it
# reports what it waited for.
add_gtests(e2e_tests LABEL e2e TIMEOUT 120)
