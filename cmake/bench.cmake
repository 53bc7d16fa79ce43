# Benchmarks: the cost of a frame, a circle and the status display, and the
# heap allocations made in the frame loop. Built with everything else, run
# by hand (./build/moorkeep_bench); not a test.
find_package(benchmark REQUIRED)

file(GLOB BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
add_executable(moorkeep_bench ${BENCH_SOURCES})
target_link_libraries(moorkeep_bench PRIVATE game benchmark::benchmark)
set_target_properties(moorkeep_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
