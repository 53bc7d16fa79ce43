// A libFuzzer entry point; cmake/fuzz.cmake builds one program per target,
// naming it with -DFUZZ_TARGET=<body in targets.h>.
#include <cstddef>
#include <cstdint>

#include "targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_targets::FUZZ_TARGET(data, size);
    return 0;
}
