#pragma once

#include <cmath>

/** A level in dB as a linear gain; -100 dB and below is silence. */
inline float decibelsToGain (float db) noexcept
{
    return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f);
}
