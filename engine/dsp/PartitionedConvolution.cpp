#include "engine/dsp/PartitionedConvolution.h"
#include "engine/dsp/CpuLevel.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>

/** One run of uniform partitions of the response, with its frequency-domain input history. */
struct PartitionedConvolution::Segment
{
    Segment (int partitionSize, int partitions, bool runsAtOnce, int responseChannels, int channels)
        : size (partitionSize)
        , numPartitions (partitions)
        , numResponseChannels (responseChannels)
        , immediate (runsAtOnce)
        , numTasks (channels * (partitions + 2))
        , fft (2 * partitionSize)
        , bins (partitionSize + 1)
        , half (AlignedFloats::padded ((size_t) partitionSize + 1))
        , stride (2 * half)
        , response ((size_t) (responseChannels * partitions) * stride)
        , input ((size_t) (channels * partitions) * stride)
        , sum ((size_t) channels * stride)
        , output ((size_t) (channels * 2 * partitionSize))
        , secondIsFirst ((size_t) partitions, 0)
    {
    }

    /** One spectrum's real parts; its imaginary parts follow at + half. */
    float* spectrum (AlignedFloats& array, int channel, int partition) noexcept
    {
        return array.get() + (size_t) (channel * numPartitions + partition) * stride;
    }

    float* sumOf (int channel) noexcept { return sum.get() + (size_t) channel * stride; }

    float* outputHalf (int channel, int which) noexcept
    {
        return output.get() + (size_t) ((channel * 2 + which) * size);
    }

    /** The second channel's input spectrum in a slot: the first channel's when they are the same. */
    const float* secondInput (int inputSlot) noexcept
    {
        return spectrum (input, secondIsFirst[(size_t) inputSlot] != 0 ? 0 : 1, inputSlot);
    }

    void reset() noexcept
    {
        input.clear();
        std::fill (secondIsFirst.begin(), secondIsFirst.end(), 0);
        sum.clear();
        output.clear();
        current = 0;
        slot = numPartitions - 1;
        tasksDone = 0;
        jobActive = false;
        jobStart = 0;
    }

    const int size, numPartitions, numResponseChannels;
    const bool immediate;
    int numTasks; // (partitions + 2) per channel computed
    const RealFft fft;
    const int bins;
    const size_t half, stride;
    // Spectra split into real and imaginary parts, stride floats each.
    AlignedFloats response; // [response channel][partition], scaled for the inverse
    AlignedFloats input;    // [channel][slot]: spectra of the last blocks
    AlignedFloats sum;      // [channel]: the running product sum of a job
    AlignedFloats output;   // [channel][2][size]: the half that plays, the half being made
    // Per slot: the second channel's input was the first's, so its spectrum was not stored apart.
    std::vector<unsigned char> secondIsFirst;

    int current = 0;
    int slot = 0;
    int tasksDone = 0;
    bool jobActive = false;
    std::int64_t jobStart = 0;
};

