#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace platform {

// An allocator for big arrays (the names of a book of 100,000 pages, the
// nodes of a big topic). Arrays of 2 MB and more are aligned to 2 MB and
// the system is asked to back them with large pages where it can: filling
// fresh memory then costs one page fault for each 2 MB instead of 512, and
// those faults are a good part of reading a big book. Smaller arrays are
// allocated as usual.
template <typename T> struct LargePageAllocator {
    using value_type = T;
    static constexpr std::size_t LargePage = std::size_t(2) << 20;

    LargePageAllocator() = default;
    template <typename U> LargePageAllocator(const LargePageAllocator<U>&) {}

    T* allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < LargePage)
            return static_cast<T*>(::operator new(bytes));
        const std::size_t rounded = (bytes + LargePage - 1) / LargePage * LargePage;
        void* memory = std::aligned_alloc(LargePage, rounded);
        if (!memory)
            throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        madvise(memory, rounded, MADV_HUGEPAGE);
#endif
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, std::size_t n) {
        if (n * sizeof(T) < LargePage)
            ::operator delete(memory);
        else
            std::free(memory);
    }
    template <typename U> bool operator==(const LargePageAllocator<U>&) const {
        return true;
    }
};

} // namespace platform
