#include "engine/dsp/AmpHead.h"

#include "engine/dsp/BiquadPair.h"
#include "engine/dsp/CpuLevel.h"
#include "engine/dsp/HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

// The head has one version for every level: built for AVX2 or AVX-512 it ran no faster (within 0.1 % of a
// core), while the SSE2 curve runs and section pairs below save about a fifth of its time.
#if THARNOKE_CPU_LEVELS
#include <emmintrin.h>
#endif

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr double butterworthQ = 0.7071;
constexpr int controlStep = 32;

// The driven path's chunks are at most this long (oversampled samples), a control step or part of
// one: its pipeline fills and drains once a call, and shorter chunks make that take less time.
constexpr int pipelineChunk = 64;

// The drive normaliser maps this static level at the drive stage to referenceOutput after the curves.
constexpr float referenceInput = 0.12f;
constexpr float referenceOutput = 0.138f;

constexpr float redesignThreshold = 1e-5f;

// clang-format off
constexpr AmpVoicing voicingTable[AmpHead::numVoicings] = {
    // MODERN
    { 150.0f, 300.0f, 2.0f, 900.0f, 5.0f, 0.7f, 3000.0f, 4.0f, 6.0f, 42.0f, 0.2f, 0, 1.8f,
      6500.0f, 2600.0f, -2.0f, 1.2f, 80.0f, 500.0f, 1500.0f, 5000.0f, 120.0f, 0.0f, 6000.0f, 0.0f, 0.0f },
    // AGGRESSIVE
    { 220.0f, 400.0f, 0.0f, 1300.0f, 8.0f, 0.8f, 3500.0f, 6.0f, 12.0f, 48.0f, 0.3f, 1, 2.6f,
      8000.0f, 2800.0f, 2.5f, 1.2f, 80.0f, 400.0f, 2000.0f, 5500.0f, 100.0f, -1.0f, 3000.0f, 1.5f, -1.0f },
    // VINTAGE
    { 70.0f, 180.0f, 3.0f, 700.0f, 3.0f, 0.6f, 2500.0f, -2.0f, 0.0f, 32.0f, 0.35f, 2, 1.3f,
      3600.0f, 1000.0f, 0.0f, 1.0f, 70.0f, 300.0f, 1000.0f, 3500.0f, 140.0f, 1.5f, 5000.0f, -2.5f, 0.5f },
};
// clang-format on

float softClip (float x) noexcept
{
    return x / std::sqrt (1.0f + x * x);
}

float hardClip (float x) noexcept
{
    // x / (1 + x^6)^(1/6), with the sixth root as the cube root of a square root (no pow per sample).
    const float x2 = x * x;
    return x / std::cbrt (std::sqrt (1.0f + x2 * x2 * x2));
}

float asymmetricClip (float x) noexcept
{
    if (x >= 0.0f)
        return softClip (x);

    const float scaled = 1.4f * x;
    const float s2 = scaled * scaled;
    return x / std::sqrt (std::sqrt (1.0f + s2 * s2));
}

#if THARNOKE_CPU_LEVELS
// Four-lane versions of the curves (SSE2, which every x86-64 has): the same IEEE operations in the
// same order as the scalar ones, so they give identical samples; sqrt and division are exactly
// rounded in both.
__m128 softClip4 (__m128 x) noexcept
{
    return _mm_div_ps (x, _mm_sqrt_ps (_mm_add_ps (_mm_set1_ps (1.0f), _mm_mul_ps (x, x))));
}

__m128 hardClip4 (__m128 x) noexcept
{
    const __m128 x2 = _mm_mul_ps (x, x);
    alignas (16) float root[4];
    _mm_store_ps (root, _mm_sqrt_ps (_mm_add_ps (_mm_set1_ps (1.0f), _mm_mul_ps (_mm_mul_ps (x2, x2), x2))));
    for (auto& r : root)
        r = std::cbrt (r);
    return _mm_div_ps (x, _mm_load_ps (root));
}