namespace
{
/** sum += x h over n complex bins held as split real and imaginary parts. */
THARNOKE_ALWAYS_INLINE void multiplyAccumulateBody (float* __restrict sumRe, float* __restrict sumIm,
                                                    const float* __restrict xRe, const float* __restrict xIm,
                                                    const float* __restrict hRe, const float* __restrict hIm,
                                                    size_t n) noexcept
{
    for (size_t i = 0; i < n; ++i)
    {
        sumRe[i] += xRe[i] * hRe[i] - xIm[i] * hIm[i];
        sumIm[i] += xRe[i] * hIm[i] + xIm[i] * hRe[i];
    }
}

/** Two channels with the same input x: sum0 += x h0 and sum1 += x h1, each as multiplyAccumulate
    does it, reading x once. */
THARNOKE_ALWAYS_INLINE void multiplyAccumulateTwoBody (float* __restrict sum0Re, float* __restrict sum0Im,
                                                       float* __restrict sum1Re, float* __restrict sum1Im,
                                                       const float* __restrict xRe, const float* __restrict xIm,
                                                       const float* __restrict h0Re, const float* __restrict h0Im,
                                                       const float* __restrict h1Re, const float* __restrict h1Im,
                                                       size_t n) noexcept
{
    for (size_t i = 0; i < n; ++i)
    {
        sum0Re[i] += xRe[i] * h0Re[i] - xIm[i] * h0Im[i];
        sum0Im[i] += xRe[i] * h0Im[i] + xIm[i] * h0Re[i];
        sum1Re[i] += xRe[i] * h1Re[i] - xIm[i] * h1Im[i];
        sum1Im[i] += xRe[i] * h1Im[i] + xIm[i] * h1Re[i];
    }
}

// The products, the bulk of a long response's cost, in a portable and an AVX2 version (CpuLevel.h).
void multiplyAccumulatePortable (float* sumRe, float* sumIm, const float* xRe, const float* xIm, const float* hRe,
                                 const float* hIm, size_t n) noexcept
{
    multiplyAccumulateBody (sumRe, sumIm, xRe, xIm, hRe, hIm, n);
}

THARNOKE_TARGET_AVX2 void multiplyAccumulateAvx2 (float* sumRe, float* sumIm, const float* xRe, const float* xIm,
                                                  const float* hRe, const float* hIm, size_t n) noexcept
{
    multiplyAccumulateBody (sumRe, sumIm, xRe, xIm, hRe, hIm, n);
}

void multiplyAccumulate (float* sumRe, float* sumIm, const float* xRe, const float* xIm, const float* hRe,
                         const float* hIm, size_t n) noexcept
{
    tn::cpu::pick (multiplyAccumulatePortable, multiplyAccumulateAvx2) (sumRe, sumIm, xRe, xIm, hRe, hIm, n);
}

void multiplyAccumulateTwoPortable (float* sum0Re, float* sum0Im, float* sum1Re, float* sum1Im, const float* xRe,
                                    const float* xIm, const float* h0Re, const float* h0Im, const float* h1Re,
                                    const float* h1Im, size_t n) noexcept
{
    multiplyAccumulateTwoBody (sum0Re, sum0Im, sum1Re, sum1Im, xRe, xIm, h0Re, h0Im, h1Re, h1Im, n);
}

THARNOKE_TARGET_AVX2 void multiplyAccumulateTwoAvx2 (float* sum0Re, float* sum0Im, float* sum1Re, float* sum1Im,
                                                     const float* xRe, const float* xIm, const float* h0Re,
                                                     const float* h0Im, const float* h1Re, const float* h1Im,
                                                     size_t n) noexcept
{
    multiplyAccumulateTwoBody (sum0Re, sum0Im, sum1Re, sum1Im, xRe, xIm, h0Re, h0Im, h1Re, h1Im, n);
}

void multiplyAccumulateTwo (float* sum0Re, float* sum0Im, float* sum1Re, float* sum1Im, const float* xRe,
                            const float* xIm, const float* h0Re, const float* h0Im, const float* h1Re,
                            const float* h1Im, size_t n) noexcept
{
    tn::cpu::pick (multiplyAccumulateTwoPortable, multiplyAccumulateTwoAvx2) (sum0Re, sum0Im, sum1Re, sum1Im, xRe, xIm,
                                                                              h0Re, h0Im, h1Re, h1Im, n);
}

void deinterleave (const float* __restrict complex, float* __restrict re, float* __restrict im, int bins) noexcept
{
    for (int i = 0; i < bins; ++i)
    {
        re[i] = complex[2 * i];
        im[i] = complex[2 * i + 1];
    }
}

void interleave (const float* __restrict re, const float* __restrict im, float* __restrict complex, int bins) noexcept
{
    for (int i = 0; i < bins; ++i)
    {
        complex[2 * i] = re[i];
        complex[2 * i + 1] = im[i];
    }
}

/** out[k] = sum over i of h[i] x[k - i], for k from `from` to n: the response's head applied directly. */
void convolveDirectPlain (float* __restrict out, const float* x, const float* __restrict h, int taps, int from,
                          int n) noexcept
{
    for (int k = from; k < n; ++k)
    {
        float sum = 0.0f;
        for (int i = 0; i < taps; ++i)
            sum += h[i] * x[k - i];
        out[k] = sum;
    }
}

#if THARNOKE_CPU_LEVELS
void convolveDirectPortable (float* out, const float* x, const float* h, int taps, int n) noexcept
{
    convolveDirectPlain (out, x, h, taps, 0, n);
}

THARNOKE_TARGET_AVX2 void convolveDirectAvx2 (float* __restrict out, const float* x, const float* __restrict h,
                                              int taps, int n) noexcept
{
    // Thirty-two outputs at a time stay in registers while the taps go by, instead of every tap
    // reading and writing the whole output again; each output still adds its taps in order.
    typedef float Eight __attribute__ ((vector_size (32)));

    int k = 0;
    for (; k + 32 <= n; k += 32)
    {
        Eight sum[4] = {};
        for (int i = 0; i < taps; ++i)
        {
            const float tap = h[i];
            const float* past = x - i + k;
            for (int j = 0; j < 4; ++j)
            {
                Eight pastEight;
                std::memcpy (&pastEight, past + 8 * j, sizeof (pastEight));
                sum[j] += tap * pastEight;
            }
        }
        std::memcpy (out + k, sum, sizeof (sum));
    }
    convolveDirectPlain (out, x, h, taps, k, n);
}
#endif

void convolveDirect (float* out, const float* x, const float* h, int taps, int n) noexcept
{
#if THARNOKE_CPU_LEVELS
    tn::cpu::pick (convolveDirectPortable, convolveDirectAvx2) (out, x, h, taps, n);
#else
    convolveDirectPlain (out, x, h, taps, 0, n);
#endif
}

int nextPowerOfTwo (int n) noexcept
{
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}
} // namespace

