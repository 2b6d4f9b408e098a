#include "engine/dsp/RealFft.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

// A convolution loader thread may still be making transforms while the program exits (a processor that is never
// deleted, as in the fuzz targets): the plans it looks up must outlive everything destroyed at exit.
TEST (RealFftDeathTest, PlansOutliveTheEndOfTheProgram)
{
    // The child starts afresh, so this handler, registered before its first transform, runs after anything made
    // by that transform is destroyed. It takes back the small blocks freed by then and fills them, so a cache that
    // was destroyed crashes the thread at once instead of being read stale, and keeps the program alive meanwhile.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (
        {
            std::atexit (
                []
                {
                    for (int i = 0; i < 1000; ++i)
                        std::memset (std::malloc (56), 0xff, 56); // kept: the blocks must stay filled
                    std::this_thread::sleep_for (std::chrono::milliseconds (100));
                });
            std::thread (
                []
                {
                    for (int i = 0;; ++i)
                        const RealFft fft (2 << (i % 12));
                })
                .detach();
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
            std::exit (0);
        },
        ::testing::ExitedWithCode (0), "");
}
