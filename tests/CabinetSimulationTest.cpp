/*
 * Exercises the static helpers of CabinetSimulation: the dB shape functions, clamping of
 * out-of-range settings, the in-place FFT, the mid-band level measure, normalisation and
 * impulse-response synthesis. Two local helpers support the checks: dftAt evaluates one DFT value
 * at any frequency, and sameSamples compares two buffers exactly. The last two tests treat
 * synthesis as a chain (designed dB curve, minimum-phase response, fade, single echo, level
 * scaling). The first compares the spectrum against the curve. The second rebuilds the whole chain
 * independently and matches it sample by sample.
 */
#include "engine/dsp/CabinetSimulation.h"
#include "engine/ParameterLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
constexpr double pi = 3.141592653589793;
using Sim = CabinetSimulation;

// Sums x[i]·e^(-j2π·f·i/fs) directly, so the frequency need not fall on an FFT bin; each call
// costs n complex multiplies. A lone unit sample gives magnitude 1 at every frequency, wherever it
// sits.
std::complex<double> dftAt (const float* x, int n, double frequency, double sampleRate)
{
    std::complex<double> sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (double) x[i] * std::polar (1.0, -2.0 * pi * frequency * i / sampleRate);
    return sum;
}

// Exact float equality with no tolerance; buffers of different shape count as different, so the
// clamping tests below prove identical output, not just close output.
bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (c, i) != b.getSample (c, i))
                return false;
    return true;
}
} // namespace

// Each model table must have exactly as many entries as the matching choice list, so every choice
// index a parameter can hold selects a model.
TEST (CabinetSimulation, ModelTablesMatchTheParameterNameLists)
{
    EXPECT_EQ (Sim::numSpeakers, tn::speakerChoices().size());
    EXPECT_EQ (Sim::numCabinets, tn::cabinetChoices().size());
    EXPECT_EQ (Sim::numMics, tn::micChoices().size());
}

TEST (CabinetSimulation, ShapesHaveTheirDocumentedLevels)
{
    // Roll-offs: -(s / 4) ln 2 at the corner, s dB per octave far away, nothing on the open side.
    EXPECT_NEAR (Sim::lowRollOffDb (100.0, 100.0, 24.0), -6.0 * std::log (2.0), 1e-12);
    EXPECT_NEAR (Sim::highRollOffDb (100.0, 100.0, 24.0), -6.0 * std::log (2.0), 1e-12);
    // Two points an octave apart far below the corner (1/32 and 1/64 of it) must differ by the
    // full slope, here 18 dB.
    EXPECT_NEAR (Sim::lowRollOffDb (100.0 / 32.0, 100.0, 18.0) - Sim::lowRollOffDb (100.0 / 64.0, 100.0, 18.0), 18.0,
                 1e-6);
    EXPECT_NEAR (Sim::highRollOffDb (100.0 * 64.0, 100.0, 30.0) - Sim::highRollOffDb (100.0 * 32.0, 100.0, 30.0), -30.0,
                 1e-6);
    // Six octaves above the corner the low roll-off must be within 1e-9 dB of zero.
    EXPECT_NEAR (Sim::lowRollOffDb (100.0 * 64.0, 100.0, 24.0), 0.0, 1e-9);
    // Far beyond where a naive 1 + e^(4o) would overflow.
    EXPECT_TRUE (std::isfinite (Sim::highRollOffDb (1.0e12, 1.0, 24.0)));

    // Bump: g at the centre, g e^-0.5 one width away; step: 0, g / 2, g.
    EXPECT_DOUBLE_EQ (Sim::gaussianBumpDb (500.0, 3.0, 500.0, 0.4), 3.0);
    // One width is 0.4 octave, so 500·2^0.4 ≈ 660 Hz must give 3·e^-0.5 ≈ 1.82 dB.
    EXPECT_NEAR (Sim::gaussianBumpDb (500.0 * std::pow (2.0, 0.4), 3.0, 500.0, 0.4), 3.0 * std::exp (-0.5), 1e-12);
    // A -6 dB step centred on 4500 Hz: about 0 far below, exactly half (-3) at the centre, about
    // -6 far above.
    EXPECT_NEAR (Sim::logisticStepDb (10.0, -6.0, 4500.0, 0.5), 0.0, 1e-4);
    EXPECT_DOUBLE_EQ (Sim::logisticStepDb (4500.0, -6.0, 4500.0, 0.5), -3.0);
    EXPECT_NEAR (Sim::logisticStepDb (20000.0 * 100.0, -6.0, 4500.0, 0.5), -6.0, 1e-4);

    // Proximity: the whole amount at the bottom, half at 160 Hz, none at the largest distance.
    EXPECT_NEAR (Sim::proximityBoostDb (1.0, 5.0, 1.0), 5.0, 1e-4);
    EXPECT_DOUBLE_EQ (Sim::proximityBoostDb (160.0, 5.0, 1.0), 2.5);
    EXPECT_DOUBLE_EQ (Sim::proximityBoostDb (40.0, 5.0, 0.0), 0.0);
}

