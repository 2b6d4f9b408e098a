#include "engine/dsp/PostEq.h"

#include "engine/dsp/BiquadPair.h"

#include <algorithm>

namespace
{
// The smoothers follow the field order of EqSettings.
constexpr float EqSettings::*fields[PostEq::numValues] = {
    &EqSettings::highPassFrequency, &EqSettings::lowPassFrequency,   &EqSettings::lowShelfFrequency,
    &EqSettings::lowShelfGain,      &EqSettings::lowMidFrequency,    &EqSettings::lowMidGain,
    &EqSettings::lowMidQ,           &EqSettings::highMidFrequency,   &EqSettings::highMidGain,
    &EqSettings::highMidQ,          &EqSettings::highShelfFrequency, &EqSettings::highShelfGain,
};

bool isFullyOff (const LinearSmoother& s) noexcept
{
    return s.current <= 0.0f && s.target <= 0.0f;
}
} // namespace

std::array<LinearSmoother, PostEq::numValues> PostEq::makeDefaultValues() noexcept
{
    // A new equaliser holds the neutral defaults, matching its identity sections.
    const EqSettings defaults;
    std::array<LinearSmoother, numValues> smoothers{};
    for (int i = 0; i < numValues; ++i)
        smoothers[(size_t) i].reset (defaults.*fields[i]);
    return smoothers;
}

void PostEq::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;

    for (auto& v : values)
        v.setLength (LinearSmoother::controlStepsFor (0.04, sampleRate));

    mix.setLength (LinearSmoother::samplesFor (0.02, sampleRate));

    // The sections were designed for the old rate: make sure the next update redesigns them even
    // when the values themselves have not changed.
    applied.highPassFrequency = -1.0f;

    reset();
}

void PostEq::reset() noexcept
{
    clearStates();

    for (auto& v : values)
        v.snap();

    mix.snap();
    controlCounter = 0;
    snapNext = true;
}

void PostEq::clearStates() noexcept
{
    leftSet.reset();
    rightSet.reset();
}

void PostEq::setParameters (bool on, const EqSettings& settings) noexcept
{
    for (int i = 0; i < numValues; ++i)
    {
        auto& v = values[(size_t) i];
        const float value = settings.*fields[i];

        if (snapNext)
            v.reset (value);
        else
            v.setTarget (value);
    }

    if (snapNext)
    {
        updateCoefficients();
        snapNext = false;
    }

    mix.setTarget (on ? 1.0f : 0.0f);
}

void PostEq::updateCoefficients() noexcept
{
    bool wasRamping = false;
    EqSettings now;

    for (int i = 0; i < numValues; ++i)
    {
        auto& v = values[(size_t) i];
        wasRamping = wasRamping || v.isSmoothing();
        now.*fields[i] = v.next();
    }

    if (! wasRamping && now == applied)
        return;

    applied = now;
    leftSet.design (now, sampleRate);
    rightSet.design (now, sampleRate);
}

void PostEq::process (float* left, float* right, int numSamples) noexcept
{
    if (isFullyOff (mix))
        return;

    // Cut the block at the control steps, so the sample loop runs free of control work.
    for (int start = 0; start < numSamples;)
    {
        if (--controlCounter <= 0)
        {
            controlCounter = controlStep;
            updateCoefficients();
        }

        const int length = std::min (controlCounter, numSamples - start);
        controlCounter -= length - 1;
        processRun (left != nullptr ? left + start : nullptr, right != nullptr ? right + start : nullptr, length);
        start += length;
    }

    // A fade-out just ended: the next switch-on starts from silence, not from a stale tail.
    if (isFullyOff (mix))
        clearStates();
}

void PostEq::processRun (float* left, float* right, int numSamples) noexcept
{
    // Neutral sections (most of them at the default settings) pass the signal exactly as it is,
    // and x + m * (x - x) is x again: only the sections that shape the sound are run.
    int active[EqSectionSet::numSections];
    int numActive = 0;
    for (int s = 0; s < EqSectionSet::numSections; ++s)
        if (! (leftSet.sections[(size_t) s].isTransparent() && rightSet.sections[(size_t) s].isTransparent()))
            active[numActive++] = s;

    if (numActive == 0)
    {
        for (int i = 0; i < numSamples; ++i)
            mix.next();
        return;
    }

#if THARNOKE_CPU_LEVELS
    if (left != nullptr && right != nullptr)
    {
        // Both channels side by side, lane by lane the same operations as the scalar sections.
        BiquadPair pairs[EqSectionSet::numSections] = {
            {leftSet.sections[0], rightSet.sections[0]}, {leftSet.sections[1], rightSet.sections[1]},
            {leftSet.sections[2], rightSet.sections[2]}, {leftSet.sections[3], rightSet.sections[3]},
            {leftSet.sections[4], rightSet.sections[4]}, {leftSet.sections[5], rightSet.sections[5]},
            {leftSet.sections[6], rightSet.sections[6]},
        };

        for (int i = 0; i < numSamples; ++i)
        {
            const float m = mix.next();
            const float x = left[i], z = right[i];
            __m128d v = _mm_set_pd ((double) z, (double) x);
            for (int k = 0; k < numActive; ++k)
                v = pairs[active[k]].process (v);

            left[i] = x + m * (BiquadPair::lowLane (v) - x);
            right[i] = z + m * (BiquadPair::highLane (v) - z);
        }

        for (int k = 0; k < numActive; ++k)
            pairs[active[k]].storeStates (leftSet.sections[(size_t) active[k]], rightSet.sections[(size_t) active[k]]);
        return;
    }
#endif

    const auto run = [&active, numActive] (EqSectionSet& set, float x) noexcept
    {
        for (int k = 0; k < numActive; ++k)
            x = set.sections[(size_t) active[k]].process (x);
        return x;
    };

    for (int i = 0; i < numSamples; ++i)
    {
        const float m = mix.next();

        if (left != nullptr)
        {
            const float x = left[i];
            left[i] = x + m * (run (leftSet, x) - x);
        }

        if (right != nullptr)
        {
            const float x = right[i];
            right[i] = x + m * (run (rightSet, x) - x);
        }
    }
}
