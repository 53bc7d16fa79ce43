// A cap on the size of one allocation through operator new in the desktop
// tests: above it, new throws std::bad_alloc, as on a machine short of
// memory. Without a cap, new is plain malloc.
#pragma once

#include <cstddef>

namespace alloc_limit {

void set(std::size_t largest);  // allocations above `largest` bytes fail
void lift();

struct Scope {
    explicit Scope(std::size_t largest) { set(largest); }
    ~Scope() { lift(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

}  // namespace alloc_limit
