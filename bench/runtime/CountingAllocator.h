// Counts every heap allocation of the benchmark binary (the global operator new is replaced in
// CountingAllocator.cpp), so a benchmark can show that a hot path allocates nothing.
#pragma once

#include <cstdint>

namespace benchalloc {

std::uint64_t Allocations();

}  // namespace benchalloc
