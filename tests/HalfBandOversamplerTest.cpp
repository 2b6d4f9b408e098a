#include "engine/dsp/HalfBandOversampler.h"
#include "tests/TestSignals.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <cstring>

TEST (HalfBandOversampler, GivesJucesOversamplingBitForBit)
{
    for (int channels : {1, 2})
        for (int stages : {1, 2, 3})
        {
            SCOPED_TRACE (std::to_string (channels) + " channels, " + std::to_string (stages) + " stages");
            juce::dsp::Oversampling<float> reference ((size_t) channels, (size_t) stages,
                                                      juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true,
                                                      false);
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
                    ASSERT_EQ (std::memcmp (up[c], refUp.getChannelPointer ((size_t) c),
                                            sizeof (float) * (size_t) n * (size_t) ours.getFactor()),
                               0)
                        << "block " << block;
                    for (int i = 0; i < n * ours.getFactor(); ++i)
                    {
                        up[c][i] = std::tanh (3.0f * up[c][i]);
                        refUp.setSample ((int) c, i, std::tanh (3.0f * refUp.getSample ((int) c, i)));
                    }
                }

                reference.processSamplesDown (refBlock);
                ours.processSamplesDown (mine, n);
                for (int c = 0; c < channels; ++c)
                    ASSERT_EQ (std::memcmp (mine[c], ref[c], sizeof (float) * (size_t) n), 0) << "block " << block;
                start += n;
            }
        }
}
