#include "platform/HeapSetup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <latch>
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

struct Blocks {
    void* small = nullptr;
    void* large = nullptr; // below the mmap threshold: from the thread's arena
};

// Threads that allocate at the same time, as the pools' threads do at a start.
std::vector<Blocks> allocateOnThreads(int count)
{
    std::vector<Blocks> blocks(count);
    std::latch allocated(count);
    std::latch checked(1);
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&, i] {
            blocks[i] = {std::malloc(100), std::malloc(8 << 20)};
            std::memset(blocks[i].large, 1, 8 << 20);
            allocated.count_down();
            checked.wait();
            std::free(blocks[i].small);
            std::free(blocks[i].large);
        });
    }
    allocated.wait();
    std::vector<Blocks> held = blocks;
    // Checked while held: a freed block's memory may go back to the system.
    std::vector<Blocks> result;
    for (const Blocks& block : held) {
        Blocks placed;
        placed.small = inHugePageMapping(block.small) ? block.small : nullptr;
        placed.large = inHugePageMapping(block.large) ? block.large : nullptr;
        result.push_back(placed);
    }
    checked.count_down();
    for (std::thread& thread : threads)
        thread.join();
    return result;
}

void expectAllAdvised(const std::vector<Blocks>& placed)
{
    for (size_t i = 0; i < placed.size(); ++i) {
        EXPECT_NE(placed[i].small, nullptr) << "thread " << i << ": small block";
        EXPECT_NE(placed[i].large, nullptr) << "thread " << i << ": 8-MB block";
    }
}

bool applies()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__GLIBC__)
    return false;
#else
    return hugePagesOnAdvice();
#endif
}

} // namespace

TEST(HeapSetup, WorkerThreadsAllocateFromHugePageHeapsAndTheirArenasAreReused)
{
    if (!applies())
        GTEST_SKIP() << "glibc's allocator with transparent huge pages on advice is not in use";
    const int arenas = HeapSetup::workerArenaCount();
    // As many threads at once as arenas were made, then as many again once those have ended.
    expectAllAdvised(allocateOnThreads(arenas));
    expectAllAdvised(allocateOnThreads(arenas));
}

int main(int argc, char** argv)
{
    // First, as in the application's main().
    HeapSetup::prepareWorkerArenas();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
