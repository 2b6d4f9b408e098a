/*
 * Oversamples one or two channels through a chain of half-band stages, each doubling the rate
 * going up and halving it going down, with both polyphase branches of both channels in four SIMD
 * lanes. The constructor designs each stage's up and down cascades with JUCE's polyphase method,
 * and initProcessing sizes each stage's output buffer at twice the previous one. processSamplesUp
 * leaves the oversampled block in the last stage's buffers, and processSamplesDown reads it back
 * from there. With three stages of the expected section counts, both directions take a fused loop
 * that runs all three stages per input sample, in a portable or AVX2 build picked by
 * tn::cpu::pick.
 */
#include "engine/dsp/HalfBandOversampler.h"
#include "engine/dsp/CpuLevel.h"
#include "engine/dsp/HalfBandSections.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace
{
using namespace halfband;

/** Three up-sampling stages in one loop, so the stages' filter recurrences overlap in the
    processor instead of running one block after another. */
THARNOKE_ALWAYS_INLINE void upThroughThreeStages (Cascade* const* cascades, const float* sourceLeft,
                                                  const float* sourceRight, float* left, float* right, int n) noexcept
{
    // Loads the three stages' states into registers; saveTo writes them back after the block.
    EightTimesUp up (cascades);

    for (int i = 0; i < n; ++i)
        up.step (sourceLeft[i], sourceRight[i],
                 [&] (int k, Lanes y2) noexcept
                 {
                     // Each input sample yields four third-stage steps, k = 0..3, each giving two
                     // samples per channel, so input i fills outputs 8i to 8i+7; e.g. i = 1, k = 2
                     // gives m = 6 and outputs 12 and 13.
                     const int m = 4 * i + k;
                     left[2 * m] = y2[0];
                     left[2 * m + 1] = y2[1];
                     right[2 * m] = y2[2];
                     right[2 * m + 1] = y2[3];
                 });

    up.saveTo (cascades);
}

/** One down-sampling stage's pair of branch outputs combined into one sample per channel. */
struct Halves
{
    float left, right;
};

inline Halves combine (Lanes y, std::array<float, 2>& delay) noexcept
{
    // The delayed branch's output joins one pair late: the mean pairs this direct lane with the
    // delayed lane held from the previous call, and the new delayed lanes are kept for the next
    // one.
    const Halves out{(delay[0] + y[0]) * 0.5f, (delay[1] + y[2]) * 0.5f};
    delay = {y[1], y[3]};
    return out;
}

/** Three down-sampling stages in one loop, the mirror of upThroughThreeStages: four sample pairs
    through the top stage, their outputs in two pairs through the middle one, one pair through
    the first. With one channel, lanes 2 and 3 repeat channel 0 as in the stage-by-stage run. */
template <int d0, int l0, int d1, int l1, int d2, int l2>
THARNOKE_ALWAYS_INLINE void downThroughThreeStages (Cascade* const* cascades, std::array<float, 2>* const* delays,
                                                    const float* left, const float* right, float* outputLeft,
                                                    float* outputRight, int n) noexcept
{
    Sections<d0, l0> first (*cascades[0]);
    Sections<d1, l1> second (*cascades[1]);
    Sections<d2, l2> third (*cascades[2]);
    auto& delay0 = *delays[0];
    auto& delay1 = *delays[1];
    auto& delay2 = *delays[2];
    // A null outputRight marks mono: the right output is never written.
    const bool stereo = outputRight != nullptr;

    for (int i = 0; i < n; ++i)
    {
        Halves middle[2];
        for (int j = 0; j < 2; ++j)
        {
            Halves top[2];
            for (int k = 0; k < 2; ++k)
            {
                // Index of the top-stage pair; e.g. i = 0, j = 1, k = 0 gives m = 2 and reads
                // samples 4 and 5.
                const int m = 4 * i + 2 * j + k;
                top[k] = combine (third.step (Lanes{left[2 * m], left[2 * m + 1], right[2 * m], right[2 * m + 1]}),
                                  delay2);
                // Channel 0's result overwrites lanes 2 and 3 so the next stage gets the same
                // input as in the stage-by-stage path.
                if (! stereo)
                    top[k].right = top[k].left;
            }
            // Two top-stage outputs form the middle stage's direct and delayed lane for each
            // channel.
            middle[j] = combine (second.step (Lanes{top[0].left, top[1].left, top[0].right, top[1].right}), delay1);
            if (! stereo)
                middle[j].right = middle[j].left;
        }
        const Halves out =
            combine (first.step (Lanes{middle[0].left, middle[1].left, middle[0].right, middle[1].right}), delay0);
        outputLeft[i] = out.left;
        if (stereo)
            outputRight[i] = out.right;
    }

    // States go back to the cascades so the next block continues the recurrences; the delays were
    // updated in place.
    first.saveTo (*cascades[0]);
    second.saveTo (*cascades[1]);
    third.saveTo (*cascades[2]);
}

// The designs at 8x, once portable (JUCE's samples, bit for bit) and once for processors with AVX2 and
// FMA, where the sections' multiply-adds fuse (the same filters, rounded once instead of twice).
void upAtEightTimes (Cascade* const* cascades, const float* sourceLeft, const float* sourceRight, float* left,
                     float* right, int n) noexcept
{
    upThroughThreeStages (cascades, sourceLeft, sourceRight, left, right, n);
}

THARNOKE_TARGET_AVX2 void upAtEightTimesAvx2 (Cascade* const* cascades, const float* sourceLeft,
                                              const float* sourceRight, float* left, float* right, int n) noexcept
{
    upThroughThreeStages (cascades, sourceLeft, sourceRight, left, right, n);
}

void downAtEightTimes (Cascade* const* cascades, std::array<float, 2>* const* delays, const float* left,
                       const float* right, float* outputLeft, float* outputRight, int n) noexcept
{
    // These counts match the down designs that processSamplesDown checks with fits before this
    // path is taken.
    downThroughThreeStages<3, 3, 2, 2, 2, 1> (cascades, delays, left, right, outputLeft, outputRight, n);
}

THARNOKE_TARGET_AVX2 void downAtEightTimesAvx2 (Cascade* const* cascades, std::array<float, 2>* const* delays,
                                                const float* left, const float* right, float* outputLeft,
                                                float* outputRight, int n) noexcept
{
    downThroughThreeStages<3, 3, 2, 2, 2, 1> (cascades, delays, left, right, outputLeft, outputRight, n);
}

// Flattens JUCE's design into one list: every direct-path coefficient, then the delayed path's
// from its second element on, the order Cascade::design splits by.
std::vector<float> branchCoefficients (float transitionWidth, float stopbandDb)
{
    auto structure =
        juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopbandDb);
    std::vector<float> coefficients;
    for (int i = 0; i < structure.directPath.size(); ++i)
        coefficients.push_back (structure.directPath.getObjectPointer (i)->coefficients[0]);
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        coefficients.push_back (structure.delayedPath.getObjectPointer (i)->coefficients[0]);
    return coefficients;
}
} // namespace