__m128 asymmetricClip4 (__m128 x) noexcept
{
    const __m128 scaled = _mm_mul_ps (_mm_set1_ps (1.4f), x);
    const __m128 s2 = _mm_mul_ps (scaled, scaled);
    const __m128 root = _mm_sqrt_ps (_mm_sqrt_ps (_mm_add_ps (_mm_set1_ps (1.0f), _mm_mul_ps (s2, s2))));
    const __m128 negative = _mm_div_ps (x, root);
    const __m128 isPositive = _mm_cmpge_ps (x, _mm_setzero_ps());
    return _mm_or_ps (_mm_and_ps (isPositive, softClip4 (x)), _mm_andnot_ps (isPositive, negative));
}
#endif

/** x = curve (x) over a run of samples, four lanes at a time where it can; returns the largest |x|
    written (a NaN lane keeps the old peak). */
template <typename Wide, typename Scalar>
float curveRun4 (float* x, int n, [[maybe_unused]] Wide wide, Scalar scalar) noexcept
{
    int i = 0;
    float peak = 0.0f;
#if THARNOKE_CPU_LEVELS
    const __m128 absMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    __m128 peak4 = _mm_setzero_ps();

    for (; i + 4 <= n; i += 4)
    {
        const __m128 t = wide (_mm_loadu_ps (x + i));
        _mm_storeu_ps (x + i, t);
        peak4 = _mm_max_ps (_mm_and_ps (t, absMask), peak4);
    }

    alignas (16) float lanes[4];
    _mm_store_ps (lanes, peak4);
    for (const float lane : lanes)
        peak = std::max (peak, lane);
#endif
    for (; i < n; ++i)
    {
        x[i] = scalar (x[i]);
        peak = std::max (peak, std::abs (x[i]));
    }
    return peak;
}

/** x = first-stage curve (x * gain + bias) over a run of samples. */
void firstStageRun (float* x, int n, int clipperType, float gain, float bias) noexcept
{
#if THARNOKE_CPU_LEVELS
    const __m128 g = _mm_set1_ps (gain);
    const __m128 b = _mm_set1_ps (bias);
    const auto affine = [g, b] (__m128 v) noexcept { return _mm_add_ps (_mm_mul_ps (v, g), b); };
#else
    const auto affine = [] (float v) noexcept { return v; };
#endif

    if (clipperType == 2)
        curveRun4 (
            x, n, [affine] (auto v) noexcept { return asymmetricClip4 (affine (v)); },
            [gain, bias] (float v) noexcept { return asymmetricClip (v * gain + bias); });
    else
        curveRun4 (
            x, n, [affine] (auto v) noexcept { return softClip4 (affine (v)); },
            [gain, bias] (float v) noexcept { return softClip (v * gain + bias); });
}

/** x = second-stage curve (x * gain) over a run of samples; returns the largest |x| written. */
float secondStageRun (float* x, int n, int clipperType, float gain) noexcept
{
#if THARNOKE_CPU_LEVELS
    const __m128 g = _mm_set1_ps (gain);
    if (clipperType == 1)
        return curveRun4 (
            x, n, [g] (__m128 v) noexcept { return hardClip4 (_mm_mul_ps (v, g)); },
            [gain] (float v) noexcept { return hardClip (v * gain); });
    return curveRun4 (
        x, n, [g] (__m128 v) noexcept { return softClip4 (_mm_mul_ps (v, g)); },
        [gain] (float v) noexcept { return softClip (v * gain); });
#else
    const auto none = [] (float v) noexcept { return v; };
    if (clipperType == 1)
        return curveRun4 (x, n, none, [gain] (float v) noexcept { return hardClip (v * gain); });
    return curveRun4 (x, n, none, [gain] (float v) noexcept { return softClip (v * gain); });
#endif
}

