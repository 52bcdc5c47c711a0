/*
 * Multiplies sysconf's page count and page size, both widened to 64 bits before the product is
 * taken.
 */
#include "platform/PhysicalMemory.h"

#include <unistd.h>

namespace tessel {

uint64_t PhysicalMemoryBytes() {
    const long Pages = sysconf(_SC_PHYS_PAGES);
    const long PageSize = sysconf(_SC_PAGE_SIZE);
    if (Pages <= 0 || PageSize <= 0) return 0;
    return static_cast<uint64_t>(Pages) * static_cast<uint64_t>(PageSize);
}

} // namespace tessel
