# Benchmarks: the cost of a frame, a circle and the status display, and the
# heap allocations made in the frame loop. Built with everything else, run
# by hand (./build/moorkeep_bench); not a test.
find_package(benchmark QUIET)
if(NOT benchmark_FOUND)
  message(STATUS "Google Benchmark not found: moorkeep_bench is not built")
  return()
endif()

file(GLOB BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
if(BENCH_SOURCES)
  add_executable(moorkeep_bench ${BENCH_SOURCES})
  target_link_libraries(moorkeep_bench PRIVATE game benchmark::benchmark)
  set_target_properties(moorkeep_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
