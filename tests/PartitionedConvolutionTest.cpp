#include "engine/dsp/PartitionedConvolution.h"
#include "tests/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

namespace
{
using Channels = std::vector<std::vector<float>>;

/** Noise under an exponential decay of the given time constant in samples, one per channel. */
Channels decayingNoise (int numChannels, int length, double decaySamples, unsigned seed)
{
    Channels channels ((size_t) numChannels, std::vector<float> ((size_t) length));
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (auto& channel : channels)
        for (int i = 0; i < length; ++i)
            channel[(size_t) i] = noise (random) * (float) std::exp (-i / decaySamples);
    return channels;
}

/** A test input cheap to convolve directly yet touching every partition: a dense burst of noise
    at the start and single impulses scattered over the rest. */
struct SparseInput
{
    explicit SparseInput (std::vector<float> signal)
        : samples (std::move (signal))
    {
        findNonZero();
    }

    SparseInput (int length, unsigned seed)
        : samples ((size_t) length)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        for (int i = 0; i < std::min (length, 300); ++i)
            samples[(size_t) i] = noise (random);
        std::uniform_int_distribution<int> position (300, std::max (300, length - 1));
        for (int k = 0; k < 40 && length > 300; ++k)
            samples[(size_t) position (random)] = noise (random);
        findNonZero();
    }

    void findNonZero()
    {
        for (int i = 0; i < (int) samples.size(); ++i)
            if (samples[(size_t) i] != 0.0f)
                nonZero.push_back (i);
    }

    /** Time-domain convolution with h in double precision. */
    std::vector<double> convolve (const std::vector<float>& h) const
    {
        std::vector<double> y (samples.size());
        for (int k : nonZero)
        {
            const double x = samples[(size_t) k];
            const size_t n = std::min (h.size(), samples.size() - (size_t) k);
            for (size_t i = 0; i < n; ++i)
                y[(size_t) k + i] += x * h[i];
        }
        return y;
    }

    std::vector<float> samples;
    std::vector<int> nonZero;
};

/** Runs the engine over the input, in blocks whose sizes come from nextBlock, and returns the
    worst error on any channel relative to that channel's peak. */
template <typename NextBlock>
double worstError (PartitionedConvolution& engine, const SparseInput& input,
                   const std::vector<std::vector<double>>& expected, NextBlock&& nextBlock)
{
    engine.reset();
    const int numChannels = engine.getNumChannels();
    Channels out ((size_t) numChannels, input.samples);

    for (int start = 0; start < (int) input.samples.size();)
    {
        const int n = std::min (nextBlock(), (int) input.samples.size() - start);
        float* pointers[2] = {out[0].data() + start, numChannels > 1 ? out[1].data() + start : nullptr};
        engine.process (pointers, n);
        start += n;
    }

    double worst = 0.0;
    for (int c = 0; c < numChannels; ++c)
    {
        const auto& reference = expected[std::min ((size_t) c, expected.size() - 1)];
        double peak = 0.0, error = 0.0;
        for (size_t i = 0; i < reference.size(); ++i)
        {
            peak = std::max (peak, std::abs (reference[i]));
            error = std::max (error, std::abs (reference[i] - (double) out[(size_t) c][i]));
        }
        worst = std::max (worst, error / peak);
    }
    return worst;
}

std::vector<const float*> pointersTo (const Channels& channels)
{
    std::vector<const float*> pointers;
    for (const auto& channel : channels)
        pointers.push_back (channel.data());
    return pointers;
}

/** Runs a stereo pair through in blocks of 77; the largest error relative to the expected peak. */
double pairError (PartitionedConvolution& engine, const SparseInput& left, const SparseInput& right,
                  const std::vector<double>& expectedLeft, const std::vector<double>& expectedRight)
{
    auto l = left.samples, r = right.samples;
    for (int start = 0; start < (int) l.size(); start += 77)
    {
        const int n = std::min (77, (int) l.size() - start);
        float* block[2] = {l.data() + start, r.data() + start};
        engine.process (block, n);
    }

    double peak = 0.0, error = 0.0;
    for (size_t i = 0; i < l.size(); ++i)
    {
        peak = std::max ({peak, std::abs (expectedLeft[i]), std::abs (expectedRight[i])});
        error = std::max ({error, std::abs (expectedLeft[i] - l[i]), std::abs (expectedRight[i] - r[i])});
    }
    return error / peak;
}

constexpr double minus100dB = 1.0e-5;
} // namespace

