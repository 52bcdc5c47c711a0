// The size of the machine's memory, for budgets that scale with it.
#pragma once

#include <cstdint>

namespace tessel {

// The machine's physical memory in bytes (0 when unknown).
uint64_t PhysicalMemoryBytes();

} // namespace tessel
