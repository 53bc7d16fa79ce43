# The runtime core, the game and the desktop platform, made by one function
# for the shipped build and for each instrumented copy.

file(GLOB PLATFORM_CORE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/*.cpp)
file(GLOB GAME_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/game/*.cpp)
file(GLOB PLATFORM_DESKTOP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/desktop/*.cpp)

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)  # also for the fuzz replays
if(MOORKEEP_DESKTOP)
  find_package(OpenGL REQUIRED)
  find_package(GLEW REQUIRED)
  find_package(X11 REQUIRED)
  pkg_check_modules(GLUT REQUIRED IMPORTED_TARGET glut)
  pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
endif()

# add_runtime(<suffix> [DESKTOP] [FLAGS <flag>...]) makes platform_core<suffix>
# and game<suffix>, and with DESKTOP platform_desktop<suffix>, all from the
# same sources, compiled and linked with FLAGS (which reach whatever links
# them).
function(add_runtime suffix)
  cmake_parse_arguments(ARG "DESKTOP" "" "FLAGS" ${ARGN})

  add_library(platform_core${suffix} STATIC ${PLATFORM_CORE_SOURCES})
  add_dependencies(platform_core${suffix} font_table)
  # The glyph table is public: the tests read the glyphs the game is drawn with.
  target_include_directories(platform_core${suffix} PUBLIC
    ${CMAKE_SOURCE_DIR}/platform ${FONT_HEADER_DIR})
  target_compile_options(platform_core${suffix} PUBLIC ${ARG_FLAGS})
  target_link_options(platform_core${suffix} PUBLIC ${ARG_FLAGS})
  target_link_libraries(platform_core${suffix} PUBLIC Threads::Threads)

  add_library(game${suffix} STATIC ${GAME_SOURCES})
  target_include_directories(game${suffix} PUBLIC ${CMAKE_SOURCE_DIR}/game)
  target_link_libraries(game${suffix} PUBLIC platform_core${suffix})

  if(ARG_DESKTOP)
    add_library(platform_desktop${suffix} STATIC ${PLATFORM_DESKTOP_SOURCES})
    target_include_directories(platform_desktop${suffix} PUBLIC ${CMAKE_SOURCE_DIR}/platform/desktop)
    target_link_libraries(platform_desktop${suffix} PUBLIC
      platform_core${suffix} GLEW::GLEW PkgConfig::GLUT OpenGL::GL OpenGL::GLX
      PkgConfig::OPENAL PkgConfig::VORBISFILE X11::X11 X11::X11_xcb X11::xcb Threads::Threads)
  endif()
endfunction()

if(MOORKEEP_DESKTOP)
  add_runtime("" DESKTOP)
else()
  add_runtime("")
endif()