//==============================================================================
TEST (PartitionedConvolution, EqualsDirectConvolutionForEveryLengthAndBlockSize)
{
    // Every block size up to two head blocks, then a spread up to 4096 with odd sizes among them.
    std::vector<int> blockSizes (128);
    std::iota (blockSizes.begin(), blockSizes.end(), 1);
    for (int b : {129, 191, 255, 256, 257, 333, 480, 511, 512, 777, 1000, 1024, 1500, 2047, 2048, 3001, 4095, 4096})
        blockSizes.push_back (b);

    // Lengths around every segment boundary (64, 512, 2048, 8192, 16384) up to two seconds.
    for (int length : {16, 63, 64, 65, 200, 511, 512, 513, 2048, 2100, 8191, 8193, 16385, 24577, 48000, 96000})
    {
        SCOPED_TRACE ("response of " + std::to_string (length) + " samples");
        const auto response = decayingNoise (2, length, std::max (8.0, length / 4.0), (unsigned) length);
        const SparseInput input (length + 2 * PartitionedConvolution::largestPartition, (unsigned) length + 1);
        const std::vector<std::vector<double>> expected = {input.convolve (response[0]), input.convolve (response[1])};

        const auto pointers = pointersTo (response);
        PartitionedConvolution engine (pointers.data(), 2, length, 2);

        for (int blockSize : blockSizes)
        {
            if (length > 8193 && blockSize > 64 && blockSize % 3 != 0 && blockSize != 4096)
                continue; // the long responses take a sample of the larger blocks
            SCOPED_TRACE ("blocks of " + std::to_string (blockSize));
            ASSERT_LT (worstError (engine, input, expected, [blockSize] { return blockSize; }), minus100dB);
        }

        // A size that changes from call to call, zero included.
        std::mt19937 random ((unsigned) length);
        std::uniform_int_distribution<int> size (0, 4096);
        std::uniform_int_distribution<int> small (0, 80);
        int call = 0;
        EXPECT_LT (
            worstError (engine, input, expected, [&] { return ++call % 3 == 0 ? size (random) : small (random); }),
            minus100dB);
    }
}

TEST (PartitionedConvolution, OneResponseChannelServesBothAndMonoRunsAlone)
{
    const int length = 5000;
    const auto response = decayingNoise (2, length, 1500.0, 3);
    const SparseInput input (length + 20000, 4);
    const auto pointers = pointersTo (response);

    PartitionedConvolution shared (pointers.data(), 1, length, 2);
    EXPECT_LT (worstError (shared, input, {input.convolve (response[0])}, [] { return 100; }), minus100dB);

    PartitionedConvolution mono (pointers.data() + 1, 1, length, 1);
    EXPECT_LT (worstError (mono, input, {input.convolve (response[1])}, [] { return 37; }), minus100dB);
}

TEST (PartitionedConvolution, ChannelsSharingAResponseStayExactWhenTheirInputsPart)
{
    // A shared response computes one channel while both carry the same signal; the moment they
    // part (here in the middle of blocks, with every segment's work under way) both must go on
    // exactly, and again after a reset.
    const int length = 40000;
    const auto response = decayingNoise (1, length, 9000.0, 8);
    const auto pointers = pointersTo (response);
    PartitionedConvolution engine (pointers.data(), 1, length, 2);

    for (int partAt : {0, 1, 5000, 20011, 37000})
    {
        SCOPED_TRACE ("inputs part at " + std::to_string (partAt));
        const SparseInput left (length + 20000, 9);
        auto rightSamples = left.samples;
        for (size_t i = (size_t) partAt; i < rightSamples.size(); i += 997)
            rightSamples[i] = 0.5f;
        const SparseInput right (rightSamples);
        const auto expectedLeft = left.convolve (response[0]), expectedRight = right.convolve (response[0]);

        engine.reset();
        EXPECT_LT (pairError (engine, left, right, expectedLeft, expectedRight), minus100dB);
    }
}

TEST (PartitionedConvolution, StereoResponseOnEqualInputsStaysExactWhenTheyPartAndMeetAgain)
{
    // Equal inputs share their transforms and products; spectra stored while they were equal stay
    // in use after the inputs part, and sharing resumes when they are equal again.
    const int length = 40000;
    const auto response = decayingNoise (2, length, 9000.0, 12);
    const auto pointers = pointersTo (response);
    PartitionedConvolution engine (pointers.data(), 2, length, 2);

    const SparseInput left (length + 40000, 13);
    auto rightSamples = left.samples;
    for (size_t i = 20011; i < 50000; i += 997)
        rightSamples[i] = 0.5f;
    const SparseInput right (rightSamples);
    const auto expectedLeft = left.convolve (response[0]), expectedRight = right.convolve (response[1]);

    EXPECT_LT (pairError (engine, left, right, expectedLeft, expectedRight), minus100dB);
}

TEST (PartitionedConvolution, AnImpulseGivesTheResponseFromTheSameSampleAndResetForgets)
{
    const int length = 3000;
    const auto response = decayingNoise (1, length, 800.0, 5);
    const auto pointers = pointersTo (response);
    PartitionedConvolution engine (pointers.data(), 1, length, 1);

    // Some history first, then a reset: the impulse must meet silence.
    auto noise = decayingNoise (1, 5000, 1.0e9, 6)[0];
    float* p = noise.data();
    engine.process (&p, (int) noise.size());
    engine.reset();

    std::vector<float> out ((size_t) length + 100);
    out[0] = 1.0f;
    std::size_t allocations = 0;
    for (int start = 0; start < (int) out.size(); start += 32)
    {
        float* block = out.data() + start;
        AllocationCounter::Scope scope;
        engine.process (&block, std::min (32, (int) out.size() - start));
        allocations += scope.count();
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_NEAR (out[0], response[0][0], 1e-7f);
    double error = 0.0;
    for (int i = 0; i < length; ++i)
        error = std::max (error, (double) std::abs (out[(size_t) i] - response[0][(size_t) i]));
    EXPECT_LT (error, 1e-6);
    for (size_t i = (size_t) length; i < out.size(); ++i)
        EXPECT_NEAR (out[i], 0.0f, 1e-6f);
}
