# Sanitized copies of the runtime core and the game, from the same sources,
# and the tests that run against them: the soak (long play, invariants in
# every frame) and the file faults. AddressSanitizer proves that nothing is
# drawn or read outside its buffer; UndefinedBehaviorSanitizer stops at the
# first undefined operation.
set(MOORKEEP_SANITIZE -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=all)

add_library(platform_core_asan STATIC ${PLATFORM_CORE_SOURCES})
target_include_directories(platform_core_asan PUBLIC ${CMAKE_SOURCE_DIR}/platform)
target_compile_options(platform_core_asan PUBLIC ${MOORKEEP_SANITIZE})
target_link_options(platform_core_asan PUBLIC ${MOORKEEP_SANITIZE})
target_link_libraries(platform_core_asan PUBLIC Threads::Threads)
if(TARGET font_table)
  add_dependencies(platform_core_asan font_table)
  target_include_directories(platform_core_asan PRIVATE ${FONT_HEADER_DIR})
endif()

add_library(game_asan STATIC ${GAME_SOURCES})
target_include_directories(game_asan PUBLIC ${CMAKE_SOURCE_DIR}/game)
target_link_libraries(game_asan PUBLIC platform_core_asan)

# The soak checks inside the frame by wrapping three sections at link time.
file(GLOB SOAK_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/soak/*.cpp)
if(SOAK_TEST_SOURCES)
  add_executable(soak_tests ${SOAK_TEST_SOURCES})
  target_link_libraries(soak_tests PRIVATE game_asan GTest::gtest_main)
  target_include_directories(soak_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_options(soak_tests PRIVATE
    -Wl,--wrap=_ZN4game11enemy_spawnEv
    -Wl,--wrap=_ZN4game10world_wrapEv
    -Wl,--wrap=_ZN4game10map_screenEv)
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

include(${CMAKE_CURRENT_LIST_DIR}/fuzz.cmake OPTIONAL)
