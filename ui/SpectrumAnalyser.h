#pragma once

#include <array>
#include <memory>
#include <utility>
#include <vector>

class TharnokeProcessor;

namespace juce::dsp
{
class FFT;
}

/** Turns the processor's analyser stream (every second output sample) into 72 smoothed, normalised band levels
    from 40 Hz up over 8.6 octaves. Not a component: the editor calls update() once per tick and the pages read
    `bands`. Message thread only; nothing allocates after construction. */
class SpectrumAnalyser
{
public:
    static constexpr int numBands = 72;
    static constexpr int fftOrder = 12;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int historySize = 2 * fftSize;

    SpectrumAnalyser();
    ~SpectrumAnalyser();

    /** Reads the newest stream samples, transforms the newest 4096 and moves the bands. */
    void update (TharnokeProcessor& processor);

    /** The newest 4096 samples of the history, oldest first. */
    void copyLatest (float* destination) const;

    /** Lower edge of band j in Hz (j = numBands gives the top edge). */
    static double bandEdge (int band) noexcept;

    /** The bins [first, end) a band takes its peak from at a stream rate. */
    static std::pair<int, int> binRange (int band, double streamRate) noexcept;

    std::array<float, numBands> bands {};
    double streamRate = 24000.0;

private:
    std::vector<float> ring;
    int writeIndex = 0;
    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<float> fftData;
    std::vector<float> window;
};
