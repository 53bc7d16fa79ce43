# Sanitized copies of the runtime core and the game, from the same sources,
# and the tests that run against them: the soak (long play, invariants in
# every frame) and the file faults. AddressSanitizer proves that nothing is
# drawn or read outside its buffer; UndefinedBehaviorSanitizer stops at the
# first undefined operation.
set(MOORKEEP_SANITIZE -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=all)

# platform_core_<suffix> and game_<suffix>: the runtime core and the game
# built again from the same sources with the given flags.
function(add_instrumented_copy suffix)
  add_library(platform_core_${suffix} STATIC ${PLATFORM_CORE_SOURCES})
  target_include_directories(platform_core_${suffix} PUBLIC ${CMAKE_SOURCE_DIR}/platform)
  target_compile_options(platform_core_${suffix} PUBLIC ${ARGN})
  target_link_options(platform_core_${suffix} PUBLIC ${ARGN})
  target_link_libraries(platform_core_${suffix} PUBLIC Threads::Threads)
  if(TARGET font_table)
    add_dependencies(platform_core_${suffix} font_table)
    target_include_directories(platform_core_${suffix} PUBLIC ${FONT_HEADER_DIR})
  endif()
  add_library(game_${suffix} STATIC ${GAME_SOURCES})
  target_include_directories(game_${suffix} PUBLIC ${CMAKE_SOURCE_DIR}/game)
  target_link_libraries(game_${suffix} PUBLIC platform_core_${suffix})
endfunction()

add_instrumented_copy(asan ${MOORKEEP_SANITIZE})

# The soak checks inside the frame through the game's watch points.
file(GLOB SOAK_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/soak/*.cpp)
if(SOAK_TEST_SOURCES)
  add_executable(soak_tests ${SOAK_TEST_SOURCES})
  target_link_libraries(soak_tests PRIVATE game_asan GTest::gtest_main)
  target_include_directories(soak_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  gtest_discover_tests(soak_tests WORKING_DIRECTORY ${CMAKE_BINARY_DIR} DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 120 LABELS soak)
endif()

file(GLOB FAULT_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/faults/*.cpp)
if(FAULT_TEST_SOURCES)
  add_executable(fault_tests ${FAULT_TEST_SOURCES})
  target_link_libraries(fault_tests PRIVATE game_asan GTest::gtest_main)
  target_include_directories(fault_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  gtest_discover_tests(fault_tests WORKING_DIRECTORY ${CMAKE_BINARY_DIR} DISCOVERY_TIMEOUT 60)
endif()

# ThreadSanitizer: copies of the runtime core, the game and the desktop
# platform, and a stress test of what the desktop threads share (the key
# ring, the finished picture, the sound commands, the stop flag and the
# pause) with the game running on a thread of its own. No window is opened.
file(GLOB THREAD_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/soak/threads/*.cpp)
if(TARGET platform_desktop AND THREAD_TEST_SOURCES)
  set(MOORKEEP_TSAN -fsanitize=thread -fno-omit-frame-pointer)
  add_instrumented_copy(tsan ${MOORKEEP_TSAN})
  add_library(platform_desktop_tsan STATIC ${PLATFORM_DESKTOP_SOURCES})
  target_include_directories(platform_desktop_tsan PUBLIC ${CMAKE_SOURCE_DIR}/platform/desktop)
  target_link_libraries(platform_desktop_tsan PUBLIC
    platform_core_tsan GLEW::GLEW PkgConfig::GLUT OpenGL::GL OpenGL::GLX
    PkgConfig::OPENAL stb X11::X11 Threads::Threads)

  add_executable(desktop_thread_tests ${THREAD_TEST_SOURCES})
  target_link_libraries(desktop_thread_tests PRIVATE game_tsan platform_desktop_tsan GTest::gtest_main)
  target_include_directories(desktop_thread_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(desktop_thread_tests PRIVATE ${MOORKEEP_TSAN})
  target_compile_definitions(desktop_thread_tests PRIVATE
    MOORKEEP_ASSETS="${CMAKE_SOURCE_DIR}/assets")
  gtest_discover_tests(desktop_thread_tests WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
                       DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120
                       ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/fuzz.cmake OPTIONAL)
