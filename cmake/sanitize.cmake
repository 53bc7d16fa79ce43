# Sanitized copies of the runtime core and the game, from the same sources
# (add_runtime, cmake/runtime.cmake), and the tests that run against them.

# AddressSanitizer and UndefinedBehaviorSanitizer: the soak (long play,
# invariants in every frame) and the file faults. Nothing may be drawn or
# read outside its buffer; the first undefined operation stops the test.
add_runtime(_asan FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=all)

# The soak checks inside the frame through the game's watch points.
file(GLOB SOAK_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/soak/*.cpp)
add_executable(soak_tests ${SOAK_TEST_SOURCES})
target_link_libraries(soak_tests PRIVATE game_asan moorkeep_test_main)
target_include_directories(soak_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
# The roaming case plays 20,000 frames under the sanitizers: 12 s on the
# 8-core machine under load, and four times that on a slow one.
add_gtests(soak_tests LABEL soak TIMEOUT 300)

file(GLOB FAULT_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/faults/*.cpp)
add_executable(fault_tests ${FAULT_TEST_SOURCES})
target_link_libraries(fault_tests PRIVATE test_file_faults game_asan moorkeep_test_main)
target_include_directories(fault_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
add_gtests(fault_tests LABEL faults)

# ThreadSanitizer: copies of the runtime core, the game and the desktop
# platform, and a stress test of what the desktop threads share (the key
# ring, the finished picture, the sound commands, the stop flag and the
# pause) with the game running on a thread of its own. No window is opened.
if(MOORKEEP_DESKTOP)
  add_runtime(_tsan DESKTOP FLAGS -fsanitize=thread -fno-omit-frame-pointer)
  file(GLOB THREAD_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/soak/threads/*.cpp)
  add_executable(desktop_thread_tests ${THREAD_TEST_SOURCES})
  target_link_libraries(desktop_thread_tests PRIVATE game_tsan platform_desktop_tsan moorkeep_test_main)
  target_include_directories(desktop_thread_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(desktop_thread_tests PRIVATE
    MOORKEEP_ASSETS="${CMAKE_SOURCE_DIR}/assets")
  add_gtests(desktop_thread_tests LABEL threads
             PROPERTIES ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1")
endif()