// Tone knob 0..1 to dB: cubic around the centre, -12 / 0 / +12 dB at 0 / 0.5 / 1.
double toneGainDb (float knob) noexcept
{
    const double m = 2.0 * (double) knob - 1.0;
    return 3.0 * m * m * m + 9.0 * m;
}

double dcBlockerCoefficient (double cutoffHz, double rate) noexcept
{
    return std::exp (-twoPi * std::min (0.49 * rate, cutoffHz) / rate);
}
/** Runs n samples in place through six sections in series. While the run is long enough, the
    sections go in three pairs (first and fourth, second and fifth, third and sixth), each pair one
    sample behind the one before and the second half of the chain three samples behind the first,
    so the three pairs of one step work on different samples and do not wait for each other; the
    first five samples and the last five are taken section by section around the loop. Lane by
    lane the operations are those of the scalar sections, so the samples are the same; between
    the sections the signal stays in double. */
void toneStackRun (BiquadSection* const* sections, float* x, int n) noexcept
{
    constexpr int depth = 5; // how far the last section runs behind the first

#if THARNOKE_CPU_LEVELS
    if (n >= depth)
    {
        // Sample j goes through the first depth - j sections ahead of the loop.
        double reached[depth];
        for (int j = 0; j < depth; ++j)
        {
            double v = x[j];
            for (int s = 0; s < depth - j; ++s)
                v = sections[s]->processUnrounded (v);
            reached[j] = v;
        }

        BiquadPair first (*sections[0], *sections[3]), second (*sections[1], *sections[4]),
            third (*sections[2], *sections[5]);
        const auto toPair = [] (double low, double high) noexcept { return _mm_set_pd (high, low); };
        const auto lowLane = [] (__m128d v) noexcept { return _mm_cvtsd_f64 (v); };
        const auto highLane = [] (__m128d v) noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); };
        __m128d afterFirst = toPair (reached[4], reached[1]);
        __m128d afterSecond = toPair (reached[3], reached[0]);
        __m128d afterThird = toPair (reached[2], 0.0);

        for (int i = depth; i < n; ++i)
        {
            const __m128d y3 = third.processUnrounded (afterSecond);
            const __m128d y2 = second.processUnrounded (afterFirst);
            const __m128d y1 =
                first.processUnrounded (_mm_unpacklo_pd (_mm_cvtps_pd (_mm_load_ss (x + i)), afterThird));
            x[i - depth] = (float) highLane (y3);
            afterFirst = y1;
            afterSecond = y2;
            afterThird = y3;
        }

        first.storeStates (*sections[0], *sections[3]);
        second.storeStates (*sections[1], *sections[4]);
        third.storeStates (*sections[2], *sections[5]);

        // The last five samples, each from the section it has reached, oldest first.
        const double pending[depth] = {highLane (afterSecond), highLane (afterFirst), lowLane (afterThird),
                                       lowLane (afterSecond), lowLane (afterFirst)};
        for (int q = 0; q < depth; ++q)
        {
            double v = pending[q];
            for (int s = depth - q; s <= depth; ++s)
                v = sections[s]->processUnrounded (v);
            x[n - depth + q] = (float) v;
        }
        return;
    }
#endif

    for (int i = 0; i < n; ++i)
    {
        double v = x[i];
        for (int s = 0; s <= depth; ++s)
            v = sections[s]->processUnrounded (v);
        x[i] = (float) v;
    }
}
} // namespace

AmpHead::AmpHead()
{
    compressor.setAmount (settings.comp);
}

AmpHead::~AmpHead() = default;

const AmpVoicing& AmpHead::getVoicingRow (int index) noexcept
{
    return voicingTable[std::clamp (index, 0, numVoicings - 1)];
}

float AmpHead::firstStageCurve (int clipperType, float x) noexcept
{
    return clipperType == 2 ? asymmetricClip (x) : softClip (x);
}

float AmpHead::secondStageCurve (int clipperType, float x) noexcept
{
    return clipperType == 1 ? hardClip (x) : softClip (x);
}

