// Heap allocations made by this program so far (every form of operator new
// is replaced in alloc_count.cpp by a counting one).
#pragma once

#include <cstdint>

namespace bench_support {

std::uint64_t allocations();

}  // namespace bench_support
