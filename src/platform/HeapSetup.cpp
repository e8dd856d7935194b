#include "platform/HeapSetup.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <latch>
#include <thread>
#include <vector>

#if defined(__linux__) && defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define CW_HEAP_SETUP 1
#include <malloc.h>
#include <sys/mman.h>
#endif

namespace {

int arenaCount()
{
    // One per core: no more threads allocate at once. glibc's own limit is eight per core, but
    // each arena made here costs the start a thread, up to 0.7 ms on a virtual machine (eight
    // were faster to start with than four or sixteen).
    return int(std::clamp(std::thread::hardware_concurrency(), 4u, 16u));
}

#ifdef CW_HEAP_SETUP

// A thread arena's heap on 64-bit glibc: a region of this size at an address aligned to it.
constexpr std::uintptr_t kThreadHeapSize = std::uintptr_t(64) << 20;
// glibc's default pad of a heap's growth.
constexpr int kDefaultTopPad = 128 << 10;
// Setting the pad stops glibc from raising its mmap threshold as large blocks are freed, which it
// would up to this size (and its trim threshold up to twice that): both are set there at once, so
// that the start's large tables come from the advised heaps rather than from fresh mappings.
constexpr int kMmapThreshold = 32 << 20;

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

#endif

} // namespace

void HeapSetup::prepareWorkerArenas()
{
#ifdef CW_HEAP_SETUP
    const int arenas = arenaCount();
    // The main thread's arena counts too.
    if (!mallopt(M_ARENA_MAX, arenas + 1) || !mallopt(M_TOP_PAD, int(kThreadHeapSize)))
        return;
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, 2 * kMmapThreshold);
    // Each thread takes an arena of its own while the others still hold theirs; once they have
    // ended, glibc hands their arenas to the next threads, and makes no more.
    std::vector<void*> blocks(arenas, nullptr);
    {
        std::latch allocated(arenas);
        std::vector<std::thread> threads;
        threads.reserve(arenas);
        for (int i = 0; i < arenas; ++i) {
            threads.emplace_back([&, i] {
                void* block = std::malloc(64);
                blocks[i] = block;
                allocated.arrive_and_wait();
                std::free(block);
            });
        }
        for (std::thread& thread : threads)
            thread.join();
    }
    mallopt(M_TOP_PAD, kDefaultTopPad);

    // Only a heap found as expected is advised: a whole region, writable, of no file.
    const std::vector<Mapping> mappings = readMappings();
    std::vector<std::uintptr_t> advised;
    for (void* block : blocks) {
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
#endif
}

int HeapSetup::workerArenaCount()
{
    return arenaCount();
}
