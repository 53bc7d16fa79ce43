# The saved fuzz inputs (tests/fuzz_regress/<target>/) replayed through the
# fuzz target bodies, once in the normal build and once under the
# sanitizers. The fuzzers themselves are built by tools/fuzz.sh with clang.
# The sound decoder is built into each replay from its one source, so it is
# instrumented with the rest and needs no window or sound output.
file(GLOB FUZZ_REGRESS_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz_regress/*.cpp)
foreach(lib IN ITEMS game game_asan)
  string(REPLACE "game" "fuzz_regress" name ${lib})
  add_executable(${name}_tests ${FUZZ_REGRESS_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/targets.cpp
                 ${CMAKE_SOURCE_DIR}/platform/desktop/ogg_decode.cpp)
  target_link_libraries(${name}_tests PRIVATE ${lib} PkgConfig::VORBISFILE GTest::gtest_main)
  target_include_directories(${name}_tests PRIVATE ${CMAKE_SOURCE_DIR}/fuzz
                             ${CMAKE_SOURCE_DIR}/platform/desktop)
  target_compile_definitions(${name}_tests PRIVATE
    MOORKEEP_FUZZ_INPUTS="${CMAKE_SOURCE_DIR}/tests/fuzz_regress")
  add_gtests(${name}_tests LABEL fuzz TEST_PREFIX "${name}.")
endforeach()
