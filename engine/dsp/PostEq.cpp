#include "engine/dsp/PostEq.h"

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

    for (int i = 0; i < numSamples; ++i)
    {
        if (--controlCounter <= 0)
        {
            controlCounter = controlStep;
            updateCoefficients();
        }

        const float m = mix.next();

        if (left != nullptr)
        {
            const float x = left[i];
            left[i] = x + m * (leftSet.process (x) - x);
        }

        if (right != nullptr)
        {
            const float x = right[i];
            right[i] = x + m * (rightSet.process (x) - x);
        }
    }

    // A fade-out just ended: the next switch-on starts from silence, not from a stale tail.
    if (isFullyOff (mix))
        clearStates();
}
