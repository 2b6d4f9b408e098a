#include "tests/AllocationCounter.h"
#include "tests/SanitizerBuild.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdlib>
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

#if THARNOKE_ADDRESS_SANITIZED
#include <sanitizer/asan_interface.h>

// Counting must not take malloc away from AddressSanitizer: a block from its heap is fenced, so an overrun is seen.
TEST (AllocationCounter, LeavesTheHeapToAddressSanitizer)
{
    const AllocationCounter::Scope scope;
    auto* block = static_cast<char*> (std::malloc (16));
    EXPECT_TRUE (__asan_address_is_poisoned (block + 16));
    std::free (block);
}
#endif