AmpHead::DriveStage AmpHead::designDriveStage (const AmpVoicing& row, float offset, float drive) noexcept
{
    DriveStage stage;
    const float gainDb = row.driveDbAtZero + (row.driveDbAtOne - row.driveDbAtZero) * drive;
    stage.driveGain = std::pow (10.0f, gainDb / 20.0f);
    stage.secondStageGain = (0.8f * drive + 0.6f) * row.secondStageFactor;

    const float first = firstStageCurve (row.clipperType, referenceInput * stage.driveGain + row.bias);
    const float second = secondStageCurve (row.clipperType, (first - offset) * stage.secondStageGain);
    const float magnitude = std::abs (second);
    stage.outputNormaliser = magnitude > 1e-6f ? referenceOutput / magnitude : 1.0f;
    return stage;
}

void AmpHead::prepare (double newSampleRate, int blockSize)
{
    jassert (newSampleRate > 0.0);

    sampleRate = newSampleRate;
    const int stages = sampleRate <= 50000.0 ? 3 : (sampleRate <= 100000.0 ? 2 : 1);
    oversamplingFactor = 1 << stages;
    oversampledRate = sampleRate * oversamplingFactor;
    maxBlockSize = std::max (1, blockSize);

    oversampler = std::make_unique<HalfBandOversampler> (2, stages);
    oversampler->initProcessing (maxBlockSize);

    cleanPath.assign ((size_t) maxBlockSize, 0.0f);
    drivenPath.assign ((size_t) maxBlockSize, 0.0f);

    compressor.prepare (sampleRate, 6.0f, 150.0f);

    const int controlSteps = LinearSmoother::controlStepsFor (0.04, sampleRate);
    for (auto* ramp : {&driveRamp, &lowRamp, &lowMidRamp, &highMidRamp, &trebleRamp})
        ramp->setLength (controlSteps);

    const int samples = LinearSmoother::samplesFor (0.03, sampleRate);
    mixRamp.setLength (samples);
    masterRamp.setLength (samples);

    levelDecay = (float) std::exp (-1.0 / (0.15 * oversampledRate));

    setVoicing (voicingIndex);
    reset();
}

void AmpHead::reset() noexcept
{
    if (oversampler != nullptr)
        oversampler->reset();

    compressor.reset();

    for (auto* section : {&cleanAllPass, &highPass1, &highPass2, &peak1, &peak2, &preShelf, &lowPass1, &lowPass2,
                          &peak3, &bassShelf, &lowMidPeak, &highMidPeak, &trebleShelf, &postLowShelf, &postHighShelf})
        section->reset();

    inputBlocker.reset();
    interStageBlocker.reset();
    outputBlocker.reset();

    driveRamp.reset (settings.drive);
    lowRamp.reset (settings.low);
    lowMidRamp.reset (settings.lowMid);
    highMidRamp.reset (settings.highMid);
    trebleRamp.reset (settings.treble);
    mixRamp.reset (settings.mix);
    masterRamp.reset (settings.master);

    level = 0.0f;
    appliedLow = appliedLowMid = appliedHighMid = appliedTreble = -1.0f;
    appliedDrive = -1.0f;
    driveCounter = 0;
    toneCounter = 0;
}

