/*
 * Tests AmpHead end to end. Master gain and the tone knobs are checked against the voicing's
 * designed shelves, the drive normaliser against its reference level, and out-of-range voicings
 * against clamping. Lifecycle tests cover unprepared and oversized blocks, independence from block
 * size and CPU level, and the oversampling factor. Further tests cover the drive meter's decay and
 * allocation-free processing. The helpers prepare a head, feed it in blocks and measure one
 * frequency's amplitude by correlating with a sine and a cosine.
 */
#include "engine/dsp/AmpHead.h"
#include "engine/dsp/CpuLevel.h"
#include "tests/AllocationCounter.h"
#include "tests/EveryCpuLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr double pi = 3.141592653589793;

/** A clean, linear head: no compression, clean path only, flat tone, unity master. */
AmpSettings cleanSettings()
{
    AmpSettings s;
    s.comp = 0.0f;
    s.drive = 0.5f;
    s.mix = 0.0f;
    s.low = s.lowMid = s.highMid = s.treble = 0.5f;
    // Master 0.5 is unity gain, as the master test below checks.
    s.master = 0.5f;
    return s;
}

std::unique_ptr<AmpHead> makeHead (int voicing, const AmpSettings& settings, double sampleRate = 48000.0,
                                   int blockSize = 512)
{
    auto head = std::make_unique<AmpHead>();
    head->prepare (sampleRate, blockSize);
    head->setVoicing (voicing);
    head->setParameters (settings);
    // Parameters are set before the reset; tests that need ramps call setParameters again after
    // this returns.
    head->reset();
    return head;
}

/** Runs a signal through the head in blocks of the prepared size. */
std::vector<float> run (AmpHead& head, const std::vector<float>& input, int blockSize = 512)
{
    std::vector<float> output (input.size(), 0.0f);
    for (size_t start = 0; start < input.size(); start += (size_t) blockSize)
    {
        // The last block may be short: 9000 samples in blocks of 512 give 17 full blocks and a
        // final 296.
        const int n = (int) std::min<size_t> ((size_t) blockSize, input.size() - start);
        head.process (input.data() + start, output.data() + start, n);
    }
    return output;
}

std::vector<float> sine (double frequency, double amplitude, int numSamples, double sampleRate = 48000.0)
{
    std::vector<float> x ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        x[(size_t) i] = (float) (amplitude * std::sin (2.0 * pi * frequency * i / sampleRate));
    return x;
}

/** Amplitude of the component at one frequency, from `start` to the end (harmonics rejected). */
double amplitudeAt (const std::vector<float>& y, double frequency, size_t start, double sampleRate = 48000.0)
{
    // Correlates with cosine and sine at the probe frequency. When the window holds whole cycles,
    // harmonics cancel out, and a sine of amplitude A over N samples sums to about A·N/2, which
    // the return line turns back into A.
    double re = 0.0, im = 0.0;
    for (size_t i = start; i < y.size(); ++i)
    {
        const double phase = 2.0 * pi * frequency * (double) i / sampleRate;
        re += y[i] * std::cos (phase);
        im += y[i] * std::sin (phase);
    }
    // The divisor is the window length, so start must be below y.size().
    return 2.0 * std::sqrt (re * re + im * im) / (double) (y.size() - start);
}

double dB (double ratio)
{
    return 20.0 * std::log10 (ratio);
}

/** Gain in dB of the head at one frequency, measured after half a second of settling. */
double measuredGainDb (int voicing, const AmpSettings& settings, double frequency)
{
    // One second at 48 kHz; only the second half, 24000 samples, is measured.
    constexpr int length = 48000;
    auto head = makeHead (voicing, settings);
    const auto y = run (*head, sine (frequency, 0.1, length));
    // Dividing by the 0.1 input amplitude gives the linear gain; an output of 0.2 reads as +6.02
    // dB.
    return dB (amplitudeAt (y, frequency, length / 2) / 0.1);
}
} // namespace

