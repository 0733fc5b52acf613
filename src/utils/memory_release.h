#pragma once

// Hands memory that was freed after a burst of work (thousands of messages written to the cache)
// back to the system. The allocator keeps freed pages of every thread's arena mapped otherwise, so
// the process would stay at its peak size for good.
namespace memory_release {

void releaseFreedMemory();

}  // namespace memory_release
