// Loads an impulse-response file into a cabinet slot in IR mode and plays a block through it. The first byte of
// the input picks the file's extension (the extension picks the format reader), the rest is the file.

#include "fuzz/FuzzEnvironment.h"

#include "engine/dsp/CabinetEngine.h"

#include <cmath>

namespace
{
constexpr int blockSize = 256;

CabinetEngine* engine = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzHome();
    engine = new CabinetEngine();
    engine->prepare (48000.0, blockSize, 2);
    engine->setIrMode (true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    static const char* const extensions[] = { ".wav", ".aiff", ".flac", ".ogg" };
    const auto file = fuzzHome().getChildFile (juce::String ("ir") + extensions[data[0] % 4]);
    if (! file.replaceWithData (data + 1, size - 1))
        fuzzFinding ("cannot write the impulse-response file");

    if (engine->loadImpulseResponse (file))
    {
        const auto& response = engine->getLoadedImpulseResponse();
        for (int c = 0; c < response.getNumChannels(); ++c)
            for (int i = 0; i < response.getNumSamples(); ++i)
                if (! std::isfinite (response.getSample (c, i)))
                    fuzzFinding ("the loaded response is not finite");
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (c, i, i == 0 ? 1.0f : 0.0f);

    engine->process (buffer, blockSize);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                fuzzFinding ("the output is not finite");

    return 0;
}