TEST (CabinetSimulation, OutOfRangeInputsAreClamped)
{
    // Probe points from the bass to the top of the guitar band, so clamping is checked across
    // every shape.
    const double frequencies[] = {30.0, 120.0, 700.0, 2500.0, 9000.0};

    for (double f : frequencies)
    {
        // Speaker index 9 must act as 4 and negative cabinet or mic indices as 0; mic 17 clamps to
        // 5, position -0.5 to 0 and distance 1.5 to 1.
        EXPECT_EQ (Sim::speakerResponseDb (9, f), Sim::speakerResponseDb (4, f));
        EXPECT_EQ (Sim::cabinetResponseDb (-1, f), Sim::cabinetResponseDb (0, f));
        EXPECT_EQ (Sim::micResponseDb (-1, f, 0.5), Sim::micResponseDb (0, f, 0.5));
        EXPECT_EQ (Sim::simulatedResponseDb (CabinetSettings { 9, -1, 17, -0.5f, 1.5f }, f),
                   Sim::simulatedResponseDb (CabinetSettings { 4, 0, 5, 0.0f, 1.0f }, f));
        // NaN position and distance must still give a finite response rather than propagating NaN.
        EXPECT_TRUE (std::isfinite (Sim::simulatedResponseDb (CabinetSettings { 0, 0, 0, NAN, NAN }, f)));
    }

    // A distance of 1.5 behaves as 1 all the way to the sample values.
    EXPECT_TRUE (sameSamples (Sim::synthesiseImpulseResponse (CabinetSettings { 2, 3, 1, 0.4f, 1.5f }, 48000.0),
                              Sim::synthesiseImpulseResponse (CabinetSettings { 2, 3, 1, 0.4f, 1.0f }, 48000.0)));
    // Clamping of the speaker, cabinet and mic indices also holds through synthesis, down to every
    // sample.
    EXPECT_TRUE (sameSamples (Sim::synthesiseImpulseResponse (CabinetSettings { 9, -1, -1, 0.4f, 0.2f }, 48000.0),
                              Sim::synthesiseImpulseResponse (CabinetSettings { 4, 0, 0, 0.4f, 0.2f }, 48000.0)));
}

TEST (CabinetSimulation, OnlyTheHornEnclosureLosesTwoDecibelsOfHornTowardsTheConeEdge)
{
    // Above 11 kHz the speaker is rolled off far below the horn, so the power sum is the horn alone.
    for (double f : {11000.0, 13000.0})
    {
        // dB change between position 1 and position 0 for speaker 0, mic 0 at distance 0.2 in the
        // given cabinet.
        const auto centreToEdge = [f] (int cabinet)
        {
            return Sim::simulatedResponseDb (CabinetSettings { 0, cabinet, 0, 1.0f, 0.2f }, f) -
                   Sim::simulatedResponseDb (CabinetSettings { 0, cabinet, 0, 0.0f, 0.2f }, f);
        };

        // The horn cabinet must lose 2 dB, within 0.05, across the full position range.
        EXPECT_NEAR (centreToEdge (Sim::hornCabinet), -2.0, 0.05) << f;

        for (int cabinet : {0, 1, 2, 4, 5})
            EXPECT_LT (centreToEdge (cabinet), -8.0) << cabinet; // the speaker's own position terms
    }
}

// A fixed seed makes the complex noise repeatable; 64 is a power of two.
TEST (CabinetSimulation, FftMatchesTheDirectTransformAndInvertsExactly)
{
    std::mt19937 random (7);
    std::normal_distribution<double> noise;
    const int n = 64;
    std::vector<std::complex<double>> x ((size_t) n);
    for (auto& v : x)
        v = {noise (random), noise (random)};

    auto transformed = x;
    // false selects the forward transform, which must equal the direct sum with kernel
    // e^(-j2πki/n).
    Sim::fftInPlace (transformed, false);

    for (int k = 0; k < n; ++k)
    {
        std::complex<double> direct = 0.0;
        for (int i = 0; i < n; ++i)
            direct += x[(size_t) i] * std::polar (1.0, -2.0 * pi * k * i / n);
        EXPECT_NEAR (std::abs (transformed[(size_t) k] - direct), 0.0, 1e-11) << k;
    }

    // true selects the inverse, which must restore the input, including its 1/n scaling, to within
    // 1e-13.
    Sim::fftInPlace (transformed, true);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR (std::abs (transformed[(size_t) i] - x[(size_t) i]), 0.0, 1e-13) << i;
}

