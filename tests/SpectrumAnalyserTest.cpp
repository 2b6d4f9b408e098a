#include "ProcessorFixture.h"

#include "ui/SpectrumAnalyser.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (SpectrumAnalyser, BandsTakeTheirBinsAtEachStreamRate)
{
    struct Case { double processorRate; int band; int first; int end; };
    const Case cases[] = {
        { 48000.0, 0, 6, 8 },       // bins 6 and 7
        { 48000.0, 35, 123, 135 },  // bins 123 to 134
        { 48000.0, 71, 2047, 2048 }, // above the stream's Nyquist frequency: the last bin only
        { 44100.0, 0, 7, 9 },
        { 96000.0, 0, 3, 4 },
    };
    for (const auto& c : cases)
    {
        const auto [first, end] = SpectrumAnalyser::binRange (c.band, c.processorRate / 2.0);
        EXPECT_EQ (first, c.first) << c.processorRate << " band " << c.band;
        EXPECT_EQ (end, c.end) << c.processorRate << " band " << c.band;
    }

    // Every band at every rate uses at least one bin inside the transform.
    for (const auto rate : { 22050.0, 24000.0, 48000.0, 96000.0 })
        for (int j = 0; j < SpectrumAnalyser::numBands; ++j)
        {
            const auto [first, end] = SpectrumAnalyser::binRange (j, rate);
            EXPECT_GE (first, 1);
            EXPECT_GT (end, first);
            EXPECT_LE (end, SpectrumAnalyser::fftSize / 2);
        }

    EXPECT_NEAR (SpectrumAnalyser::bandEdge (72), 15521.0, 1.0);
}

class SpectrumAnalyserStream : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        prepare (48000.0, 512);
        bypassChainUnits();
    }

    void play (float amplitude, double hz, int samples)
    {
        for (int done = 0; done < samples; done += 512)
        {
            auto block = sine (2, 512, amplitude, hz, 48000.0, position);
            position += 512;
            run (block);
        }
    }

    static int bandOf (double hz)
    {
        int j = 0;
        while (j + 1 < SpectrumAnalyser::numBands && SpectrumAnalyser::bandEdge (j + 1) <= hz)
            ++j;
        return j;
    }

    SpectrumAnalyser analyser;
    int position = 0;
};

TEST_F (SpectrumAnalyserStream, SilenceLeavesEveryBandAtZero)
{
    play (0.0f, 100.0, 20000);
    for (int t = 0; t < 5; ++t)
        analyser.update (*processor);
    for (const auto b : analyser.bands)
        EXPECT_EQ (b, 0.0f);
    EXPECT_DOUBLE_EQ (analyser.streamRate, 24000.0);
}

TEST_F (SpectrumAnalyserStream, HalfScaleSineFillsItsBandAndFallsBy22PercentPerTick)
{
    const auto band = bandOf (1000.0);
    play (0.5f, 1000.0, 9000);
    analyser.update (*processor);
    EXPECT_FLOAT_EQ (analyser.bands[(size_t) band], 1.0f);
    EXPECT_LT (analyser.bands[(size_t) bandOf (90.0)], 0.1f);
    EXPECT_LT (analyser.bands[(size_t) bandOf (8000.0)], 0.1f);

    // Silence long enough to push the note out of the 4096-sample history, then ticks with nothing new.
    play (0.0f, 1000.0, 9000);
    for (int t = 0; t < 10; ++t)
        analyser.update (*processor);
    EXPECT_NEAR (analyser.bands[(size_t) band], std::pow (0.78, 10.0), 1e-4);
}

TEST_F (SpectrumAnalyserStream, HistoryKeepsTheNewestSamplesOldestFirst)
{
    play (0.5f, 1000.0, 30000); // far more than one read takes
    analyser.update (*processor);

    std::vector<float> latest (SpectrumAnalyser::fftSize);
    analyser.copyLatest (latest.data());
    const auto peak = *std::max_element (latest.begin(), latest.end());
    EXPECT_NEAR (peak, 0.5f, 0.01f);
    // Before this read the history was silent; the burst fills the newest half of it completely.
    EXPECT_GT (std::abs (latest.front()) + std::abs (latest[1]) + std::abs (latest[2]), 0.0f);
}
