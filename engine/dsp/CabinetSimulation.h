#pragma once

#include "engine/dsp/CabinetSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <complex>
#include <vector>

/** The synthesised loudspeaker response of a cabinet slot: a level curve in dB made of a speaker,
    an enclosure and a microphone model plus terms for the microphone's position and distance,
    turned into a 120 ms minimum-phase impulse response with one early reflection.

    Everything here runs on the message thread (it allocates); the audio thread only convolves.
    Curves are sums of a few shapes on a log-frequency axis, o = log2 (f / fc) octaves. */
class CabinetSimulation
{
public:
    CabinetSimulation() = delete;

    // Sizes of the speaker, enclosure and microphone lists; indices outside are clamped.
    static constexpr int numSpeakers = 5;
    static constexpr int numCabinets = 6;
    static constexpr int numMics = 6;

    // The enclosure with a horn tweeter, mixed in by power.
    static constexpr int hornCabinet = 3;

    //==============================================================================
    /** Gaussian bump of gainDb at centre with a width in octaves. */
    static double gaussianBumpDb (double frequency, double gainDb, double centre, double widthOctaves) noexcept;

    /** Logistic step: 0 far below the corner, gainDb far above. */
    static double logisticStepDb (double frequency, double gainDb, double corner, double widthOctaves) noexcept;

    /** Roll-offs approaching slopeDb per octave away from the corner, -(slope / 4) ln 2 at it. */
    static double lowRollOffDb (double frequency, double corner, double slopeDb) noexcept;
    static double highRollOffDb (double frequency, double corner, double slopeDb) noexcept;

    /** Low lift below about 160 Hz; proximity = (1 - distance)^1.5. */
    static double proximityBoostDb (double frequency, double amountDb, double proximity) noexcept;

    //==============================================================================
    static double speakerResponseDb (int speaker, double frequency) noexcept;

    /** The enclosure alone; the horn of the horn enclosure is added by simulatedResponseDb. */
    static double cabinetResponseDb (int cabinet, double frequency) noexcept;

    static double micResponseDb (int mic, double frequency, double proximity) noexcept;
    static double hornResponseDb (double frequency) noexcept;

    /** The whole model's level in dB at one frequency. */
    static double simulatedResponseDb (const CabinetSettings& settings, double frequency) noexcept;

    //==============================================================================
    /** One channel, round (0.12 fs) samples, minimum phase, faded out over its last quarter,
        with one reflection and normalised. */
    static juce::AudioBuffer<float> synthesiseImpulseResponse (const CabinetSettings& settings, double sampleRate);

    /** Scales every channel by one gain so that the mean mid-band level is 1. Silence (a level
        of 1e-9 or less) is left as it is. Used on loaded files too. */
    static void normaliseImpulseResponse (juce::AudioBuffer<float>& buffer, double sampleRate);

    /** RMS over 27 frequencies from 200 Hz to about 3.8 kHz of the channel's spectrum. */
    static double measureImpulseResponseLevel (const float* samples, int numSamples, double sampleRate);

    /** In-place radix-2 FFT; the inverse divides by the size. The size must be a power of two. */
    static void fftInPlace (std::vector<std::complex<double>>& data, bool inverse);
};