void AmpHead::setVoicing (int index) noexcept
{
    voicingIndex = std::clamp (index, 0, numVoicings - 1);
    voicing = voicingTable[voicingIndex];
    const auto& v = voicing;

    dcCoefficient = dcBlockerCoefficient (8.0, sampleRate);

    makeHighPass (highPass1, oversampledRate, v.inputHighPassHz, butterworthQ);
    makeHighPass (highPass2, oversampledRate, v.inputHighPassHz, butterworthQ);
    // The clean path gets the phase turn of the driven path's high-pass pair.
    makeAllPass (cleanAllPass, sampleRate, v.inputHighPassHz);
    makePeak (peak1, oversampledRate, v.peak1Hz, 0.7, v.peak1Db);
    makePeak (peak2, oversampledRate, v.peak2Hz, v.peak2Q, v.peak2Db);
    makeHighShelf (preShelf, oversampledRate, v.preShelfHz, 0.7, v.preShelfDb);

    interStageCoefficient = dcBlockerCoefficient (12.0, oversampledRate);

    makeLowPass (lowPass1, oversampledRate, v.lowPassHz, 0.6);
    makeLowPass (lowPass2, oversampledRate, std::min (2.5 * v.lowPassHz, 0.45 * oversampledRate), 0.5);
    makePeak (peak3, oversampledRate, v.peak3Hz, v.peak3Q, v.peak3Db);

    makeLowShelf (postLowShelf, sampleRate, v.postLowShelfHz, 0.7, v.postLowShelfDb);
    makeHighShelf (postHighShelf, sampleRate, v.postHighShelfHz, 0.7, v.postHighShelfDb);

    // Silence must come out of the first curve as zero once the offset is removed.
    shaperOffset = firstStageCurve (v.clipperType, v.bias);

    appliedLow = appliedLowMid = appliedHighMid = appliedTreble = -1.0f;
    appliedDrive = -1.0f;
    driveCounter = 0;
    toneCounter = 0;
}

void AmpHead::setParameters (const AmpSettings& newSettings) noexcept
{
    settings = newSettings;
    compressor.setAmount (std::clamp (settings.comp, 0.0f, 1.0f));
    driveRamp.setTarget (settings.drive);
    lowRamp.setTarget (settings.low);
    lowMidRamp.setTarget (settings.lowMid);
    highMidRamp.setTarget (settings.highMid);
    trebleRamp.setTarget (settings.treble);
    mixRamp.setTarget (settings.mix);
    masterRamp.setTarget (settings.master);
}

void AmpHead::applyDrive (float drive) noexcept
{
    appliedDrive = drive;
    driveStage = designDriveStage (voicing, shaperOffset, drive);
}

void AmpHead::designToneStack() noexcept
{
    makeLowShelf (bassShelf, sampleRate, voicing.bassHz, butterworthQ, toneGainDb (appliedLow));
    makePeak (lowMidPeak, sampleRate, voicing.lowMidHz, 0.9, toneGainDb (appliedLowMid));
    makePeak (highMidPeak, sampleRate, voicing.highMidHz, 0.9, toneGainDb (appliedHighMid));
    makeHighShelf (trebleShelf, sampleRate, voicing.trebleHz, butterworthQ, toneGainDb (appliedTreble));
}

void AmpHead::process (const float* input, float* output, int numSamples) noexcept
{
    if (oversampler == nullptr)
        return;

    const int n = std::min (numSamples, maxBlockSize);
    if (n <= 0)
        return;

    float* clean = cleanPath.data();
    float* driven = drivenPath.data();

    for (int i = 0; i < n; ++i)
        clean[i] = (float) inputBlocker.process (input[i], dcCoefficient);

    compressor.process (clean, n);

    for (int i = 0; i < n; ++i)
    {
        driven[i] = clean[i];
        clean[i] = cleanAllPass.process (clean[i]);
    }

    // Both paths go through the oversampler so that they stay aligned in time.
    float* channels[] = {clean, driven};
    float* const* upsampled = oversampler->processSamplesUp (channels, n);
    runDrivenPath (upsampled[1], n * oversamplingFactor);
    oversampler->processSamplesDown (channels, n);

    runToneAndOutput (output, n);
}

