// The exit of a run whose allocation fails: one line, status 1, no abort.
#include "model/exit.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>

TEST(Exit, AFailedAllocationEndsTheRunWithStatusOne) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer reports failed allocations itself";
#else
    EXPECT_EXIT(
        {
            std::set_new_handler(outOfMemory);
            // More than any address space holds, so the allocator refuses at once.
            volatile size_t huge = (size_t)1 << 62;
            char* volatile block = new char[huge];
            block[0] = 1;
        },
        testing::ExitedWithCode(1), "^Out of memory: the run needs more memory than is available.\n$");
#endif
}
