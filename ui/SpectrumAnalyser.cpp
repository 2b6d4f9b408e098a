/*
 * Converts the processor's analyser samples into per-band levels: update() appends new samples to
 * a history ring and takes the newest fftSize of them through a Hann window and a magnitude FFT.
 * It then picks each band's peak bin, converts it to decibels against a full-scale sine and maps
 * that to 0..1, rising at once and falling smoothly.
 */
#include "ui/SpectrumAnalyser.h"

#include "engine/TharnokeProcessor.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace
{
constexpr double lowestFrequency = 40.0;
constexpr double octaves = 8.6;
constexpr float fullScaleMagnitude = SpectrumAnalyser::fftSize / 4.0f; // a full-scale sine on a bin under Hann
constexpr float floorDb = -100.0f;
constexpr float fallCoefficient = 0.22f;
} // namespace

SpectrumAnalyser::SpectrumAnalyser()
    : ring ((size_t) historySize, 0.0f),
      fft (std::make_unique<juce::dsp::FFT> (fftOrder)),
      fftData ((size_t) (2 * fftSize), 0.0f),
      window ((size_t) fftSize)
{
    for (int i = 0; i < fftSize; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / fftSize));
}

SpectrumAnalyser::~SpectrumAnalyser() = default;

double SpectrumAnalyser::bandEdge (int band) noexcept
{
    return lowestFrequency * std::pow (2.0, octaves * band / numBands);
}

std::pair<int, int> SpectrumAnalyser::binRange (int band, double rate) noexcept
{
    const auto binWidth = rate / fftSize;
    auto k0 = (int) (bandEdge (band) / binWidth);
    // Bin 0 is skipped and the end stays at least one past the start, so every band reads one bin
    // or more; at a 24000 Hz stream, band 0 spans 40 to about 43.5 Hz and reads bins [6, 8).
    k0 = k0 <= 0 ? 1 : juce::jmin (k0, fftSize / 2 - 1);
    const auto k1 = (int) (bandEdge (band + 1) / binWidth) + 1;
    const auto end = k1 < k0 + 1 ? k0 + 1 : juce::jmin (k1, fftSize / 2);
    return { k0, end };
}

void SpectrumAnalyser::copyLatest (float* destination) const
{
    for (int i = 0; i < fftSize; ++i)
        destination[i] = ring[(size_t) ((writeIndex + fftSize + i) % historySize)];
}

void SpectrumAnalyser::update (TharnokeProcessor& processor)
{
    streamRate = processor.sampleRate * 0.5;

    float incoming[fftSize];
    const auto n = processor.readAnalyserSamples (incoming);
    for (int i = 0; i < n; ++i)
    {
        ring[(size_t) writeIndex] = incoming[i];
        writeIndex = (writeIndex + 1) % historySize;
    }

    copyLatest (fftData.data());
    juce::FloatVectorOperations::multiply (fftData.data(), window.data(), fftSize);
    // The transform works in a buffer of 2 x fftSize; the upper half still holds the previous
    // results, so it is zeroed.
    std::fill (fftData.begin() + fftSize, fftData.end(), 0.0f);
    fft->performFrequencyOnlyForwardTransform (fftData.data(), true);

    for (int j = 0; j < numBands; ++j)
    {
        const auto [first, end] = binRange (j, streamRate);
        auto m = 0.0f;
        for (int k = first; k < end; ++k)
            m = juce::jmax (m, fftData[(size_t) k]);

        const auto ratio = m / fullScaleMagnitude;
        const auto db = ratio > 0.0f ? juce::jmax (floorDb, 20.0f * std::log10 (ratio)) : floorDb;
        // -72 dB maps to 0 and -6 dB to 1 at band 0; adding j / 3 dB lifts the upper bands, so
        // band 71 gains about 23.7 dB.
        const auto v = juce::jlimit (0.0f, 1.0f, (db + (float) j / 3.0f + 72.0f) / 66.0f);

        auto& band = bands[(size_t) j];
        // A louder reading is taken at once; otherwise the band moves 22% of the gap per update,
        // so 0.5 falling toward 0.1 becomes 0.412.
        band = v > band ? v : band + (v - band) * fallCoefficient;
    }
}
