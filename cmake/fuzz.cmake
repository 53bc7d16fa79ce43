# The fuzz target bodies (fuzz/targets.h), built two ways from the same
# sources:
# - with the tests, the saved inputs (tests/fuzz_regress/<target>/) replayed
#   through them, once in the normal build and once under the sanitizers;
# - with MOORKEEP_FUZZ (clang only), one libFuzzer program per target,
#   fuzz_<target>, run by tools/fuzz.sh.
# The sound decoder is built in from its one source, so it is instrumented
# with the rest and needs no window or sound output.
set(FUZZ_TARGETS save_file_load number_text pen_path sound_file_decode)
set(FUZZ_BODY_SOURCES ${CMAKE_SOURCE_DIR}/fuzz/targets.cpp
                      ${CMAKE_SOURCE_DIR}/platform/desktop/ogg_decode.cpp)

if(MOORKEEP_TESTS)
  file(GLOB FUZZ_REGRESS_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz_regress/*.cpp)
  foreach(lib IN ITEMS game game_asan)
    string(REPLACE "game" "fuzz_regress" name ${lib})
    add_executable(${name}_tests ${FUZZ_REGRESS_SOURCES} ${FUZZ_BODY_SOURCES})
    target_link_libraries(${name}_tests PRIVATE ${lib} PkgConfig::VORBISFILE moorkeep_test_main)
    target_include_directories(${name}_tests PRIVATE ${CMAKE_SOURCE_DIR}/fuzz
                               ${CMAKE_SOURCE_DIR}/platform/desktop)
    target_compile_definitions(${name}_tests PRIVATE
      MOORKEEP_FUZZ_INPUTS="${CMAKE_SOURCE_DIR}/tests/fuzz_regress")
    add_gtests(${name}_tests LABEL fuzz TEST_PREFIX "${name}.")
  endforeach()
endif()

if(MOORKEEP_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR
      "MOORKEEP_FUZZ needs clang (libFuzzer), not ${CMAKE_CXX_COMPILER_ID} "
      "(${CMAKE_CXX_COMPILER}): configure a build folder of its own with "
      "-DCMAKE_CXX_COMPILER=clang++, as tools/fuzz.sh does")
  endif()
  # The runtime core and the game with coverage for the fuzzer and the
  # address and undefined-behaviour checks; the first fault stops the run.
  add_runtime(_fuzz FLAGS -fsanitize=fuzzer-no-link,address,undefined
                          -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_library(fuzz_bodies OBJECT ${FUZZ_BODY_SOURCES})
  target_include_directories(fuzz_bodies PUBLIC ${CMAKE_SOURCE_DIR}/fuzz
                             ${CMAKE_SOURCE_DIR}/platform/desktop)
  target_link_libraries(fuzz_bodies PUBLIC game_fuzz PkgConfig::VORBISFILE)

  set(FUZZ_PROGRAMS "")
  foreach(target IN LISTS FUZZ_TARGETS)
    add_executable(fuzz_${target} ${CMAKE_SOURCE_DIR}/fuzz/entry.cpp)
    target_compile_definitions(fuzz_${target} PRIVATE FUZZ_TARGET=${target})
    target_link_libraries(fuzz_${target} PRIVATE fuzz_bodies)
    target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
    set_target_properties(fuzz_${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
    list(APPEND FUZZ_PROGRAMS fuzz_${target})
  endforeach()
  add_custom_target(fuzzers DEPENDS ${FUZZ_PROGRAMS})
endif()
