#include "engine/dsp/HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace
{
// Four lanes: channel 0's direct and delayed branch, then channel 1's.
typedef float Lanes __attribute__ ((vector_size (16)));
typedef int LaneMask __attribute__ ((vector_size (16)));

constexpr int maxSections = 16;

/** JUCE's denormal guard on filter states, applied after every block. */
void snapToZero (Lanes& state) noexcept
{
    for (int lane = 0; lane < 4; ++lane)
        if (! (state[lane] < -1.0e-8f || state[lane] > 1.0e-8f))
            state[lane] = 0.0f;
}

/** One cascade of first-order all-pass sections per lane; lanes of the delayed branch, which has
    fewer sections, take their result after their last one (snapshot). */
struct Cascade
{
    void design (const std::vector<float>& coefficients)
    {
        // JUCE's split: the first half (rounded up) of the list is the direct branch.
        const int total = (int) coefficients.size();
        delayedCount = total / 2;
        directCount = total - delayedCount;
        jassert (directCount <= maxSections);

        for (int k = 0; k < directCount; ++k)
        {
            const float delayed = k < delayedCount ? coefficients[(size_t) (directCount + k)] : 0.0f;
            alpha[(size_t) k] = Lanes{coefficients[(size_t) k], delayed, coefficients[(size_t) k], delayed};
        }
        reset();
    }

    void reset() noexcept { state.fill (Lanes{}); }

    /** Runs n samples through the sections: load (i) gives sample i's lanes, store (i, lanes)
        takes the result. The sections' states stay in registers for the whole block. */
    template <int count = 1, typename Load, typename Store> void run (int n, Load&& load, Store&& store) noexcept
    {
        // Unrolled for the section counts JUCE's designs give; longer cascades take the full size.
        if constexpr (count < 8)
        {
            if (directCount == count)
                runSections<count> (n, load, store);
            else
                run<count + 1> (n, load, store);
        }
        else
        {
            runSections<maxSections> (n, load, store);
        }
    }

    template <int count, typename Load, typename Store> void runSections (int n, Load& load, Store& store) noexcept
    {
        Lanes a[count], s[count];
        for (int k = 0; k < count; ++k)
            a[k] = alpha[(size_t) k], s[k] = state[(size_t) k];

        const LaneMask direct{-1, 0, -1, 0};
        const int sections = std::min (count, directCount);

        for (int i = 0; i < n; ++i)
        {
            Lanes x = load (i);
            Lanes snapshot = x;
            for (int k = 0; k < sections; ++k)
            {
                const Lanes output = a[k] * x + s[k];
                s[k] = x - a[k] * output;
                x = output;
                if (k + 1 == delayedCount)
                    snapshot = x;
            }
            store (i, (Lanes) (((LaneMask) x & direct) | ((LaneMask) snapshot & ~direct)));
        }

        for (int k = 0; k < count; ++k)
            state[(size_t) k] = s[k];
    }

    void snapStates() noexcept
    {
        for (int k = 0; k < directCount; ++k)
            snapToZero (state[(size_t) k]);
    }

    std::array<Lanes, maxSections> alpha{};
    std::array<Lanes, maxSections> state{};
    int directCount = 0, delayedCount = 0;
};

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
        stage->up.design (branchCoefficients (0.10f * (n == 0 ? 0.5f : 1.0f), -90.0f + 10.0f * (float) n));
        stage->down.design (branchCoefficients (0.12f * (n == 0 ? 0.5f : 1.0f), -75.0f + 10.0f * (float) n));
        stages.push_back (std::move (stage));
    }
}

HalfBandOversampler::~HalfBandOversampler() = default;

void HalfBandOversampler::initProcessing (int maximumBlockSize)
{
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
    const float* source[2] = {input[0], input[numChannels - 1]};
    int n = numSamples;

    for (auto& stage : stages)
    {
        float* left = stage->pointers[0];
        float* right = stage->pointers[1];
        const float* sourceLeft = source[0];
        const float* sourceRight = source[1];
        stage->up.run (
            n,
            [=] (int i) {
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
        n *= 2;
    }
    return stages.back()->pointers;
}

void HalfBandOversampler::processSamplesDown (float* const* output, int numSamples) noexcept
{
    int n = numSamples << (int) (stages.size() - 1);

    for (size_t s = stages.size(); s-- > 0;)
    {
        auto& stage = *stages[s];
        float* target[2] = {s > 0 ? stages[s - 1]->pointers[0] : output[0],
                            s > 0 ? stages[s - 1]->pointers[1] : output[numChannels - 1]};
        const float* left = stage.pointers[0];
        const float* right = stage.pointers[1];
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
                const float outLeft = (delayLeft + y[0]) * 0.5f;
                const float outRight = (delayRight + y[2]) * 0.5f;
                delayLeft = y[1];
                delayRight = y[3];
                targetLeft[i] = outLeft;
                if (stereo)
                    targetRight[i] = outRight;
            });
        stage.down.snapStates();
        stage.delay = {delayLeft, delayRight};
        n /= 2;
    }
}
