#pragma once

#include <array>
#include <cmath>

/** A looping bass line for a capture that carries silence: four plucked notes on the low strings, each a few
    decaying harmonics, half a second apart. Cheap and allocation-free, so it runs inside the audio callback. */
class BassTestSignal
{
public:
    void prepare (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        noteLength = (int) (0.5 * sampleRate);
        decayPerSample = std::exp (-3.0 / sampleRate);
        reset();
    }

    void reset() noexcept
    {
        note = 0;
        startNote();
    }

    /** Writes numSamples of the line, continuing where the last call stopped. */
    void fill (float* destination, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            if (positionInNote == noteLength)
            {
                note = (note + 1) % (int) notes.size();
                startNote();
            }

            double sum = 0.0;
            for (size_t h = 0; h < phases.size(); ++h)
            {
                sum += std::sin (phases[h]) / (double) (h + 1);
                phases[h] += increments[h];
                if (phases[h] > twoPi)
                    phases[h] -= twoPi;
            }

            destination[i] = (float) (peak * envelope * sum);
            envelope *= decayPerSample;
            ++positionInNote;
        }
    }

private:
    static constexpr double twoPi = 6.283185307179586;
    static constexpr double peak = 0.3;
    // E1, G1, A1 and E2 in Hz.
    static constexpr std::array<double, 4> notes { 41.2, 49.0, 55.0, 82.4 };

    void startNote() noexcept
    {
        positionInNote = 0;
        envelope = 1.0;
        for (size_t h = 0; h < phases.size(); ++h)
        {
            phases[h] = 0.0;
            increments[h] = twoPi * notes[(size_t) note] * (double) (h + 1) / sampleRate;
        }
    }

    double sampleRate = 48000.0;
    int noteLength = 24000;
    int positionInNote = 0;
    int note = 0;
    double envelope = 1.0;
    double decayPerSample = 1.0;
    std::array<double, 4> phases {}, increments {};
};
