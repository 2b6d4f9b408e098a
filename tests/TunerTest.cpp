/*
 * Checks the Tuner in three ways: note naming from a frequency, the static pitch estimate on one
 * buffer, and the streaming path in which pushSamples feeds host blocks and readPitch is polled
 * like an editor timer. ToneSource makes a harmonic bass-like tone with fixed phases and a seeded
 * noise generator, so runs repeat exactly. TunerRig splits a run into 512-sample blocks and calls
 * a reader every 33 ms of pushed audio while active. The streaming tests check how long a fresh
 * window takes to fill, holding over silence, backlog handling, and resets on switch-on or
 * prepare.
 */
#include "engine/dsp/Tuner.h"

#include "tests/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace
{
// Open-string frequencies of the two lowest bass strings, the hardest cases for the window length.
constexpr double lowB = 30.8677; // B0
constexpr double lowE = 41.2034; // E1
constexpr double tickSeconds = 0.033;
constexpr int hostBlock = 512;

double centsBetween (double measured, double expected)
{
    return 1200.0 * std::log2 (measured / expected);
}

/** A bass-like tone: fundamental and seven harmonics with fixed phases, plus a little white noise. */
class ToneSource
{
public:
    explicit ToneSource (double rate)
        : sampleRate (rate)
    {
    }

    void setFrequency (double hz) { frequency = hz; }

    float next()
    {
        static constexpr double gains[] = {1.0, 0.6, 0.45, 0.3, 0.2, 0.15, 0.1, 0.08};
        double sum = 0.0;
        for (size_t k = 0; k < std::size (gains); ++k)
        {
            // Harmonic k+1 advances at (k+1) times the fundamental. The 0.7·k offset fixes each
            // harmonic's phase, so the waveform is the same on every run.
            phases[k] += 6.283185307179586 * (double) (k + 1) * frequency / sampleRate;
            sum += gains[k] * std::sin (phases[k] + 0.7 * (double) k);
        }
        // The gains sum to 2.88, so the tone peaks below 0.72, and the noise adds at most ±0.005.
        return (float) (0.25 * sum + noise (random));
    }

private:
    double sampleRate;
    double frequency = 0.0;
    double phases[8] = {};
    std::mt19937 random{1234};
    std::uniform_real_distribution<double> noise{-0.005, 0.005};
};

/** Plays signal into a tuner in host blocks and reads it like the editor's timer does. */
struct TunerRig
{
    explicit TunerRig (double rate)
        : sampleRate (rate)
        , tone (rate)
    {
        tuner.prepare (rate);
    }

    using Reader = std::function<void (double secondsSinceStart, const TunerReading&)>;

    /** hz 0 plays silence. With a reader, reads once per editor tick while the tuner is active. */
    void play (double hz, double seconds, bool active, const Reader& reader = {})
    {
        tone.setFrequency (hz);
        // At 48 kHz a tick is 1584 samples, so reads fall on the first block end past each tick.
        const auto tickSamples = (long) std::lround (tickSeconds * sampleRate);
        const auto total = (long) std::lround (seconds * sampleRate);
        std::vector<float> block (hostBlock);

        for (long done = 0; done < total;)
        {
            const int n = (int) std::min<long> (hostBlock, total - done);
            for (int i = 0; i < n; ++i)
                block[(size_t) i] = hz > 0.0 ? tone.next() : 0.0f;

            tuner.pushSamples (block.data(), n, active);
            done += n;
            sinceTick += n;

            if (reader && active && sinceTick >= tickSamples)
            {
                // Subtracting rather than zeroing keeps the average read rate at one per tick
                // despite the 512-sample granularity. The count carries over between play calls,
                // so tests that need a clean start set it to zero themselves.
                sinceTick -= tickSamples;
                // The time passed to the reader counts from the start of this play call only.
                reader ((double) done / sampleRate, tuner.readPitch());
            }
        }
    }

    double sampleRate;
    ToneSource tone;
    Tuner tuner;
    long sinceTick = 0;
};

std::vector<float> sine (double hz, double rate, int length)
{
    std::vector<float> x ((size_t) length);
    for (int i = 0; i < length; ++i)
        x[(size_t) i] = (float) (0.5 * std::sin (6.283185307179586 * hz * i / rate));
    return x;
}
} // namespace

