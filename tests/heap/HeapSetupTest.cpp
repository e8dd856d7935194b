#include "platform/HeapSetup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <latch>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

bool hugePagesOnAdvice()
{
    std::ifstream enabled("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(enabled, modes);
    return modes.find("[always]") != std::string::npos || modes.find("[madvise]") != std::string::npos;
}

// Whether the mapping holding the address may be backed by huge pages, as the kernel reports it.
bool inHugePageMapping(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        unsigned long start = 0, end = 0;
        char dash = 0;
        std::istringstream fields(line);
        if (line.find(':') > line.find(' ') && (fields >> std::hex >> start >> dash >> end) && dash == '-') {
            inside = start <= at && at < end;
            continue;
        }
        if (inside && line.rfind("THPeligible:", 0) == 0)
            return line.find('1') != std::string::npos;
    }
    return false;
}

struct Placed {
    bool smallAdvised = false;
    bool largeAdvised = false;
    std::uintptr_t largeOffset = 0; // in its thread heap
};

// Threads that allocate at the same time, as the pools' threads do at a start.
std::vector<Placed> allocateOnThreads(int count)
{
    std::vector<void*> small(count), large(count);
    std::latch allocated(count);
    std::latch checked(1);
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&, i] {
            small[i] = std::malloc(100);
            large[i] = std::malloc(8 << 20); // below the mmap threshold: from the thread's arena
            allocated.count_down();
            checked.wait();
            std::free(small[i]);
            std::free(large[i]);
        });
    }
    allocated.wait();
    // Looked at while held: a freed block's memory may go back to the system.
    std::vector<Placed> placed;
    for (int i = 0; i < count; ++i) {
        placed.push_back({inHugePageMapping(small[i]), inHugePageMapping(large[i]),
                          reinterpret_cast<std::uintptr_t>(large[i]) & ((std::uintptr_t(64) << 20) - 1)});
    }
    checked.count_down();
    for (std::thread& thread : threads)
        thread.join();
    return placed;
}

void expectOnHugePages(const std::vector<Placed>& placed)
{
    for (size_t i = 0; i < placed.size(); ++i) {
        EXPECT_TRUE(placed[i].smallAdvised) << "thread " << i << ": small block";
        EXPECT_TRUE(placed[i].largeAdvised) << "thread " << i << ": 8-MB block";
        // The heap's first 2 MB, written as the arena was made, are left to its own records.
        EXPECT_GE(placed[i].largeOffset, (std::uintptr_t(2) << 20) - 8192) << "thread " << i;
    }
}

bool applies()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__GLIBC__)
    constexpr bool glibcHeap = false; // the set-up leaves other allocators alone
#else
    constexpr bool glibcHeap = true;
#endif
    return glibcHeap && hugePagesOnAdvice();
}

} // namespace

TEST(HeapSetup, WorkerThreadsAllocateFromHugePagesAndTheirArenasAreReused)
{
    if (!applies())
        GTEST_SKIP() << "glibc's allocator with transparent huge pages on advice is not in use";
    const int arenas = HeapSetup::workerArenaCount();
    // As many threads at once as arenas were made, then as many again once those have ended.
    expectOnHugePages(allocateOnThreads(arenas));
    expectOnHugePages(allocateOnThreads(arenas));
}

TEST(HeapSetup, TheMainThreadAllocatesFromHugePagesEvenAfterTheHeapIsTrimmed)
{
    if (!applies())
        GTEST_SKIP() << "glibc's allocator with transparent huge pages on advice is not in use";
    // Sizes nothing has freed yet, so that they come from the reserve rather than a recycled block.
    void* block = std::malloc(256 << 10);
    void* large = std::malloc(4 << 20);
    EXPECT_TRUE(inHugePageMapping(block));
    EXPECT_TRUE(inHugePageMapping(large));
    std::free(large);
    std::free(block);
    // A trim hands the heap's free top back to the system; the reserve is not its top.
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    void* later = std::malloc(6 << 20);
    EXPECT_TRUE(inHugePageMapping(later));
    std::free(later);
}

int main(int argc, char** argv)
{
    // First, as in the application's main().
    HeapSetup::prepareWorkerArenas();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
