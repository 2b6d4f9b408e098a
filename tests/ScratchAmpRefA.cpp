// Compiles the included file's AmpHead as AmpHeadRef so it links beside the engine's AmpHead, and
// renders a seeded 400-block noise run through it, appending each block's output and then its
// driveLevel reading.
#define AmpHead AmpHeadRef
#include "/tmp/AmpHeadRef.cpp"
#undef AmpHead
#include <vector>
#include <random>

std::vector<float> scratchRender (bool reference, int voicing, double rate, int block);

std::vector<float> scratchRenderRef (int voicing, double rate, int block)
{
    AmpHeadRef head;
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
        // Changes accumulate in s: at block 150 drive falls to 0.1 while low, mix and comp keep
        // their block-50 values.
        if (b == 50) { s.drive = 1.0f; s.low = 0.9f; s.mix = 1.0f; s.comp = 1.0f; head.setParameters (s); }
        if (b == 150) { s.drive = 0.1f; s.treble = 0.1f; s.master = 0.8f; head.setParameters (s); }
        if (b == 250) { s.drive = 0.6f; s.highMid = 0.3f; s.mix = 0.5f; head.setParameters (s); }
        head.process (x.data(), y.data(), block);
        out.insert (out.end(), y.begin(), y.end());
        out.push_back (head.driveLevel.load());
    }
    return out;
}
