// The memory the program holds for its data. The heap's own figures never see our
// mappings (the large pixel buffers of LargeBuffer, the shared planes of SharedMemory),
// so those are counted here as they are mapped and unmapped.
#pragma once

#include <cstdint>

namespace tessel {

struct TMemoryUse {
    int64_t InUse = 0;    // bytes handed out: the heap's blocks in use and our mapped buffers
    int64_t Obtained = 0; // bytes taken from the system: the heap's arena and our whole mappings
};

TMemoryUse ProgramMemoryUse();

// Gives the memory freed by a finished command back to the system: the large blocks kept
// for reuse and the heap's free pages.
void ReturnFreedMemory() noexcept;

// Book-keeping of a mapping of ours: positive when it is made, negative when it goes.
void NoteMapping(int64_t InUse, int64_t Mapped) noexcept;

} // namespace tessel