TEST (TunerNote, NamesAndNumbersFromFrequency)
{
    // Half-way points as the nearest float; those land up to 1e-6 semitone either side of the middle.
    const auto halfWay = [] (int note) { return (float) (440.0 * std::pow (2.0, (note + 0.5 - 69.0) / 12.0)); };

    struct Case
    {
        float hz;
        const char* name;
        int midi;
        float cents;
    };
    const Case cases[] = {
        {41.2f, "E1", 28, -0.14f},        {440.0f, "A4", 69, 0.0f},
        {30.87f, "B0", 23, 0.13f},        {277.1826f, "C#4", 61, 0.0f},
        {16.3516f, "C0", 12, 0.0f},       {halfWay (69), "A#4", 70, -50.0f}, // nearest float lies just below the middle
        {halfWay (23), "C1", 24, -50.0f},                                    // nearest float lies just above the middle
        {halfWay (28), "F1", 29, -50.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hz);
        const auto r = noteFromFrequency (c.hz);
        EXPECT_TRUE (r.valid);
        EXPECT_EQ (r.noteName, juce::String (c.name));
        EXPECT_EQ (r.midiNote, c.midi);
        EXPECT_NEAR (r.cents, c.cents, 0.01f);
        EXPECT_EQ (r.frequencyHz, c.hz);
    }

    // Zero, negative and NaN inputs all give an invalid reading with every field cleared.
    for (const float hz : {0.0f, -440.0f, std::nanf ("")})
    {
        const auto r = noteFromFrequency (hz);
        EXPECT_FALSE (r.valid);
        EXPECT_EQ (r.midiNote, 0);
        EXPECT_EQ (r.frequencyHz, 0.0f);
        EXPECT_TRUE (r.noteName.isEmpty());
    }
}

TEST (TunerEstimate, FindsTonesAcrossTheRangeAndNothingInSilence)
{
    // Buffers of exactly the analysed length: a read past the end shows under AddressSanitizer.
    constexpr double rate = 12000.0;
    // 1920 samples at 12 kHz is 0.16 s, the same span the streaming tests treat as a full window.
    constexpr int length = 1920;

    for (const double hz : {27.5, 41.2034, 110.0, 392.0, 440.0}) // the bass's range
    {
        SCOPED_TRACE (hz);
        const auto x = sine (hz, rate, length);
        EXPECT_NEAR (centsBetween (Tuner::estimatePitch (x.data(), length, rate), hz), 0.0, 1.0);
    }

    const std::vector<float> zeros ((size_t) length, 0.0f);
    EXPECT_EQ (Tuner::estimatePitch (zeros.data(), length, rate), 0.0f);

    const auto quiet = sine (110.0, rate, length);
    std::vector<float> belowFloor (quiet.size());
    for (size_t i = 0; i < quiet.size(); ++i)
        belowFloor[i] = quiet[i] * 1e-4f; // mean square 1.25e-9
    EXPECT_EQ (Tuner::estimatePitch (belowFloor.data(), length, rate), 0.0f);

    const auto shortWindow = sine (440.0, rate, 100);
    // A 100-sample buffer is too short to estimate anything, and gives 0 rather than a guess.
    EXPECT_EQ (Tuner::estimatePitch (shortWindow.data(), 100, rate), 0.0f);
}

class TunerLowStrings : public ::testing::TestWithParam<double>
{
};

TEST_P (TunerLowStrings, ReadWithinOneCentOnceTheWindowHasFilled)
{
    const double rate = GetParam();

    for (const auto& string : {std::pair{lowB, 23}, std::pair{lowE, 28}})
    {
        const double hz = string.first;
        const int midi = string.second;
        SCOPED_TRACE (hz);
        TunerRig rig (rate);
        int validReads = 0;

        rig.play (hz, 1.0, true,
                  [&] (double t, const TunerReading& r)
                  {
                      SCOPED_TRACE (t);
                      if (r.valid)
                      {
                          ++validReads;
                          EXPECT_EQ (r.midiNote, midi);
                          EXPECT_NEAR (centsBetween (r.frequencyHz, hz), 0.0, 1.0);
                          EXPECT_NEAR (r.cents,
                                       centsBetween (r.frequencyHz, 440.0 * std::pow (2.0, (midi - 69) / 12.0)), 1e-3);
                      }
                      else
                      {
                          // Invalid reads are tolerated only while the first 0.16 s of input is
                          // still filling the window.
                          EXPECT_LT (t, 0.161) << "no reading once the window has filled";
                      }
                  });

        // One second holds about 30 ticks at every tested rate, so 25 leaves room for the reads
        // taken while the window fills.
        EXPECT_GE (validReads, 25);
    }
}

INSTANTIATE_TEST_SUITE_P (TunerRates, TunerLowStrings, ::testing::Values (44100.0, 48000.0, 96000.0));

