#pragma once

#include <cmath>
#include <random>
#include <vector>

/** Signals and measurements shared by the DSP tests. */
namespace TestSignals
{
constexpr double pi = 3.141592653589793;

inline std::vector<float> sine (double hz, float amplitude, int numSamples, double sampleRate)
{
    std::vector<float> x ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        x[(size_t) i] = amplitude * (float) std::sin (2.0 * pi * hz * i / sampleRate);
    return x;
}

/** Uniform white noise in [-amplitude, amplitude], the same for the same seed. */
inline std::vector<float> noise (int numSamples, float amplitude, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    std::vector<float> v ((size_t) numSamples);
    for (auto& x : v)
        x = dist (rng);
    return v;
}

/** Least-squares amplitude of a sine of known frequency in x[from..], exact for any window length. */
inline double fitAmplitude (const float* x, int numSamples, double hz, int from, double sampleRate)
{
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (int i = from; i < numSamples; ++i)
    {
        const double s = std::sin (2.0 * pi * hz * i / sampleRate), c = std::cos (2.0 * pi * hz * i / sampleRate);
        ss += s * s;
        sc += s * c;
        cc += c * c;
        ys += x[i] * s;
        yc += x[i] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    return std::sqrt (a * a + b * b);
}

inline double fitAmplitude (const std::vector<float>& x, double hz, int from, double sampleRate)
{
    return fitAmplitude (x.data(), (int) x.size(), hz, from, sampleRate);
}

inline double toDb (double gain)
{
    return 20.0 * std::log10 (gain);
}
} // namespace TestSignals
