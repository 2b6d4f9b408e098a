// Restores a state blob, plays a block, then saves, restores and saves again: the two saves must match and
// every parameter must stay finite.

#include "fuzz/FuzzEnvironment.h"

#include "engine/TharnokeProcessor.h"

#include <climits>
#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

TharnokeProcessor* processor = nullptr;

juce::MemoryBlock save()
{
    juce::MemoryBlock block;
    processor->getStateInformation (block);
    return block;
}

void playBlock()
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int i = 0; i < blockSize; ++i)
        for (int c = 0; c < 2; ++c)
            buffer.setSample (c, i, 0.5f * (float) std::sin (0.05 * i + c));

    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                fuzzFinding ("the output is not finite");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzHome();
    processor = new TharnokeProcessor(); // lives as long as the fuzzer: creating one per input is too slow
    processor->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    processor->setStateInformation (data, (int) std::min (size, (size_t) INT_MAX));
    playBlock();

    const auto first = save();
    processor->setStateInformation (first.getData(), (int) first.getSize());
    const auto second = save();

    if (first != second)
    {
        std::fprintf (stderr, "first save:  %s\nsecond save: %s\n", first.toString().toRawUTF8() + 8,
                      second.toString().toRawUTF8() + 8);
        fuzzFinding ("save, restore and save again give other bytes");
    }

    for (auto* parameter : processor->getParameters())
        if (! std::isfinite (parameter->getValue()))
            fuzzFinding ("a parameter is not finite");

    return 0;
}
