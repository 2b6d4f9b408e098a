/*
 * Turns a mono audio stream into note readings. On the audio thread, pushSamples runs each sample
 * through two cascaded low-pass sections, keeps every decimation-th output and queues it in chunks
 * through writeChunk into a single-producer, single-consumer juce::AbstractFifo. On the message
 * thread, readPitch first applies any switch-on the feed has published and drops samples queued
 * before its mark. It then slides the newest samples into the window and, once enough have
 * arrived, hands the latest stretch to estimatePitch. noteFromFrequency turns a found frequency
 * into note, cents and name; prepare must run first, since it sets the rate-dependent state and
 * resets both sides.
 */
#include "engine/dsp/Tuner.h"

#include <algorithm>
#include <cmath>

namespace
{
// The decimation is the rounded ratio to this rate: 48 kHz gives 4 (12 kHz), and 44.1 kHz gives
// lround(3.675) = 4 (11025 Hz).
constexpr double targetRate = 12000.0;
constexpr double lowPassHz = 1800.0;
// These are the two section Qs of a fourth-order Butterworth, so the cascade is a fourth-order
// anti-alias low-pass at lowPassHz.
constexpr double butterworthQ1 = 0.5412;
constexpr double butterworthQ2 = 1.3066;
constexpr double analysisSeconds = 0.16;
// A reading survives up to six failed estimates in a row; the seventh clears it.
constexpr int missesBeforeEmpty = 6;

// At 12 kHz these bound the lag search to 8..444 samples.
constexpr double lowestPitchHz = 27.0;
constexpr double highestPitchHz = 1400.0;
constexpr int minimumCompared = 64;
constexpr double silenceMeanSquare = 1e-8;
constexpr double dipThreshold = 0.12;
constexpr double weakestDip = 0.3;

// A float frequency cannot hit the exact half-way point between two notes; its nearest value lies up to
// about 1e-6 semitone to either side. Within that, the upper note is named.
constexpr double halfWaySlack = 2e-6;

const char* const noteLetters[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
} // namespace

TunerReading noteFromFrequency (float hz)
{
    TunerReading result;
    // NaN fails the > test, and infinity fails isfinite.
    if (!(hz > 0.0f) || !std::isfinite (hz))
        return result;

    // Example: 82.41 Hz gives about 40.0, which is note 40 and is named "E" + "2".
    const double semitone = 12.0 * std::log2 ((double) hz / 440.0) + 69.0;
    const int note = (int) std::floor (semitone + 0.5 + halfWaySlack);

    result.valid = true;
    result.frequencyHz = hz;
    result.midiNote = note;
    // The slack can put an exact half-way value a hair below -50, so the clamp keeps cents within
    // -50..50.
    result.cents = (float) juce::jlimit (-50.0, 50.0, (semitone - note) * 100.0);
    // The double modulo keeps the letter index in 0..11 for negative notes.
    result.noteName = juce::String (noteLetters[((note % 12) + 12) % 12]) + juce::String (note / 12 - 1);
    return result;
}

Tuner::Tuner()
    : fifoBuffer ((size_t) fifoCapacity, 0.0f)
    , window ((size_t) windowSize, 0.0f)
{
}

void Tuner::prepare (double sampleRate)
{
    jassert (sampleRate > 0.0);
    if (!(sampleRate > 0.0))
        return;

    decimation = std::max (1, (int) std::lround (sampleRate / targetRate));
    decimatedRate = sampleRate / decimation;
    makeLowPass (lowPass[0], sampleRate, lowPassHz, butterworthQ1);
    makeLowPass (lowPass[1], sampleRate, lowPassHz, butterworthQ2);
    reset();
}

// Both sides are quiet here (prepare holds the audio callback off and runs on the reader's thread), so
// the FIFO and the hand-over counters can start over.
void Tuner::reset()
{
    for (auto& section : lowPass)
        section.reset();
    decimationCounter = 0;

    fifo.reset();
    feedActive = false;
    samplesQueued = 0;
    restartMark.store (0);
    restartsSeen = restartCount.load();
    samplesTaken = 0;
    discardUntil = 0;

    std::fill (window.begin(), window.end(), 0.0f);
    freshSamples = 0;
    reading = {};
    missCount = 0;
}

void Tuner::pushSamples (const float* samples, int numSamples, bool active) noexcept
{
    if (!active)
    {
        feedActive = false;
        return;
    }

    // The filter state is cleared on switch-on so nothing from before it rings into the new
    // samples. The mark is stored before the count is bumped with release, so a reader that
    // acquires the new count also sees the mark.
    if (!feedActive)
    {
        feedActive = true;
        for (auto& section : lowPass)
            section.reset();
        decimationCounter = 0;
        restartMark.store (samplesQueued, std::memory_order_relaxed);
        restartCount.store (restartCount.load (std::memory_order_relaxed) + 1, std::memory_order_release);
    }

    // A null block still records the switch state.
    if (samples == nullptr)
        return;

    float chunk[chunkSize];
    int count = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        // Non-finite input becomes 0 so it cannot stick in the filter state.
        const float x = std::isfinite (samples[i]) ? samples[i] : 0.0f;
        const float y = lowPass[1].process (lowPass[0].process (x));

        if (++decimationCounter >= decimation)
        {
            decimationCounter = 0;
            chunk[count++] = y;

            if (count == chunkSize)
            {
                writeChunk (chunk, count);
                count = 0;
            }
        }
    }

