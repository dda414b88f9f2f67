#pragma once
// Small blocks of the dynamic values (map members, the boxes of texts, maps
// and lists) kept per thread for the next value of the same size: a task
// header is a dozen such blocks built, sent and freed for every small file,
// and the allocator's shared bins cost more than the header's own work.
// Each thread keeps a bounded number per size and gives the rest back;
// under a sanitizer every block comes from the heap, so the sanitizer sees
// each use and each free.
#include <cstddef>
#include <memory>
#include <new>

namespace pobject_pool {

// Blocks of up to this many bytes are kept.
constexpr size_t kMaxPooledBytes = 96;

void* take(size_t bytes);
void give(void* block, size_t bytes) noexcept;
// The blocks this thread keeps now (0 under a sanitizer).
size_t keptBlocks() noexcept;

// The allocator of the members of a map value: single nodes come from the
// pool, anything else from the heap.
template <typename T>
struct Allocator {
    typedef T value_type;

    Allocator() noexcept = default;
    template <typename U>
    Allocator(const Allocator<U>&) noexcept {}

    T* allocate(size_t n)
    {
        if (n == 1 && sizeof(T) <= kMaxPooledBytes)
            return static_cast<T*>(take(sizeof(T)));
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, size_t n) noexcept
    {
        if (n == 1 && sizeof(T) <= kMaxPooledBytes)
            give(p, sizeof(T));
        else
            std::allocator<T>().deallocate(p, n);
    }
};

template <typename T, typename U>
bool operator==(const Allocator<T>&, const Allocator<U>&) noexcept
{
    return true;
}
template <typename T, typename U>
bool operator!=(const Allocator<T>&, const Allocator<U>&) noexcept
{
    return false;
}

} // namespace pobject_pool