void AmpHead::runDrivenPath (float* samples, int numSamples) noexcept
{
    // Work on local copies so the filter states stay in registers. Each control step is one chunk
    // run stage by stage (the curves at full width), which gives the same samples as running the
    // chain per sample. The chunks move through four steps like a pipeline: while one chunk is in
    // the first input sections, the one before is in the shelf, the one before that in the
    // blocker and the one before that in the output sections. The four share no state, so their
    // recurrences overlap in the CPU instead of one waiting for the other.
    auto hp1 = highPass1, hp2 = highPass2, p1 = peak1, p2 = peak2, shelf = preShelf;
    auto lp1 = lowPass1, lp2 = lowPass2, p3 = peak3;
    auto blocker = interStageBlocker;
    const int clipper = voicing.clipperType;
    const float bias = voicing.bias;
    const float offset = shaperOffset;
    const double blockerCoefficient = interStageCoefficient;
    float blockPeak = 0.0f;

    struct Chunk
    {
        float* x = nullptr;
        int length = 0;
        DriveStage stage;
    };

    int start = 0;
    const auto nextChunk = [&]() noexcept
    {
        Chunk chunk;
        if (start >= numSamples)
            return chunk;

        if (--driveCounter <= 0)
        {
            driveCounter = controlStep * oversamplingFactor;
            const float drive = driveRamp.next();
            if (std::abs (drive - appliedDrive) > redesignThreshold)
                applyDrive (drive);
        }

        chunk.length = std::min ({numSamples - start, driveCounter, pipelineChunk});
        driveCounter -= chunk.length - 1;
        chunk.x = samples + start;
        chunk.stage = driveStage;
        start += chunk.length;
        return chunk;
    };

    Chunk input = nextChunk(), shelved, blocked, output;

    while (input.length > 0 || shelved.length > 0 || blocked.length > 0 || output.length > 0)
    {
        float* const in = input.x;
        float* const sh = shelved.x;
        float* const mid = blocked.x;
        float* const out = output.x;
        const float normaliser = output.stage.outputNormaliser;
        const int longest = std::max ({input.length, shelved.length, blocked.length, output.length});

        int i = 0;
#if THARNOKE_CPU_LEVELS
        // While the input, shelf and output steps are all busy, their eight sections run side by
        // side in four pairs: lane by lane the same operations as the scalar sections.
        const int paired = std::min ({input.length, shelved.length, output.length});
        if (paired >= 2)
        {
            // Within the pairs a sample goes through the first pair one step, the second pair the
            // next and the third pair the step after, so the three pairs of one step work on
            // different samples and do not wait for each other; the first two steps and the last
            // two are run section by section around the loop.
            const auto toPair = [] (double low, double high) noexcept { return _mm_set_pd (high, low); };
            const auto finish = [&] (int k, __m128d y, BiquadPair& last) noexcept
            {
                out[k] = BiquadPair::highLane (y) * normaliser;
                if (k < blocked.length)
                    mid[k] = (float) blocker.processSpread (mid[k] - offset, blockerCoefficient);
                const __m128d z = last.processUnrounded (_mm_unpacklo_pd (y, _mm_cvtps_pd (_mm_load_ss (sh + k))));
                in[k] = BiquadPair::lowLane (z);
                sh[k] = BiquadPair::highLane (z);
            };

            const double a0Low = hp1.processUnrounded (in[0]), a0High = lp1.processUnrounded (out[0]);
            const double a1Low = hp1.processUnrounded (in[1]), a1High = lp1.processUnrounded (out[1]);
            const double b0Low = hp2.processUnrounded (a0Low), b0High = lp2.processUnrounded (a0High);

            BiquadPair first (hp1, lp1), second (hp2, lp2), third (p1, p3), fourth (p2, shelf);
            __m128d afterFirst = toPair (a1Low, a1High), afterSecond = toPair (b0Low, b0High);

            for (i = 2; i < paired; ++i)
            {
                const __m128d y = third.processUnrounded (afterSecond);
                afterSecond = second.processUnrounded (afterFirst);
                afterFirst = first.processUnrounded (_mm_set_pd ((double) out[i], (double) in[i]));
                finish (i - 2, y, fourth);
            }

            finish (paired - 2, third.processUnrounded (afterSecond), fourth);
            finish (paired - 1, third.processUnrounded (second.processUnrounded (afterFirst)), fourth);

            first.storeStates (hp1, lp1);
            second.storeStates (hp2, lp2);
            third.storeStates (p1, p3);
            fourth.storeStates (p2, shelf);
            i = paired;
        }
#endif

        for (; i < longest; ++i)
        {
            if (i < output.length)
                out[i] =
                    (float) p3.processUnrounded (lp2.processUnrounded (lp1.processUnrounded (out[i]))) * normaliser;
            if (i < blocked.length)
                mid[i] = (float) blocker.processSpread (mid[i] - offset, blockerCoefficient);
            if (i < shelved.length)
                sh[i] = (float) shelf.processUnrounded (sh[i]);
            if (i < input.length)
                in[i] = (float) p2.processUnrounded (
                    p1.processUnrounded (hp2.processUnrounded (hp1.processUnrounded (in[i]))));
        }

        if (blocked.length > 0)
            blockPeak =
                std::max (blockPeak, secondStageRun (mid, blocked.length, clipper, blocked.stage.secondStageGain));
        if (shelved.length > 0)
            firstStageRun (sh, shelved.length, clipper, shelved.stage.driveGain, bias);

        output = blocked;
        blocked = shelved;
        shelved = input;
        input = nextChunk();
    }

    highPass1 = hp1;
    highPass2 = hp2;
    peak1 = p1;
    peak2 = p2;
    preShelf = shelf;
    lowPass1 = lp1;
    lowPass2 = lp2;
    peak3 = p3;
    interStageBlocker = blocker;

    if (blockPeak > level)
        level = blockPeak;
    else
        level *= std::pow (levelDecay, (float) numSamples);

    driveLevel.store (std::isfinite (level) ? std::clamp (level, 0.0f, 1.0f) : 0.0f, std::memory_order_relaxed);
}