    if (count > 0)
        writeChunk (chunk, count);
}

void Tuner::writeChunk (const float* chunk, int count) noexcept
{
    // What does not fit is dropped: the audio thread never waits for the reader.
    const int toWrite = std::min (count, fifo.getFreeSpace());
    if (toWrite <= 0)
        return;

    int start1, size1, start2, size2;
    fifo.prepareToWrite (toWrite, start1, size1, start2, size2);
    std::copy (chunk, chunk + size1, fifoBuffer.data() + start1);
    std::copy (chunk + size1, chunk + size1 + size2, fifoBuffer.data() + start2);
    fifo.finishedWrite (size1 + size2);
    // Only samples actually written are counted, wrapping modulo 2^32, so this count stays
    // comparable with the reader's samplesTaken.
    samplesQueued += (std::uint32_t) (size1 + size2);
}

TunerReading Tuner::readPitch()
{
    // The FIFO count is taken before the restart count: any sample queued after a switch-on that is
    // counted here comes with that switch-on visible too.
    int ready = fifo.getNumReady();

    // The acquire pairs with the release in pushSamples.
    const auto restarts = restartCount.load (std::memory_order_acquire);
    if (restarts != restartsSeen)
    {
        restartsSeen = restarts;
        discardUntil = restartMark.load (std::memory_order_relaxed);
        std::fill (window.begin(), window.end(), 0.0f);
        freshSamples = 0;
        reading = {};
        missCount = 0;
    }

    // The wrapping difference is read as signed. Example: discardUntil 10 and samplesTaken 4 give
    // 6 stale samples; if the reader is already past the mark, the negative result clamps to 0.
    const int stale = juce::jlimit (0, ready, (int) (std::int32_t) (discardUntil - samplesTaken));
    if (stale > 0)
    {
        fifo.finishedRead (stale);
        samplesTaken += (std::uint32_t) stale;
        ready -= stale;
    }

    if (ready > 0)
    {
        // Only the k newest samples enter the window; the rest are skipped but still counted in
        // samplesTaken below.
        const int k = std::min (ready, windowSize);
        fifo.finishedRead (ready - k); // the oldest surplus is never analysed

        // The window shifts left by k so the newest samples always end at its last index.
        std::copy (window.begin() + k, window.end(), window.begin());
        int start1, size1, start2, size2;
        fifo.prepareToRead (k, start1, size1, start2, size2);
        float* dest = window.data() + (windowSize - k);
        std::copy (fifoBuffer.data() + start1, fifoBuffer.data() + start1 + size1, dest);
        std::copy (fifoBuffer.data() + start2, fifoBuffer.data() + start2 + size2, dest + size1);
        fifo.finishedRead (size1 + size2);

        samplesTaken += (std::uint32_t) ready;
        freshSamples = std::min (windowSize, freshSamples + k);
    }

    // At 12 kHz this is 1920 samples.
    const int length = std::min (windowSize, (int) (decimatedRate * analysisSeconds));

    // Until a full analysis length has arrived since the switch-on there is nothing to judge.
    if (freshSamples < length)
        return reading;

    const float pitch = estimatePitch (window.data() + (windowSize - length), length, decimatedRate);

    if (pitch > 0.0f)
    {
        reading = noteFromFrequency (pitch);
        missCount = 0;
    }
    else if (++missCount > missesBeforeEmpty)
    {
        reading = {};
    }

    return reading;
}

