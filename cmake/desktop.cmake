# The desktop build: the window, keyboard, sound and error box, and the
# program itself (build/moorkeep, with the sounds beside it).

find_package(OpenGL REQUIRED)
find_package(GLEW REQUIRED)
find_package(X11 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(GLUT REQUIRED IMPORTED_TARGET glut)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)

file(GLOB PLATFORM_DESKTOP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/desktop/*.cpp)
add_library(platform_desktop STATIC ${PLATFORM_DESKTOP_SOURCES})
target_include_directories(platform_desktop PUBLIC ${CMAKE_SOURCE_DIR}/platform/desktop)
target_link_libraries(platform_desktop PUBLIC
  platform_core GLEW::GLEW PkgConfig::GLUT OpenGL::GL OpenGL::GLX
  PkgConfig::OPENAL PkgConfig::VORBISFILE X11::X11 Threads::Threads)

add_executable(moorkeep ${CMAKE_SOURCE_DIR}/app/main.cpp)
target_link_libraries(moorkeep PRIVATE game platform_desktop)
set_target_properties(moorkeep PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The ten sound files go beside the program.
set(MOORKEEP_SOUNDS fuse house exp flash srdout jab dark hit heart star)
set(MOORKEEP_SOUND_COPIES "")
foreach(name IN LISTS MOORKEEP_SOUNDS)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${name}.ogg
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
            ${CMAKE_SOURCE_DIR}/assets/${name}.ogg ${CMAKE_BINARY_DIR}/${name}.ogg
    DEPENDS ${CMAKE_SOURCE_DIR}/assets/${name}.ogg)
  list(APPEND MOORKEEP_SOUND_COPIES ${CMAKE_BINARY_DIR}/${name}.ogg)
endforeach()
add_custom_target(moorkeep_sounds DEPENDS ${MOORKEEP_SOUND_COPIES})
add_dependencies(moorkeep moorkeep_sounds)

if(MOORKEEP_TESTS)
  # This file comes before the tests block of the main list.
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
  file(GLOB DESKTOP_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/desktop/*.cpp)
  if(DESKTOP_TEST_SOURCES)
    add_executable(desktop_tests ${DESKTOP_TEST_SOURCES})
    target_link_libraries(desktop_tests PRIVATE platform_desktop GTest::gtest_main)
    target_include_directories(desktop_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/fuzz)
    target_compile_definitions(desktop_tests PRIVATE
      MOORKEEP_ASSETS="${CMAKE_SOURCE_DIR}/assets"
      MOORKEEP_FUZZ_INPUTS="${CMAKE_SOURCE_DIR}/tests/fuzz_regress")
    gtest_discover_tests(desktop_tests WORKING_DIRECTORY ${CMAKE_BINARY_DIR} DISCOVERY_TIMEOUT 60)
  endif()
endif()

# Measuring the running program (not a test).
if(EXISTS ${CMAKE_SOURCE_DIR}/tools/measure_desktop.cpp)
  add_executable(measure_desktop ${CMAKE_SOURCE_DIR}/tools/measure_desktop.cpp)
  target_link_libraries(measure_desktop PRIVATE X11::X11)
endif()