TEST (AmpHeadMaster, ZeroMutesHalfIsUnityFullIsFourTimes)
{
    const auto x = sine (1000.0, 0.2, 24000);

    struct Case
    {
        float master;
        double gain;
    };

    // Master 0.5 must give 0 dB and master 1.0 must give +12.04 dB (×4), within 0.02 dB, measured
    // from sample 12000 of 24000.
    for (const auto& c : { Case { 0.5f, 1.0 }, Case { 1.0f, 4.0 } })
    {
        auto settings = cleanSettings();
        settings.master = c.master;
        auto head = makeHead (AmpHead::modern, settings);
        const auto y = run (*head, x);
        EXPECT_NEAR (dB (amplitudeAt (y, 1000.0, 12000) / 0.2), dB (c.gain), 0.02) << "master " << c.master;
    }

    auto settings = cleanSettings();
    settings.master = 0.0f;
    auto head = makeHead (AmpHead::modern, settings);
    const auto y = run (*head, x);
    // Master 0 must produce exact zeros, not just a quiet signal.
    EXPECT_TRUE (std::all_of (y.begin(), y.end(), [] (float v) { return v == 0.0f; }));
}

TEST (AmpHeadTone, CentredKnobsLeaveTheVoicingShelvesAndTrim)
{
    const auto designedDb = [] (const BiquadSection& s, double frequency)
    {
        // z is e^(-jω), so these polynomials evaluate the section's response at that frequency.
        const std::complex<double> z = std::polar (1.0, -2.0 * pi * frequency / 48000.0);
        return dB (std::abs ((s.b0 + s.b1 * z + s.b2 * z * z) / (1.0 + s.a1 * z + s.a2 * z * z)));
    };

    for (int voicing = 0; voicing < AmpHead::numVoicings; ++voicing)
    {
        const auto& row = AmpHead::getVoicingRow (voicing);
        BiquadSection lowShelf, highShelf;
        makeLowShelf (lowShelf, 48000.0, row.postLowShelfHz, 0.7, row.postLowShelfDb);
        makeHighShelf (highShelf, 48000.0, row.postHighShelfHz, 0.7, row.postHighShelfDb);

        for (const double frequency : { 200.0, 1000.0, 8000.0 })
        {
            // With every knob centred, the measured gain must equal the output trim plus the two
            // voicing shelves (Q 0.7), within 0.03 dB; the knobs themselves add nothing.
            const double expected =
                row.outputTrimDb + designedDb (lowShelf, frequency) + designedDb (highShelf, frequency);
            EXPECT_NEAR (measuredGainDb (voicing, cleanSettings(), frequency), expected, 0.03)
                << "voicing " << voicing << " at " << frequency << " Hz";
        }
    }
}

TEST (AmpHeadTone, KnobsGiveTwelveDecibelsEachWayForEveryVoicing)
{
    enum Knob
    {
        bass,
        lowMid,
        highMid,
        treble
    };

    struct Case
    {
        int voicing;
        Knob knob;
        double frequency;
        double fullDb; // the response at knob 10 relative to knob 5; knob 0 mirrors it
    };

    // Peaks are measured at their centres, shelves on their plateau (bass at f/4, treble at 4f,
    // within 0.07 dB of the full shelf) and at their corner, where a shelf gives half its gain.
    const Case cases[] = {
        { AmpHead::modern, bass, 20.0, 12.0 },       { AmpHead::modern, bass, 80.0, 6.0 },
        { AmpHead::modern, lowMid, 500.0, 12.0 },    { AmpHead::modern, highMid, 1500.0, 12.0 },
        { AmpHead::modern, treble, 20000.0, 12.0 },  { AmpHead::modern, treble, 5000.0, 6.0 },
        { AmpHead::aggressive, bass, 20.0, 12.0 },   { AmpHead::aggressive, bass, 80.0, 6.0 },
        { AmpHead::aggressive, lowMid, 400.0, 12.0 }, { AmpHead::aggressive, highMid, 2000.0, 12.0 },
        { AmpHead::aggressive, treble, 20000.0, 12.0 }, { AmpHead::aggressive, treble, 5500.0, 6.0 },
        { AmpHead::vintage, bass, 17.5, 12.0 },      { AmpHead::vintage, bass, 70.0, 6.0 },
        { AmpHead::vintage, lowMid, 300.0, 12.0 },   { AmpHead::vintage, highMid, 1000.0, 12.0 },
        { AmpHead::vintage, treble, 14000.0, 12.0 }, { AmpHead::vintage, treble, 3500.0, 6.0 },
    };

    for (const auto& c : cases)
    {
        const double reference = measuredGainDb (c.voicing, cleanSettings(), c.frequency);

        for (const float knob : { 0.0f, 1.0f })
        {
            auto settings = cleanSettings();
            // The array order must match the Knob enum, because c.knob indexes it.
            float* knobs[] = { &settings.low, &settings.lowMid, &settings.highMid, &settings.treble };
            *knobs[c.knob] = knob;

            // Each knob extreme is measured against the centred reference at the same frequency:
            // 1.0 must give +fullDb and 0.0 must give -fullDb, e.g. ±6 dB at the 80 Hz bass corner
            // of modern.
            const double expected = knob > 0.5f ? c.fullDb : -c.fullDb;
            EXPECT_NEAR (measuredGainDb (c.voicing, settings, c.frequency) - reference, expected, 0.1)
                << "voicing " << c.voicing << ", knob " << c.knob << " at " << knob << ", " << c.frequency << " Hz";
        }
    }
}

