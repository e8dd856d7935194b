#pragma once

// A start on a large library fills about a kilobyte of heap per sample, most of it on the pools'
// threads, and each 4-KB page of that is first touched through a page fault (some 20 µs each on
// a virtual machine). glibc grows a worker thread's arena a page at a time, each growth a system
// call of its own. Called first in main(), before any other thread runs, this makes the arenas
// the worker threads will use, each heap writable whole and advised for transparent huge pages,
// so that one fault maps 2 MB, and reserves a part of the main thread's heap advised likewise.
// Where the C library, the kernel or a sanitizer's allocator does not allow it, the heap is left
// as it was.
namespace HeapSetup {

void prepareWorkerArenas();

// The number of thread arenas made: threads beyond it share them, as they would beyond glibc's
// own limit.
int workerArenaCount();

} // namespace HeapSetup