PartitionedConvolution::PartitionedConvolution (const float* const* response, int numResponseChannels, int length,
                                                int channels)
    : numChannels (std::clamp (channels, 1, 2))
    , responseLength (std::max (0, length))
    , responseChannels (std::clamp (numResponseChannels, 1, 2))
    , headTaps (std::min (responseLength, headSize))
{
    // Successive engines take evenly scattered staggers (steps of the golden ratio).
    static std::atomic<unsigned> engineCount{0};
    stagger = std::fmod (0.6180339887 * engineCount++, 1.0);

    // FFTW's planner must not run while another thread executes plans: every size this class can
    // use is planned with the first engine, which is built while no audio runs (see RealFft).
    for (int size = 2 * headSize; size <= 2 * largestPartition; size *= 2)
        RealFft {size};

    headResponse = AlignedFloats ((size_t) (responseChannels * headSize));
    for (int rc = 0; rc < responseChannels; ++rc)
        std::copy (response[rc], response[rc] + headTaps, headResponse.get() + rc * headSize);
    headHistory = AlignedFloats ((size_t) (numChannels * 2 * headSize));

    // Each later segment starts at twice its partition size and ends where the next one (four
    // times larger, at most the largest size) must start; the largest size takes what is left.
    int offset = headSize;
    int size = headSize;
    while (offset < responseLength)
    {
        const int next = std::min (4 * size, largestPartition);
        const int limit = size == largestPartition ? INT_MAX : (2 * next - offset) / size;
        const int partitions = std::min ((responseLength - offset + size - 1) / size, limit);
        segments.push_back (
            std::make_unique<Segment> (size, partitions, size == headSize, responseChannels, numChannels));
        offset += partitions * size;
        size = next;
    }

    const int largestSize = segments.empty() ? headSize : segments.back()->size;
    scratch = AlignedFloats ((size_t) (2 * largestSize));
    spectrumScratch = AlignedFloats (RealFft::spectrumSize (2 * largestSize));
    ringSize = nextPowerOfTwo (3 * largestSize);
    ring = AlignedFloats ((size_t) (numChannels * ringSize));

    // The partitions' spectra, with the inverse FFT's scale folded in.
    offset = headSize;
    for (auto& segment : segments)
    {
        const int n = segment->size;
        const float scale = 1.0f / (float) (2 * n);

        for (int p = 0; p < segment->numPartitions; ++p, offset += n)
        {
            for (int rc = 0; rc < responseChannels; ++rc)
            {
                scratch.clear();
                const int count = std::min (n, responseLength - offset);
                for (int i = 0; i < count; ++i)
                    scratch.get()[i] = response[rc][offset + i] * scale;

                segment->fft.forward (scratch.get(), spectrumScratch.get());
                float* spectrum = segment->spectrum (segment->response, rc, p);
                deinterleave (spectrumScratch.get(), spectrum, spectrum + segment->half, segment->bins);
            }
        }
    }

    reset();
}

PartitionedConvolution::~PartitionedConvolution() = default;