TEST (AmpHeadDrive, NormaliserHoldsTheReferenceLevelWhateverTheDrive)
{
    for (int voicing = 0; voicing < AmpHead::numVoicings; ++voicing)
    {
        const auto& row = AmpHead::getVoicingRow (voicing);
        // The first-stage output at bias alone; it is subtracted so the second stage sees the
        // signal without that offset.
        const float offset = AmpHead::firstStageCurve (row.clipperType, row.bias);

        for (const float drive : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
        {
            const auto stage = AmpHead::designDriveStage (row, offset, drive);
            // A 0.12 input through the drive gain and both curves, scaled by the normaliser, must
            // come out at 0.138 for each drive within 1e-6.
            const float first = AmpHead::firstStageCurve (row.clipperType, 0.12f * stage.driveGain + row.bias);
            const float second = AmpHead::secondStageCurve (row.clipperType, (first - offset) * stage.secondStageGain);
            EXPECT_NEAR (std::abs (second) * stage.outputNormaliser, 0.138f, 1e-6f)
                << "voicing " << voicing << ", drive " << drive;
        }
    }

    // In the running head a loud note at high drive therefore comes out near that level too
    // (the curves alone would put it some 15 dB higher).
    for (int voicing = 0; voicing < AmpHead::numVoicings; ++voicing)
    {
        for (const float drive : { 0.75f, 1.0f })
        {
            auto settings = cleanSettings();
            settings.mix = 1.0f;
            settings.drive = drive;
            auto head = makeHead (voicing, settings);
            const auto y = run (*head, sine (400.0, 0.3, 48000));

            double sum = 0.0;
            for (size_t i = y.size() / 2; i < y.size(); ++i)
                sum += (double) y[i] * y[i];
            // RMS of the second half in dB, which must land between -19 and -15 dB for both high
            // drives.
            const double rmsDb = dB (std::sqrt (sum / (double) (y.size() / 2)));
            EXPECT_GT (rmsDb, -19.0) << "voicing " << voicing << ", drive " << drive;
            EXPECT_LT (rmsDb, -15.0) << "voicing " << voicing << ", drive " << drive;
        }
    }
}

TEST (AmpHeadVoicing, OutOfRangeIndicesPlayTheNearestVoicing)
{
    const auto x = sine (220.0, 0.3, 4096);
    AmpSettings settings; // the constructed defaults: some compression, drive and mix

    struct Case
    {
        int requested, played;
    };

    // A request of -1 must play modern, and 3 or 42 must play vintage; voicingIndex must report
    // the clamped value, and the output must match that voicing sample for sample.
    for (const auto& c : { Case { -1, AmpHead::modern }, Case { 3, AmpHead::vintage }, Case { 42, AmpHead::vintage } })
    {
        auto head = makeHead (c.requested, settings);
        auto expected = makeHead (c.played, settings);
        EXPECT_EQ (head->voicingIndex, c.played);
        EXPECT_EQ (run (*head, x), run (*expected, x)) << "voicing " << c.requested;
    }

    auto modern = makeHead (AmpHead::modern, settings);
    auto vintage = makeHead (AmpHead::vintage, settings);
    // Guards the equality above from passing only because two voicings sound the same.
    EXPECT_NE (run (*modern, x), run (*vintage, x));
}

TEST (AmpHeadLifecycle, UnpreparedAndOversizedBlocksLeaveTheOutputAlone)
{
    const auto x = sine (220.0, 0.3, 600);

    AmpHead unprepared;
    // The value 7 marks untouched samples.
    std::vector<float> y (600, 7.0f);
    unprepared.process (x.data(), y.data(), 600);
    EXPECT_TRUE (std::all_of (y.begin(), y.end(), [] (float v) { return v == 7.0f; }));

    auto head = makeHead (AmpHead::modern, AmpSettings(), 48000.0, 256);
    // Prepared for 256 but handed 600, the head writes only the first 256 samples; the other 344
    // keep the marker.
    head->process (x.data(), y.data(), 600);
    EXPECT_TRUE (std::none_of (y.begin(), y.begin() + 256, [] (float v) { return v == 7.0f; }));
    EXPECT_TRUE (std::all_of (y.begin() + 256, y.end(), [] (float v) { return v == 7.0f; }));

    // Zero and negative counts must simply return; nothing is checked but that the calls survive.
    head->process (x.data(), y.data(), 0);
    head->process (x.data(), y.data(), -5);
}

TEST (AmpHeadLifecycle, OutputDoesNotDependOnTheBlockSize)
{
    std::mt19937 random (11);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    std::vector<float> x (9000);
    for (auto& v : x)
        v = noise (random);

    // Positional initialisation, in AmpSettings' member order.
    AmpSettings moved { 0.9f, 0.95f, 0.8f, 0.2f, 0.7f, 0.3f, 0.9f, 0.6f };

    for (const double rate : { 48000.0, 192000.0 })
    {
        for (int voicing = 0; voicing < AmpHead::numVoicings; ++voicing)
        {
            // Ramps start after the reset, so drive and tone are redesigned while the blocks run.
            auto whole = makeHead (voicing, AmpSettings(), rate, 512);
            // 9000 samples in blocks of 7 leave a final block of 5, and ramps cross many block
            // boundaries; the two outputs must still be bit-identical.
            auto pieces = makeHead (voicing, AmpSettings(), rate, 7);
            whole->setParameters (moved);
            pieces->setParameters (moved);
            EXPECT_EQ (run (*whole, x, 512), run (*pieces, x, 7)) << "rate " << rate << ", voicing " << voicing;
        }
    }
}

TEST (AmpHeadLifecycle, EveryCpuLevelRendersWithinAHundredDecibelsOfPortable)
{
    // The AVX2 level may round differently (fused multiply-adds), but never audibly; a lane or tail
    // handled wrongly shows far above this bound.
    std::mt19937 random (5);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> x (9000);
    for (auto& v : x)
        v = noise (random);

    AmpSettings moved { 0.9f, 0.95f, 0.8f, 0.2f, 0.7f, 0.3f, 0.9f, 0.6f };

    const auto render = [&] (tn::cpu::Level level, double rate, int voicing)
    {
        // The level is held for the whole render, prepare included, so the head is prepared and
        // run at the same level.
        const tn::cpu::ScopedLevel held (level);
        auto head = makeHead (voicing, AmpSettings(), rate, 300);
        head->setParameters (moved);
        return run (*head, x, 300);
    };

    for (const double rate : { 48000.0, 192000.0 })
    {
        for (int voicing = 0; voicing < AmpHead::numVoicings; ++voicing)
        {
            const auto portable = render (tn::cpu::Level::portable, rate, voicing);
            float peak = 0.0f;
            for (const float v : portable)
                peak = std::max (peak, std::abs (v));
            // Makes sure the comparison is against an audible render and not near-silence.
            ASSERT_GT (peak, 0.1f);

            atEveryCpuLevel (
                [&] (tn::cpu::Level level)
                {
                    // Every level's render must differ from portable by less than -100 dB.
                    EXPECT_LT (peakRelativeDifferenceDb (portable, render (level, rate, voicing)), -100.0)
                        << "rate " << rate << ", voicing " << voicing;
                },
                tn::cpu::Level::avx2);
        }
    }
}

TEST (AmpHeadLifecycle, OversamplingFactorFollowsTheSampleRate)
{
    struct Case
    {
        double rate;
        int factor;
    };

    // The internal rate always stays between 352.8 and 400 kHz: 44.1 kHz×8 = 352.8 kHz, 50 kHz×8 =
    // 400 kHz, 88.2 kHz×4 = 352.8 kHz and 192 kHz×2 = 384 kHz.
    for (const auto& c : { Case { 44100.0, 8 }, Case { 48000.0, 8 }, Case { 50000.0, 8 }, Case { 88200.0, 4 },
                           Case { 96000.0, 4 }, Case { 100000.0, 4 }, Case { 176400.0, 2 }, Case { 192000.0, 2 } })
    {
        AmpHead head;
        head.prepare (c.rate, 128);
        EXPECT_EQ (head.getOversamplingFactor(), c.factor) << c.rate;
    }
}

TEST (AmpHeadLevel, DriveLevelStaysInRangeAndDecaysWithTheStatedTime)
{
    AmpSettings settings;
    settings.drive = 1.0f;
    auto head = makeHead (AmpHead::aggressive, settings, 48000.0, 480);

    // One second of full-scale 110 Hz in 10 ms blocks, with the meter checked to stay within [0,
    // 1] after each block.
    const auto loud = sine (110.0, 1.0, 48000);
    std::vector<float> out (480);
    for (size_t start = 0; start < loud.size(); start += 480)
    {
        head->process (loud.data() + start, out.data(), 480);
        const float level = head->driveLevel;
        ASSERT_GE (level, 0.0f);
        ASSERT_LE (level, 1.0f);
    }
    // The meter must have been driven well up, or the decay ratio below would say little.
    ASSERT_GT (head->driveLevel.load(), 0.5f);

    // Let the filter tails die out, then watch 150 ms (15 blocks of 10 ms) of pure decay.
    const std::vector<float> silence (480, 0.0f);
    for (int i = 0; i < 5; ++i)
        head->process (silence.data(), out.data(), 480);
    const float before = head->driveLevel;
    for (int i = 0; i < 15; ++i)
        head->process (silence.data(), out.data(), 480);
    // 15 blocks of 480 samples are 150 ms; a ratio of e^-1 ≈ 0.368 over that span means
    // exponential decay with a 150 ms time constant, after 50 ms for the filter tails to die out.
    EXPECT_NEAR (head->driveLevel / before, std::exp (-1.0f), 1e-3f);
}

TEST (AmpHeadRealtime, ProcessAllocatesNothingAndStaysFiniteUnderHeavySettings)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    for (const double rate : { 48000.0, 96000.0, 192000.0 })
    {
        for (int voicing = 0; voicing < AmpHead::numVoicings; ++voicing)
        {
            auto head = makeHead (voicing, AmpSettings(), rate, 256);

            std::vector<float> x (256), y (256);
            // The fifth value is the only one at 0.
            AmpSettings extreme { 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f };

            // Opened after the head and vectors exist, so only setParameters, setVoicing and
            // process are counted.
            AllocationCounter::Scope scope;
            // Blocks 0 to 24 use the extreme settings and 25 to 49 the defaults, repeating every
            // 50, with setParameters called on every block; input peaks reach ±4, well over full
            // scale.
            for (int block = 0; block < 200; ++block)
            {
                for (auto& v : x)
                    v = 4.0f * noise (random);

                // Move every knob while playing so ramps run and filters are redesigned.
                head->setParameters (block % 50 < 25 ? extreme : AmpSettings());
                // At block 120 the voicing changes mid-run, wrapping from the last back to 0.
                if (block == 120)
                    head->setVoicing ((voicing + 1) % AmpHead::numVoicings);

                head->process (x.data(), y.data(), 256);
                ASSERT_TRUE (std::all_of (y.begin(), y.end(), [] (float v) { return std::isfinite (v); }))
                    << "rate " << rate << ", voicing " << voicing << ", block " << block;
            }
            EXPECT_EQ (scope.count(), 0u);
            // The compressor must have engaged, so the heavy settings really exercised it.
            EXPECT_GT (head->compressor.gainReductionDb.load(), 0.0f);
        }
    }
}