struct HalfBandOversampler::Stage
{
    Cascade up, down;
    // Delayed-branch outputs held between calls of the down stage, one per channel.
    std::array<float, 2> delay{};
    std::vector<float> buffer[2]; // this stage's output at its own (higher) rate
    float* pointers[2]{};
};

HalfBandOversampler::HalfBandOversampler (int channels, int numStages)
    : numChannels (std::clamp (channels, 1, 2))
{
    for (int n = 0; n < numStages; ++n)
    {
        // JUCE's maximum-quality design for stage n.
        auto stage = std::make_unique<Stage>();
        // Stage 0 gets half the transition width and the deepest stopband; each later stage is 10
        // dB shallower: up at -90, -80, -70 dB and down at -75, -65, -55 dB for three stages.
        stage->up.design (branchCoefficients (0.10f * (n == 0 ? 0.5f : 1.0f), -90.0f + 10.0f * (float) n));
        stage->down.design (branchCoefficients (0.12f * (n == 0 ? 0.5f : 1.0f), -75.0f + 10.0f * (float) n));
        stages.push_back (std::move (stage));
    }
}

HalfBandOversampler::~HalfBandOversampler() = default;

void HalfBandOversampler::initProcessing (int maximumBlockSize)
{
    // Lengths double per stage: a block of 512 gives 1024, 2048 and 4096; both channels are
    // allocated even for mono.
    size_t length = (size_t) std::max (1, maximumBlockSize);
    for (auto& stage : stages)
    {
        length *= 2;
        for (int c = 0; c < 2; ++c)
        {
            stage->buffer[c].assign (length, 0.0f);
            stage->pointers[c] = stage->buffer[c].data();
        }
    }
    reset();
}

void HalfBandOversampler::reset() noexcept
{
    for (auto& stage : stages)
    {
        stage->up.reset();
        stage->down.reset();
        stage->delay = {};
        for (auto& buffer : stage->buffer)
            std::fill (buffer.begin(), buffer.end(), 0.0f);
    }
}