TEST (CabinetSimulation, LevelMeasureIsTheMidBandRmsOfTheSpectrum)
{
    // A unit impulse is flat at 1 wherever it sits; halving it halves the level.
    std::vector<float> impulse (200000, 0.0f);
    impulse[150000] = 1.0f;
    // The impulse is placed at sample 150000 to show that its position, which only changes phase,
    // does not affect the level.
    EXPECT_NEAR (Sim::measureImpulseResponseLevel (impulse.data(), (int) impulse.size(), 96000.0), 1.0, 1e-9);
    impulse[150000] = 0.5f;
    EXPECT_NEAR (Sim::measureImpulseResponseLevel (impulse.data(), (int) impulse.size(), 96000.0), 0.5, 1e-9);

    // A long noise burst against sines and cosines summed directly at the 27 frequencies.
    std::mt19937 random (3);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> x (120000);
    for (auto& v : x)
        v = noise (random);

    double power = 0.0;
    int count = 0;
    // f grows by 12% per step: 200·1.12^26 ≈ 3808 Hz is the last value at or below 4000, and
    // 1.12^27·200 ≈ 4265 Hz ends the loop, giving 27 points.
    for (double f = 200.0; f <= 4000.0; f *= 1.12, ++count)
        power += std::norm (dftAt (x.data(), (int) x.size(), f, 44100.0));

    EXPECT_EQ (count, 27);
    // A ratio of 1 within 1e-9 means the measure is the RMS of the DFT magnitudes at exactly these
    // frequencies.
    EXPECT_NEAR (Sim::measureImpulseResponseLevel (x.data(), (int) x.size(), 44100.0) / std::sqrt (power / count), 1.0,
                 1e-9);
}

TEST (CabinetSimulation, NormaliseSetsTheMeanChannelLevelAndLeavesSilenceAlone)
{
    juce::AudioBuffer<float> stereo (2, 300);
    stereo.clear();
    // The two channels are measured separately. Their mean level is 0.4, so the gain is 1/0.4 =
    // 2.5, taking 0.2 to 0.5 and 0.6 to 1.5.
    stereo.setSample (0, 10, 0.2f); // level 0.2
    stereo.setSample (1, 40, 0.6f); // level 0.6 -> mean 0.4
    Sim::normaliseImpulseResponse (stereo, 48000.0);
    EXPECT_FLOAT_EQ (stereo.getSample (0, 10), 0.5f);
    EXPECT_FLOAT_EQ (stereo.getSample (1, 40), 1.5f);

    juce::AudioBuffer<float> faint (1, 100);
    faint.clear();
    faint.setSample (0, 0, 1.0e-9f);
    Sim::normaliseImpulseResponse (faint, 48000.0);
    // A 1e-9 impulse is too quiet to normalise and must be left bit-identical rather than boosted.
    EXPECT_EQ (faint.getSample (0, 0), 1.0e-9f);

    juce::AudioBuffer<float> empty;
    Sim::normaliseImpulseResponse (empty, 48000.0); // no channels, no crash
}

TEST (CabinetSimulation, SynthesisedLengthsPerSampleRate)
{
    // Each length is 0.12 s at the rate, e.g. 48000·0.12 = 5760 and 44100·0.12 = 5292.
    const std::pair<double, int> cases[] = {{44100.0, 5292}, {48000.0, 5760}, {96000.0, 11520}, {192000.0, 23040}};

    for (const auto& [rate, length] : cases)
    {
        const auto ir = Sim::synthesiseImpulseResponse (CabinetSettings(), rate);
        EXPECT_EQ (ir.getNumChannels(), 1);
        EXPECT_EQ (ir.getNumSamples(), length) << rate;
        // Synthesis normalises its output, so the mono response measures level 1 at every rate.
        EXPECT_NEAR (Sim::measureImpulseResponseLevel (ir.getReadPointer (0), length, rate), 1.0, 1e-5) << rate;
    }
}

