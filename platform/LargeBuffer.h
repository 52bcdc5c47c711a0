// Allocations for image-sized buffers. Large blocks are aligned to 2 MiB and asked to be
// backed by huge pages, which cuts the page-fault cost of touching a 24-megapixel plane
// for the first time by an order of magnitude. A fresh one is zeroed by the kernel as its
// pages are first touched; a few freed ones are kept mapped for the next block of their
// size that its caller writes whole, which saves the faults, the zeroing and the unmapping.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace tessel {

// Zeroed block of `bytes`; throws std::bad_alloc. Release with freeLarge.
void* allocateLarge(size_t bytes);
// A block of `bytes` whose contents are unspecified, for a caller that writes all of it.
void* allocateLargeForOverwrite(size_t bytes);
void freeLarge(void* block) noexcept;

struct LargeDeleter {
    void operator()(void* block) const noexcept { freeLarge(block); }
};

template <class T> using LargeArray = std::unique_ptr<T[], LargeDeleter>;

// A zeroed array of `count` trivially constructible elements.
template <class T> LargeArray<T> makeLargeArray(size_t count) {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>);
    if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    return LargeArray<T>(static_cast<T*>(allocateLarge(count * sizeof(T))));
}

// The same with unspecified contents, for a caller that writes every element.
template <class T> LargeArray<T> makeLargeArrayForOverwrite(size_t count) {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>);
    if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    return LargeArray<T>(static_cast<T*>(allocateLargeForOverwrite(count * sizeof(T))));
}

// Allocator for std::vector of image bytes. Elements made without a value (resize) are
// left as allocateLarge gave them, so a vector sized once after construction holds
// zeros without a pass over its bytes; growing a vector within storage it used before
// leaves old bytes there.
template <class T> struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <class U> LargeAllocator(const LargeAllocator<U>&) noexcept {}
    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(allocateLarge(n * sizeof(T)));
    }
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... A> void construct(U* p, A&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
    }
    void deallocate(T* p, size_t) noexcept { freeLarge(p); }
    template <class U> bool operator==(const LargeAllocator<U>&) const noexcept { return true; }
};

} // namespace tessel
