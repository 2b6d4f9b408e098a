#include "tests/AllocationCounter.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

// The allocation checks elsewhere are only as good as the counter: it must see a plain new.
TEST (AllocationCounter, CatchesAnAllocationOnThisThread)
{
    std::size_t counted = 0;
    {
        AllocationCounter::Scope scope;
        auto p = std::make_unique<std::vector<float>> (16);
        counted = scope.count();
        ASSERT_NE (p, nullptr);
    }
    EXPECT_GE (counted, 2u);

    AllocationCounter::Scope quiet;
    EXPECT_EQ (quiet.count(), 0u);
}

// JUCE's audio buffers allocate through malloc, not operator new.
TEST (AllocationCounter, CatchesAnAudioBufferResize)
{
    juce::AudioBuffer<float> buffer (2, 16);
    std::size_t counted = 0;
    {
        AllocationCounter::Scope scope;
        buffer.setSize (2, 4096);
        counted = scope.count();
    }
    EXPECT_GE (counted, 1u);
}