void PartitionedConvolution::reset() noexcept
{
    headHistory.clear();
    ring.clear();
    // All history is silence now, so a shared response channel meets the same past on both.
    activeChannels = responseChannels == 1 ? 1 : numChannels;
    for (auto& segment : segments)
    {
        segment->reset();
        segment->numTasks = activeChannels * (segment->numPartitions + 2);
    }
    time = 0;
    channelsDifferUntil = 0;
}

void PartitionedConvolution::splitChannels() noexcept
{
    // The second channel takes over the first one's history, jobs brought up to date.
    for (auto& segment : segments)
        finishJob (*segment);

    std::memcpy (headHistory.get() + 2 * headSize, headHistory.get(), sizeof (float) * 2 * headSize);
    std::memcpy (ring.get() + ringSize, ring.get(), sizeof (float) * (size_t) ringSize);
    for (auto& segment : segments)
    {
        const size_t history = (size_t) segment->numPartitions * segment->stride;
        std::memcpy (segment->input.get() + history, segment->input.get(), sizeof (float) * history);
        std::memcpy (segment->outputHalf (1, 0), segment->outputHalf (0, 0),
                     sizeof (float) * 2 * (size_t) segment->size);
        segment->numTasks = numChannels * (segment->numPartitions + 2);
    }
    activeChannels = numChannels;
}

void PartitionedConvolution::process (float* const* channels, int numSamples) noexcept
{
    for (int done = 0; done < numSamples;)
    {
        const int phase = (int) (time & (headSize - 1));
        const int n = std::min (numSamples - done, headSize - phase);
        float* chunk[2] = {channels[0] + done, numChannels > 1 ? channels[1] + done : nullptr};
        const auto bytes = sizeof (float) * (size_t) n;

        if (numChannels > 1 && std::memcmp (chunk[0], chunk[1], bytes) != 0)
        {
            channelsDifferUntil = time + n;
            if (activeChannels < numChannels)
                splitChannels();
        }

        writeInput (chunk, n);
        addOutput (chunk, phase, n);
        if (activeChannels < numChannels)
            std::memcpy (chunk[1], chunk[0], bytes);
        time += n;

        if (phase + n == headSize)
            completeHeadBlock();

        advanceJobs();
        done += n;
    }
}

void PartitionedConvolution::writeInput (float* const* chunk, int n) noexcept
{
    const int phase = (int) (time & (headSize - 1));
    const int position = (int) (time & (ringSize - 1));
    const int first = std::min (n, ringSize - position);

    for (int c = 0; c < activeChannels; ++c)
    {
        std::memcpy (headHistory.get() + (c * 2 + 1) * headSize + phase, chunk[c], sizeof (float) * (size_t) n);

        float* history = ring.get() + (size_t) c * (size_t) ringSize;
        std::memcpy (history + position, chunk[c], sizeof (float) * (size_t) first);
        std::memcpy (history, chunk[c] + first, sizeof (float) * (size_t) (n - first));
    }
}

void PartitionedConvolution::addOutput (float* const* chunk, int phase, int n) noexcept
{
    for (int c = 0; c < activeChannels; ++c)
    {
        float* out = chunk[c];
        const float* h = headResponse.get() + std::min (c, responseChannels - 1) * headSize;
        const float* x = headHistory.get() + (c * 2 + 1) * headSize + phase;

        convolveDirect (out, x, h, headTaps, n);

        for (auto& segment : segments)
        {
            const float* y = segment->outputHalf (c, segment->current) + (time & (segment->size - 1));
            for (int k = 0; k < n; ++k)
                out[k] += y[k];
        }
    }
}

void PartitionedConvolution::completeHeadBlock() noexcept
{
    for (int c = 0; c < activeChannels; ++c)
    {
        float* history = headHistory.get() + c * 2 * headSize;
        std::memcpy (history, history + headSize, sizeof (float) * headSize);
    }

    for (auto& segment : segments)
    {
        if ((time & (segment->size - 1)) != 0)
            continue;

        // The first segment's result is due now; a later one's is due one partition from now,
        // which its job then has to make.
        if (segment->immediate)
        {
            startJob (*segment);
            finishJob (*segment);
            segment->current ^= 1;
        }
        else
        {
            finishJob (*segment);
            segment->current ^= 1;
            startJob (*segment);
        }
    }
}