TEST (TunerRead, SilenceEmptiesTheReadingAtTheSeventhMiss)
{
    TunerRig rig (48000.0);
    EXPECT_FALSE (rig.tuner.readPitch().valid); // nothing played yet

    TunerReading last;
    rig.play (lowE, 0.5, true, [&] (double, const TunerReading& r) { last = r; });
    ASSERT_TRUE (last.valid);

    // 0.5 s of silence without a read: the next read takes only silence; later reads re-analyse it.
    rig.play (0.0, 0.5, true);
    // Over silence the last note is held for six reads; the seventh clears it.
    for (int miss = 1; miss <= 6; ++miss)
    {
        const auto r = rig.tuner.readPitch();
        EXPECT_TRUE (r.valid) << "miss " << miss;
        EXPECT_EQ (r.noteName, last.noteName);
    }

    const auto r = rig.tuner.readPitch();
    EXPECT_FALSE (r.valid);
    EXPECT_TRUE (r.noteName.isEmpty());
    EXPECT_EQ (r.frequencyHz, 0.0f);
}

TEST (TunerRead, ABacklogIsReadFromItsNewestEnd)
{
    TunerRig rig (48000.0);
    // This backlog is never read, so the later read must analyse the newest E1 samples, not the
    // oldest B0 ones.
    rig.play (lowB, 1.0, true);  // 12000 queued samples, never read
    rig.play (lowE, 0.25, true); // the newest 3000 of them
    EXPECT_EQ (rig.tuner.readPitch().noteName, "E1");
}

TEST (TunerRead, FirstReadingsAfterASwitchOnOrPrepareComeFromFreshInput)
{
    struct Break
    {
        const char* what;
        std::function<void (TunerRig&)> apply;
    };
    const Break breaks[] = {
        {"switched off for ten seconds of another note", [] (TunerRig& rig) { rig.play (lowB, 10.0, false); }},
        {"prepared again",
         [] (TunerRig& rig)
         {
             // The tone is rebuilt too, so its phase step matches the new rate.
             rig.tuner.prepare (44100.0);
             rig.sampleRate = 44100.0;
             rig.tone = ToneSource (44100.0);
         }},
    };

    for (const auto& b : breaks)
    {
        SCOPED_TRACE (b.what);
        TunerRig rig (48000.0);

        TunerReading last;
        rig.play (lowB, 1.0, true, [&] (double, const TunerReading& r) { last = r; });
        ASSERT_EQ (last.noteName, "B0");
        rig.play (lowB, 0.3, true); // queued but never read before the break

        b.apply (rig);

        int freshReads = 0;
        // The tick count restarts so reads are timed from the break.
        rig.sinceTick = 0;
        rig.play (lowE, 1.0, true,
                  [&] (double t, const TunerReading& r)
                  {
                      if (r.valid)
                      {
                          EXPECT_EQ (r.noteName, "E1") << "at " << t << " s";
                          // Neither queued B0 samples nor mixed old and new input may produce a
                          // reading.
                          EXPECT_GE (t, 0.16) << "a reading before a full window of new input";
                          ++freshReads;
                      }
                  });
        EXPECT_GE (freshReads, 25);
    }
}

TEST (TunerFeed, NonFiniteInputEntersAsSilence)
{
    TunerRig rig (48000.0);
    const float bad[] = {std::nanf (""), INFINITY, -INFINITY};
    std::vector<float> block (hostBlock);
    for (int i = 0; i < 200; ++i)
    {
        for (size_t s = 0; s < block.size(); ++s)
            block[s] = bad[(s + (size_t) i) % 3];
        rig.tuner.pushSamples (block.data(), hostBlock, true);
    }
    // Non-finite input must give no reading. The later E1 read shows the filter state was not
    // corrupted.
    EXPECT_FALSE (rig.tuner.readPitch().valid);

    TunerReading last;
    rig.play (lowE, 0.5, true, [&] (double, const TunerReading& r) { last = r; });
    EXPECT_EQ (last.noteName, "E1"); // the filters were not poisoned
}

TEST (TunerFeed, AllocatesNothing)
{
    Tuner tuner;
    tuner.prepare (44100.0);
    std::vector<float> block (2048, 0.25f);

    AllocationCounter::Scope scope;
    for (int i = 0; i < 200; ++i) // enough to fill the FIFO and keep dropping
        tuner.pushSamples (block.data(), (int) block.size(), (i / 50) % 2 == 0);
    // An empty push with a null pointer must also return without allocating.
    tuner.pushSamples (nullptr, 0, true);
    EXPECT_EQ (scope.count(), 0u);
}
