#include "platform/HeapSetup.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <latch>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

#if defined(__linux__) && defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define CW_HEAP_SETUP 1
#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#endif

namespace {

// The cores this process may run on, which may be fewer than the machine's.
unsigned usableCores()
{
#if defined(__linux__)
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0)
        return unsigned(CPU_COUNT(&cores));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

int arenaCount()
{
    // Three per core the process may run on: the pools start up to one thread per core each, and
    // three or four of them are busy at a start. Threads beyond the limit share arenas, the main
    // thread's among them. Each arena a thread takes costs a fresh huge page at its first
    // allocation, however little it allocates (some 3 ms each on a virtual machine under load),
    // so more arenas than can be busy at once only cost. glibc's own limit is eight per core, and
    // each arena made here costs the start a thread (some 0.3 ms on a virtual machine).
    return int(std::clamp(3 * usableCores(), 4u, 32u));
}

#ifdef CW_HEAP_SETUP

// A thread arena's heap on 64-bit glibc: a region of this size at an address aligned to it.
constexpr std::uintptr_t kThreadHeapSize = std::uintptr_t(64) << 20;
constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
constexpr std::uintptr_t kPage = 4096;
// glibc's default pad of a heap's growth.
constexpr int kDefaultTopPad = 128 << 10;
// Setting the pad stops glibc from raising its mmap threshold as large blocks are freed, which it
// would up to this size (and its trim threshold up to twice that): both are set there at once, so
// that the start's large tables come from the advised heaps rather than from fresh mappings.
constexpr int kMmapThreshold = 32 << 20;
// Below the mmap threshold, so that it comes from the program break.
constexpr std::size_t kMainHeapReserve = std::size_t(30) << 20;

struct Mapping {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    bool anonymousWritable = false;
};

std::vector<Mapping> readMappings()
{
    std::vector<Mapping> mappings;
    FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps)
        return mappings;
    char line[512];
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long start = 0, end = 0, inode = 0;
        char permissions[5] = {};
        int pathAt = 0;
        if (std::sscanf(line, "%lx-%lx %4s %*s %*s %lu %n", &start, &end, permissions, &inode, &pathAt) < 4)
            continue;
        const bool unnamed = line[pathAt] == '\0' || line[pathAt] == '\n';
        mappings.push_back({start, end, unnamed && inode == 0 && permissions[0] == 'r' && permissions[1] == 'w'});
    }
    std::fclose(maps);
    return mappings;
}

struct MadeArena {
    std::latch* allocated = nullptr;
    void* block = nullptr; // freed; its address tells the heap
    void* spacer = nullptr; // held for the life of the process
};

void* makeArena(void* argument)
{
    auto& arena = *static_cast<MadeArena*>(argument);
    arena.block = std::malloc(64);
    // The heap's first 2 MB hold the arena's own records, written as it was made, so they cannot
    // become a huge page: the rest of them is taken, never to be touched, and the arena's blocks
    // start on the next 2 MB.
    const auto at = reinterpret_cast<std::uintptr_t>(arena.block);
    const std::uintptr_t boundary = (at + kHugePage - 1) & ~(kHugePage - 1);
    if (arena.block && boundary - at > 2 * kPage)
        arena.spacer = std::malloc(boundary - at - 2 * kPage);
    arena.allocated->arrive_and_wait();
    std::free(arena.block);
    return nullptr;
}

// The main thread's heap (the program break) is reserved ahead as one free block from a 2 MB
// boundary on, advised for huge pages like the workers' heaps: the window's construction and the
// scan's results fill a few megabytes of it at a start, some five hundred faults otherwise. The
// space below the boundary and a block past the reserve's end are held for the life of the process:
// the first would be filled first with small pages, and the second keeps the reserve from being
// the heap's free top, which a trim hands back to the system.
void prepareMainHeap()
{
    void* first = std::malloc(kMainHeapReserve);
    if (!first)
        return;
    const auto at = reinterpret_cast<std::uintptr_t>(first);
    std::uintptr_t boundary = (at + kHugePage - 1) & ~(kHugePage - 1);
    // A pad too small would be taken from the blocks already freed rather than from the top.
    if (boundary - at < 2 * kPage)
        boundary += kHugePage;
    // Back to the heap's top, to be cut again: the pad's block ends where the reserve's begins.
    std::free(first);
    void* pad = std::malloc(boundary - at - sizeof(std::size_t));
    void* reserved = std::malloc(kMainHeapReserve);
    // Larger than any block freed this early, so it is cut from the heap's top, past the reserve.
    void* fence = std::malloc(16 * kPage);
    const auto start = reinterpret_cast<std::uintptr_t>(reserved);
    if (!pad || !reserved || !fence || start < boundary || start - boundary >= kPage
        || reinterpret_cast<std::uintptr_t>(fence) < start + kMainHeapReserve) {
        std::free(fence);
        std::free(reserved);
        std::free(pad);
        return;
    }
    const std::uintptr_t end = (start + kMainHeapReserve) & ~(kHugePage - 1);
    madvise(reinterpret_cast<void*>(boundary), end - boundary, MADV_HUGEPAGE);
    std::free(reserved);
}

#endif

} // namespace

void HeapSetup::prepareWorkerArenas()
{
#ifdef CW_HEAP_SETUP
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    const int arenas = arenaCount();
    // The main thread's arena counts too.
    if (!mallopt(M_ARENA_MAX, arenas + 1) || !mallopt(M_TOP_PAD, int(kThreadHeapSize)))
        return;
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, 2 * kMmapThreshold);
    // Each thread takes an arena of its own while the others still hold theirs; once they have
    // ended, glibc hands their arenas to the next threads, and makes no more.
    static std::vector<MadeArena> made(arenas);
    std::latch allocated(arenas);
    // Small stacks: a thread with glibc's default one took three times as long to start.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 64 << 10);
    std::vector<pthread_t> threads;
    for (MadeArena& arena : made) {
        arena.allocated = &allocated;
        pthread_t thread;
        if (pthread_create(&thread, &attributes, &makeArena, &arena) == 0)
            threads.push_back(thread);
        else
            allocated.count_down();
    }
    pthread_attr_destroy(&attributes);
    for (pthread_t thread : threads)
        pthread_join(thread, nullptr);
    mallopt(M_TOP_PAD, kDefaultTopPad);

    // Only a heap found as expected is advised: a whole region, writable, of no file.
    const std::vector<Mapping> mappings = readMappings();
    std::vector<std::uintptr_t> advised;
    for (const MadeArena& arena : made) {
        const void* block = arena.block;
        const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block) & ~(kThreadHeapSize - 1);
        const std::uintptr_t end = start + kThreadHeapSize;
        if (!block || std::find(advised.begin(), advised.end(), start) != advised.end())
            continue;
        const bool whole = std::any_of(mappings.begin(), mappings.end(), [&](const Mapping& mapping) {
            return mapping.anonymousWritable && mapping.start <= start && mapping.end >= end;
        });
        if (!whole || madvise(reinterpret_cast<void*>(start), kThreadHeapSize, MADV_HUGEPAGE) != 0)
            continue;
        advised.push_back(start);
    }
    prepareMainHeap();
#endif
}

int HeapSetup::workerArenaCount()
{
    return arenaCount();
}