void PartitionedConvolution::startJob (Segment& segment) noexcept
{
    segment.slot = (segment.slot + 1) % segment.numPartitions;
    segment.tasksDone = 0;
    segment.jobStart = time;
    segment.jobActive = true;
}

void PartitionedConvolution::finishJob (Segment& segment) noexcept
{
    if (! segment.jobActive)
        return;

    while (segment.tasksDone < segment.numTasks)
        runTask (segment, segment.tasksDone++);
    segment.jobActive = false;
}

void PartitionedConvolution::advanceJobs() noexcept
{
    // Each job keeps pace with the time left before its result is due.
    for (auto& segment : segments)
    {
        if (! segment->jobActive)
            continue;

        // The k-th task falls due k / (tasks + 1) of the way to the deadline, moved by this
        // engine's stagger, so the last is done before the deadline and engines running side by
        // side do not do their large transforms in the same call.
        const auto elapsed = (double) (time - segment->jobStart) / segment->size;
        const int due = std::min (segment->numTasks, (int) ((segment->numTasks + 1) * elapsed + stagger));
        while (segment->tasksDone < due)
            runTask (*segment, segment->tasksDone++);
    }
}

void PartitionedConvolution::runTask (Segment& segment, int task) noexcept
{
    // Tasks in order: each channel's forward transform, each channel's products with every
    // partition, each channel's inverse transform.
    const int n = segment.size;
    const int partitions = segment.numPartitions;

    if (task < activeChannels)
    {
        const int c = task;
        const int start = (int) ((segment.jobStart - 2 * n) & (ringSize - 1));
        const int first = std::min (2 * n, ringSize - start);
        const auto window = [&] (int channel, int part)
        { return ring.get() + (size_t) channel * (size_t) ringSize + (part == 0 ? (size_t) start : 0); };
        const auto sameWindow = [&] { return channelsDifferUntil <= segment.jobStart - 2 * n; };

        float* spectrum = segment.spectrum (segment.input, c, segment.slot);
        std::fill (segment.sumOf (c), segment.sumOf (c) + segment.stride, 0.0f);

        // Both channels often carry the same signal: one transform then serves both, and the
        // products of the two channels read it once.
        if (c > 0)
        {
            segment.secondIsFirst[(size_t) segment.slot] = sameWindow() ? 1 : 0;
            if (segment.secondIsFirst[(size_t) segment.slot] != 0)
                return;
        }

        std::memcpy (scratch.get(), window (c, 0), sizeof (float) * (size_t) first);
        std::memcpy (scratch.get() + first, window (c, 1), sizeof (float) * (size_t) (2 * n - first));
        segment.fft.forward (scratch.get(), spectrumScratch.get());
        deinterleave (spectrumScratch.get(), spectrum, spectrum + segment.half, segment.bins);
        return;
    }

    task -= activeChannels;
    if (task < activeChannels * partitions)
    {
        const int c = task / partitions;
        const int p = task % partitions;
        const int responseChannel = std::min (c, segment.numResponseChannels - 1);
        const int inputSlot = (segment.slot - p + partitions) % partitions;

        const size_t half = segment.half;
        const bool bothFromFirst = activeChannels == 2 && segment.secondIsFirst[(size_t) inputSlot] != 0;
        if (bothFromFirst && c == 1)
            return; // done with the first channel's products

        float* sum = segment.sumOf (c);
        const float* x = c == 0 ? segment.spectrum (segment.input, 0, inputSlot) : segment.secondInput (inputSlot);
        const float* h = segment.spectrum (segment.response, responseChannel, p);
        if (bothFromFirst)
        {
            float* sum1 = segment.sumOf (1);
            const float* h1 = segment.spectrum (segment.response, segment.numResponseChannels - 1, p);
            multiplyAccumulateTwo (sum, sum + half, sum1, sum1 + half, x, x + half, h, h + half, h1, h1 + half, half);
        }
        else
        {
            multiplyAccumulate (sum, sum + half, x, x + half, h, h + half, half);
        }
        return;
    }

    const int c = task - activeChannels * partitions;
    interleave (segment.sumOf (c), segment.sumOf (c) + segment.half, spectrumScratch.get(), segment.bins);
    segment.fft.inverse (spectrumScratch.get(), scratch.get());
    std::memcpy (segment.outputHalf (c, segment.current ^ 1), scratch.get() + n, sizeof (float) * (size_t) n);
}
