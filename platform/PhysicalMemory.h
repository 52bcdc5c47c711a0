// The size of the machine's memory.
#pragma once

#include <cstdint>

namespace tessel {

// The machine's physical memory in bytes (0 when unknown).
uint64_t PhysicalMemoryBytes();

} // namespace tessel
