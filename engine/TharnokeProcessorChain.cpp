#include "engine/TharnokeProcessor.h"

// The signal chain between the onset detector and the output gain.

void TharnokeProcessor::prepareChain()
{
    syncCabinetSettings();
}

void TharnokeProcessor::resetChain() noexcept
{
}

void TharnokeProcessor::updateChainParameters() noexcept
{
}

void TharnokeProcessor::checkVoicing() noexcept
{
}

void TharnokeProcessor::processGate (int) noexcept
{
}

void TharnokeProcessor::feedTuner (const float*, int) noexcept
{
}

void TharnokeProcessor::runChain (int m) noexcept
{
    for (int c = 0; c < chainChannels; ++c)
        cabBufferA.copyFrom (c, 0, monoBuffer.data(), m);
}
