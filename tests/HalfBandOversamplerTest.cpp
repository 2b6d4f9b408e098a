#include "engine/dsp/HalfBandOversampler.h"
#include "tests/EveryCpuLevel.h"
#include "tests/TestSignals.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <cstring>

namespace
{
/** Bit for bit where exact, else within float rounding: -100 dB of the signal's full scale. */
void expectSamples (const float* ours, const float* juces, int n, bool exact)
{
    if (exact)
    {
        ASSERT_EQ (std::memcmp (ours, juces, sizeof (float) * (size_t) n), 0);
        return;
    }
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR (ours[i], juces[i], 1.0e-5f) << "sample " << i;
}

/** Runs JUCE's oversampler and ours side by side, up, through a nonlinearity and down again, in blocks of
    changing size, comparing every block's samples. */
void expectJucesOversampling (int channels, int stages, bool exact)
{
    juce::dsp::Oversampling<float> reference ((size_t) channels, (size_t) stages,
                                              juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    reference.initProcessing (300);
    HalfBandOversampler ours (channels, stages);
    ours.initProcessing (300);
    ASSERT_EQ (ours.getFactor(), (int) reference.getOversamplingFactor());

    // Loud noise, then a decay into the denormal guard's range.
    auto a = TestSignals::noise (6000, 1.0f, 1), b = TestSignals::noise (6000, 0.5f, 2);
    for (int i = 3000; i < 6000; ++i)
        a[(size_t) i] *= std::pow (0.99f, (float) (i - 3000)), b[(size_t) i] = 0.0f;
    auto expectedA = a, expectedB = b;

    int start = 0;
    for (int block = 0; start < 6000; ++block)
    {
        const int n = std::min ({1 + (block * 37) % 300, 300, 6000 - start});
        float* ref[2] = {expectedA.data() + start, expectedB.data() + start};
        juce::dsp::AudioBlock<float> refBlock (ref, (size_t) channels, (size_t) n);
        auto refUp = reference.processSamplesUp (refBlock);

        float* mine[2] = {a.data() + start, b.data() + start};
        float* const* up = ours.processSamplesUp (mine, n);

        // A nonlinearity between the two, as the users of the oversampler have.
        for (int c = 0; c < channels; ++c)
        {
            SCOPED_TRACE ("block " + std::to_string (block));
            ASSERT_NO_FATAL_FAILURE (
                expectSamples (up[c], refUp.getChannelPointer ((size_t) c), n * ours.getFactor(), exact));
            for (int i = 0; i < n * ours.getFactor(); ++i)
            {
                up[c][i] = std::tanh (3.0f * up[c][i]);
                refUp.setSample ((int) c, i, std::tanh (3.0f * refUp.getSample ((int) c, i)));
            }
        }

        reference.processSamplesDown (refBlock);
        ours.processSamplesDown (mine, n);
        for (int c = 0; c < channels; ++c)
        {
            SCOPED_TRACE ("block " + std::to_string (block));
            ASSERT_NO_FATAL_FAILURE (expectSamples (mine[c], ref[c], n, exact));
        }
        start += n;
    }
}
} // namespace

// JUCE's samples bit for bit at the portable level; at the levels above, the fused multiply-adds
// may round differently, but the filters must be the same.
TEST (HalfBandOversampler, GivesJucesOversamplingAtEveryLevel)
{
    atEveryCpuLevel (
        [] (tn::cpu::Level level)
        {
            for (int channels : {1, 2})
                for (int stages : {1, 2, 3})
                {
                    SCOPED_TRACE (std::to_string (channels) + " channels, " + std::to_string (stages) + " stages");
                    expectJucesOversampling (channels, stages, level == tn::cpu::Level::portable);
                }
        });
}
