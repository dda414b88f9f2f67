#include "protocol/pobject_pool.h"

#include <cstdint>

// AddressSanitizer finds a value used after it is freed only when the block
// really goes back to the heap. ThreadSanitizer keeps the pool: a block
// reused on the thread that freed it is ordered by the hand-over that let
// that thread free it, so a race through the pool is still reported.
#if defined(__SANITIZE_ADDRESS__)
#define QM_POBJECT_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_POBJECT_POOL_OFF 1
#endif
#endif

namespace pobject_pool {

namespace {

// Sizes are kept in steps of 16 bytes: blocks of one step serve every
// value of that size class, whatever its type.
constexpr size_t kStep = 16;
constexpr size_t kClasses = kMaxPooledBytes / kStep;
struct FreeBlock {
    FreeBlock* next;
};

struct FreeList {
    FreeBlock* head;
    uint32_t count;
};

// Plain data, so that it is there for every block freed while the thread
// ends, before and after the drain below.
struct ThreadLists {
    FreeList lists[kClasses];
    bool drained_at_exit;
    bool drain_registered;
};

thread_local ThreadLists t_lists;

void drain(ThreadLists& lists) noexcept
{
    for (FreeList& list : lists.lists) {
        while (list.head) {
            FreeBlock* next = list.head->next;
            ::operator delete(list.head);
            list.head = next;
        }
        list.count = 0;
    }
}

// Gives a thread's blocks back when it ends; blocks freed after that go
// straight to the heap.
struct DrainAtExit {
    ~DrainAtExit()
    {
        drain(t_lists);
        t_lists.drained_at_exit = true;
    }
};

#ifndef QM_POBJECT_POOL_OFF
// Enough for the bursts of a batch of headers or reports; beyond it a
// thread gives blocks back: at most about 200 KB per size class, 1.2 MB in
// all, and only what the thread itself freed.
constexpr uint32_t kMaxKeptPerClass = 2048;

size_t classOf(size_t bytes)
{
    return bytes == 0 ? 0 : (bytes - 1) / kStep;
}
#endif

} // namespace

void* take(size_t bytes)
{
#ifdef QM_POBJECT_POOL_OFF
    return ::operator new(bytes);
#else
    // Only sizes the lists are for are kept; any other is the heap's.
    if (bytes == 0 || bytes > kMaxPooledBytes)
        return ::operator new(bytes == 0 ? 1 : bytes);
    const size_t size_class = classOf(bytes);
    FreeList& list = t_lists.lists[size_class];
    if (list.head) {
        FreeBlock* block = list.head;
        list.head = block->next;
        --list.count;
        return block;
    }
    return ::operator new((size_class + 1) * kStep);
#endif
}

void give(void* block, size_t bytes) noexcept
{
#ifdef QM_POBJECT_POOL_OFF
    ::operator delete(block);
    (void)bytes;
#else
    if (bytes == 0 || bytes > kMaxPooledBytes) {
        ::operator delete(block);
        return;
    }
    FreeList& list = t_lists.lists[classOf(bytes)];
    if (t_lists.drained_at_exit || list.count >= kMaxKeptPerClass) {
        ::operator delete(block);
        return;
    }
    if (!t_lists.drain_registered) {
        t_lists.drain_registered = true;
        thread_local DrainAtExit drain_at_exit;
        (void)drain_at_exit;
    }
    FreeBlock* free_block = static_cast<FreeBlock*>(block);
    free_block->next = list.head;
    list.head = free_block;
    ++list.count;
#endif
}

size_t keptBlocks() noexcept
{
    size_t kept = 0;
    for (const FreeList& list : t_lists.lists)
        kept += list.count;
    return kept;
}

} // namespace pobject_pool
