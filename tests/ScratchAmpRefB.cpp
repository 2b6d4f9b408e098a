/*
 * Checks that the engine's AmpHead renders bit for bit what AmpHeadRef renders, over all 27
 * combinations of three voicings, three sample rates and three block sizes. Both sides run the
 * same seeded input and the same parameter changes; any single differing value fails that
 * combination.
 */
#include "engine/dsp/AmpHead.h"
#include <gtest/gtest.h>
#include <vector>
#include <random>

std::vector<float> scratchRenderRef (int voicing, double rate, int block);

// Must match scratchRenderRef call for call, with the same seed, the same prepare, setVoicing,
// setParameters and reset order, and the same change blocks, or the comparison no longer tests the
// head alone.
static std::vector<float> scratchRenderNew (int voicing, double rate, int block)
{
    AmpHead head;
    head.prepare (rate, block);
    head.setVoicing (voicing);
    AmpSettings s;
    head.setParameters (s);
    head.reset();
    std::mt19937 r (5);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    std::vector<float> out, x ((size_t) block), y ((size_t) block);
    for (int b = 0; b < 400; ++b)
    {
        for (auto& v : x) v = 0.5f * d (r);
        if (b == 50) { s.drive = 1.0f; s.low = 0.9f; s.mix = 1.0f; s.comp = 1.0f; head.setParameters (s); }
        if (b == 150) { s.drive = 0.1f; s.treble = 0.1f; s.master = 0.8f; head.setParameters (s); }
        if (b == 250) { s.drive = 0.6f; s.highMid = 0.3f; s.mix = 0.5f; head.setParameters (s); }
        head.process (x.data(), y.data(), block);
        out.insert (out.end(), y.begin(), y.end());
        out.push_back (head.driveLevel.load());
    }
    return out;
}

TEST (ScratchAmpRef, BitExact)
{
    for (int v = 0; v < 3; ++v)
        for (double rate : { 44100.0, 96000.0, 192000.0 })
            for (int block : { 512, 100, 7 })
            {
                auto a = scratchRenderRef (v, rate, block);
                auto b = scratchRenderNew (v, rate, block);
                size_t diffs = 0;
                // Exact float comparison with no tolerance; for block 7 each vector holds 400 × (7
                // + 1) = 3200 values, the driveLevel readings included.
                for (size_t i = 0; i < a.size(); ++i) diffs += (a[i] != b[i]);
                EXPECT_EQ (diffs, 0u) << v << " " << rate << " " << block;
            }
}