// YIN (de Cheveigne and Kawahara): cumulative mean normalised difference, absolute threshold, parabolic
// refinement.
float Tuner::estimatePitch (const float* x, int n, double fs)
{
    if (x == nullptr || n <= 0 || !(fs > 0.0))
        return 0.0f;

    // The lag can reach at most half the window, so each difference still compares n - maxLag
    // samples (1920 - 444 = 1476 at 12 kHz).
    const int maxLag = std::min ((int) (fs / lowestPitchHz), n / 2);
    const int minLag = std::max (2, (int) (fs / highestPitchHz));
    const int compared = n - maxLag;
    // minLag + 2 < maxLag leaves room for the search and for a neighbour on each side of the dip.
    if (compared < minimumCompared || minLag + 2 >= maxLag)
        return 0.0f;

    double energy = 0.0;
    for (int j = 0; j < n; ++j)
        energy += (double) x[j] * (double) x[j];
    // A NaN mean fails the comparison and is rejected too.
    if (!(energy / n >= silenceMeanSquare)) // also catches a non-finite window
        return 0.0f;

    // Lags up to maxLag only: x[j + lag] then stays below n.
    std::vector<double> cmnd ((size_t) maxLag + 1, 1.0);
    double runningSum = 0.0;

    for (int lag = 1; lag <= maxLag; ++lag)
    {
        double d = 0.0;
        for (int j = 0; j < compared; ++j)
        {
            const double diff = (double) x[j] - (double) x[j + lag];
            d += diff * diff;
        }

        runningSum += d;
        // Each lag's difference is divided by the running mean of the differences up to that lag;
        // with nothing summed yet the value stays 1.
        cmnd[(size_t) lag] = runningSum > 0.0 ? d * lag / runningSum : 1.0;
    }

    int tau = -1;
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        if (cmnd[(size_t) lag] < dipThreshold)
        {
            tau = lag;
            // From the first lag below the threshold, the search walks down to the bottom of that
            // dip.
            while (tau + 1 <= maxLag && cmnd[(size_t) tau] > cmnd[(size_t) tau + 1])
                ++tau;
            break;
        }
    }

    // With no dip under 0.12, the deepest one is taken, but only if it reaches 0.3 or lower.
    if (tau < 0)
    {
        double best = 1.0;
        for (int lag = minLag; lag <= maxLag; ++lag)
        {
            if (cmnd[(size_t) lag] < best)
            {
                best = cmnd[(size_t) lag];
                tau = lag;
            }
        }

        if (tau < 0 || best > weakestDip)
            return 0.0f;
    }

    double refined = tau;
    // The parabola needs both neighbours, so a dip at maxLag keeps its whole lag.
    if (tau > 1 && tau < maxLag)
    {
        const double a = cmnd[(size_t) tau - 1];
        const double b = cmnd[(size_t) tau];
        const double c = cmnd[(size_t) tau + 1];
        const double g = a - 2.0 * b + c;
        if (std::abs (g) > 1e-12)
            refined = tau + 0.5 * (a - c) / g;
    }

    // Example: a refined lag of 109.09 at 12 kHz gives about 110 Hz.
    return (float) (fs / refined);
}