TEST (CabinetSimulation, SpectrumIsTheModelCurveTimesTheReflectionComb)
{
    // The measured magnitude must follow the designed curve once the single echo (gain g after
    // D samples) is accounted for; the minimum-phase response starts at once.
    struct Case
    {
        CabinetSettings settings;
        int delay;
        double gain;
    };
    // The delay and gain of each case are the echo that synthesis adds for those settings.
    const Case cases[] = {
        {CabinetSettings { 1, 2, 5, 0.3f, 0.06f }, 23, 0.138},
        {CabinetSettings { 4, 3, 2, 0.8f, 0.5f }, 65, 0.27},
    };
    const double fs = 48000.0;

    for (const auto& c : cases)
    {
        const auto ir = Sim::synthesiseImpulseResponse (c.settings, fs);
        const float* y = ir.getReadPointer (0);
        const int n = ir.getNumSamples();

        std::vector<double> error;
        // Log-spaced probes, 5% apart, from 80 Hz up to 12 kHz.
        for (double f = 80.0; f < 12000.0; f *= 1.05)
        {
            // Magnitude of 1 + g·e^(-j2πfD/fs), the echo's comb ripple at f.
            const auto comb = std::abs (1.0 + c.gain * std::polar (1.0, -2.0 * pi * f * c.delay / fs));
            const double expected = Sim::simulatedResponseDb (c.settings, f) + 20.0 * std::log10 (comb);
            error.push_back (20.0 * std::log10 (std::abs (dftAt (y, n, f, fs))) - expected);
        }

        double mean = 0.0;
        for (double e : error)
            mean += e / (double) error.size();
        for (double e : error)
            EXPECT_NEAR (e, mean, 0.1);

        int peak = 0;
        for (int i = 1; i < n; ++i)
            if (std::abs (y[i]) > std::abs (y[peak]))
                peak = i;
        // 48 samples is 1 ms at 48 kHz; a minimum-phase response peaks near its start.
        EXPECT_LT (peak, 48); // within the first millisecond
    }
}

TEST (CabinetSimulation, FadeReflectionAndLevelAt48k)
{
    // Rebuilds the raw minimum-phase response independently through the cepstrum, then checks that
    // the result is exactly that response faded over its last 1440 samples, plus one echo 23
    // samples later at 0.138, scaled to level 1.
    const auto s = CabinetSettings { 0, 0, 0, 0.3f, 0.06f };
    const double fs = 48000.0;
    const int n = 16384;

    std::vector<std::complex<double>> x ((size_t) n);
    for (int j = 0; j <= n / 2; ++j)
    {
        // Natural-log magnitude of the designed curve at bin j. The frequency is held at 1 Hz or
        // above so bin 0 is defined, and the level is floored at -140 dB.
        const double m =
            std::log (10.0) * std::max (Sim::simulatedResponseDb (s, std::max (j * fs / n, 1.0)), -140.0) / 20.0;
        x[(size_t) j] = m;
        if (j > 0 && j < n / 2)
            x[(size_t) (n - j)] = m;
    }
    // The inverse transform of the log magnitude is the real cepstrum.
    Sim::fftInPlace (x, true);
    for (int j = 1; j < n; ++j)
        x[(size_t) j] = j < n / 2 ? 2.0 * x[(size_t) j] : (j == n / 2 ? x[(size_t) j] : 0.0);
    Sim::fftInPlace (x, false);
    for (auto& v : x)
        v = std::exp (v);
    // The forward transform gives the complex log spectrum; the exponential and inverse transform
    // then yield the minimum-phase impulse response.
    Sim::fftInPlace (x, true);

    // At 48 kHz, 5760 samples is 120 ms, the fade is 1440 samples (30 ms) and the echo delay is 23
    // samples.
    const int length = 5760, fade = 1440, delay = 23;
    std::vector<double> faded ((size_t) length);
    for (int k = 0; k < length; ++k)
    {
        const int intoFade = k - (length - fade);
        // Half-cosine taper: 1 at the start of the fade, 0.5 halfway (720 samples in) and near 0
        // at the last sample.
        const double w = intoFade < 0 ? 1.0 : 0.5 * (1.0 + std::cos (pi * intoFade / fade));
        faded[(size_t) k] = x[(size_t) k].real() * w;
    }

    std::vector<float> expected ((size_t) length);
    for (int k = 0; k < length; ++k)
        expected[(size_t) k] = (float) (faded[(size_t) k] + (k >= delay ? 0.138 * faded[(size_t) (k - delay)] : 0.0));
    // The level is measured after the echo, so dividing by it reproduces synthesis's scaling to
    // level 1.
    const double level = Sim::measureImpulseResponseLevel (expected.data(), length, fs);

    const auto ir = Sim::synthesiseImpulseResponse (s, fs);
    ASSERT_EQ (ir.getNumSamples(), length);

    double peak = 0.0;
    for (float v : expected)
        peak = std::max (peak, std::abs (v / level));
    for (int k = 0; k < length; ++k)
        ASSERT_NEAR (ir.getSample (0, k), expected[(size_t) k] / level, 1e-5 * peak) << k;
}