float* const* HalfBandOversampler::processSamplesUp (const float* const* input, int numSamples) noexcept
{
    // With one channel, input[0] serves as both sources, so lanes 2 and 3 compute a copy that is
    // written to the right buffer.
    const float* source[2] = {input[0], input[numChannels - 1]};
    int n = numSamples;

    // The designs at 8x (every rate up to 50 kHz) take the loop with all three stages in one pass.
    Cascade* cascades[3];
    if (fusedUpStages (cascades))
    {
        // Writes straight into the last stage's buffers; the earlier stages' buffers are not
        // touched on this path.
        tn::cpu::pick (upAtEightTimes, upAtEightTimesAvx2) (cascades, source[0], source[1], stages[2]->pointers[0],
                                                            stages[2]->pointers[1], numSamples);
        // Applies the denormal guard to every stage's states once per block, as the stage-by-stage
        // loop does.
        finishUp();
        return stages.back()->pointers;
    }

    for (auto& stage : stages)
    {
        float* left = stage->pointers[0];
        float* right = stage->pointers[1];
        const float* sourceLeft = source[0];
        const float* sourceRight = source[1];
        stage->up.run (
            n,
            [=] (int i) {
                // Each source sample feeds both branches of its channel; the direct and delayed
                // outputs become the even and odd output samples.
                return Lanes{sourceLeft[i], sourceLeft[i], sourceRight[i], sourceRight[i]};
            },
            [=] (int i, Lanes y)
            {
                left[2 * i] = y[0];
                left[2 * i + 1] = y[1];
                right[2 * i] = y[2];
                right[2 * i + 1] = y[3];
            });
        stage->up.snapStates();

        source[0] = left;
        source[1] = right;
        // The next stage reads this stage's output, twice as many samples.
        n *= 2;
    }
    return stages.back()->pointers;
}

bool HalfBandOversampler::fusedUpStages (Cascade* (&cascades)[3]) noexcept
{
    // Only the 8x chain with section counts 4/3, 3/2 and 2/2 matches EightTimesUp; any other
    // design takes the stage-by-stage loop.
    if (! (stages.size() == 3 && Sections<4, 3>::fits (stages[0]->up) && Sections<3, 2>::fits (stages[1]->up)
           && Sections<2, 2>::fits (stages[2]->up)))
        return false;

    for (int s = 0; s < 3; ++s)
        cascades[s] = &stages[(size_t) s]->up;
    return true;
}

void HalfBandOversampler::finishUp() noexcept
{
    for (auto& stage : stages)
        stage->up.snapStates();
}

float* const* HalfBandOversampler::getOversampled() const noexcept
{
    return stages.back()->pointers;
}

void HalfBandOversampler::processSamplesDown (float* const* output, int numSamples) noexcept
{
    if (stages.size() == 3 && Sections<3, 3>::fits (stages[0]->down) && Sections<2, 2>::fits (stages[1]->down)
        && Sections<2, 1>::fits (stages[2]->down))
    {
        Cascade* cascades[3] = {&stages[0]->down, &stages[1]->down, &stages[2]->down};
        std::array<float, 2>* delays[3] = {&stages[0]->delay, &stages[1]->delay, &stages[2]->delay};
        const float* left = stages[2]->pointers[0];
        // Mono reads the left buffer into both channel lanes.
        const float* right = numChannels > 1 ? stages[2]->pointers[1] : left;
        tn::cpu::pick (downAtEightTimes, downAtEightTimesAvx2) (cascades, delays, left, right, output[0],
                                                                numChannels > 1 ? output[1] : nullptr, numSamples);
        for (auto& stage : stages)
            stage->down.snapStates();
        return;
    }

    // n is the last stage's output count and halves for each stage below; e.g. three stages and 64
    // output samples give 256, then 128, then 64.
    int n = numSamples << (int) (stages.size() - 1);

    for (size_t s = stages.size(); s-- > 0;)
    {
        auto& stage = *stages[s];
        // Each stage writes into the buffer of the stage below, overwriting that stage's
        // up-sampled output; the first stage writes the caller's output.
        float* target[2] = {s > 0 ? stages[s - 1]->pointers[0] : output[0],
                            s > 0 ? stages[s - 1]->pointers[1] : output[numChannels - 1]};
        const float* left = stage.pointers[0];
        const float* right = stage.pointers[1];
        // The delays stay in locals for the block and are stored back after it.
        float delayLeft = stage.delay[0], delayRight = stage.delay[1];

        // With one channel, lanes 2 and 3 repeat channel 0 and are not written back.
        if (numChannels == 1)
            right = left;

        float* targetLeft = target[0];
        float* targetRight = target[1];
        const bool stereo = numChannels > 1;
        stage.down.run (
            n,
            [=] (int i) {
                return Lanes{left[2 * i], left[2 * i + 1], right[2 * i], right[2 * i + 1]};
            },
            [&] (int i, Lanes y)
            {
                // The same combination as combine: this pair's direct lane averaged with the
                // previous pair's delayed lane.
                const float outLeft = (delayLeft + y[0]) * 0.5f;
                const float outRight = (delayRight + y[2]) * 0.5f;
                delayLeft = y[1];
                delayRight = y[3];
                targetLeft[i] = outLeft;
                if (stereo)
                    targetRight[i] = outRight;
            });
        stage.down.snapStates();
        // The last pair's delayed lanes carry into the next block.
        stage.delay = {delayLeft, delayRight};
        n /= 2;
    }
}