void AmpHead::runToneAndOutput (float* output, int numSamples) noexcept
{
    // The mix goes into the clean path's buffer, which the tone stack then runs through in place.
    float* y = cleanPath.data();
    const float* driven = drivenPath.data();
    const float trim = std::pow (10.0f, voicing.outputTrimDb / 20.0f);

    for (int i = 0; i < numSamples; ++i)
    {
        const float mix = mixRamp.next();
        y[i] = (1.0f - mix) * y[i] + mix * driven[i];
    }

    // The stack runs in spans between redesigns, so the pipelined run sees fixed coefficients.
    BiquadSection* const stack[] = {&bassShelf, &lowMidPeak, &highMidPeak, &trebleShelf, &postLowShelf, &postHighShelf};
    int spanStart = 0;

    for (int start = 0; start < numSamples;)
    {
        if (--toneCounter <= 0)
        {
            toneCounter = controlStep;
            const float low = lowRamp.next();
            const float lowMid = lowMidRamp.next();
            const float highMid = highMidRamp.next();
            const float treble = trebleRamp.next();

            if (std::abs (low - appliedLow) > redesignThreshold ||
                std::abs (lowMid - appliedLowMid) > redesignThreshold ||
                std::abs (highMid - appliedHighMid) > redesignThreshold ||
                std::abs (treble - appliedTreble) > redesignThreshold)
            {
                toneStackRun (stack, y + spanStart, start - spanStart);
                spanStart = start;
                appliedLow = low;
                appliedLowMid = lowMid;
                appliedHighMid = highMid;
                appliedTreble = treble;
                designToneStack();
            }
        }

        const int length = std::min (toneCounter, numSamples - start);
        toneCounter -= length - 1;
        start += length;
    }

    toneStackRun (stack, y + spanStart, numSamples - spanStart);

    for (int i = 0; i < numSamples; ++i)
    {
        const float master = masterRamp.next();
        const float v = 4.0f * master * master * y[i] * trim;
        output[i] = (float) outputBlocker.process (v, dcCoefficient);
    }
}
