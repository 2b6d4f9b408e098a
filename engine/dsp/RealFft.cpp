#include "engine/dsp/RealFft.h"

#include "engine/dsp/AlignedFloats.h"

#include <fftw3.h>

#include <map>
#include <mutex>
#include <stdexcept>

struct RealFft::Plans
{
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
};

namespace
{
/** FFTW's planner is not thread-safe: every plan is made under this lock and kept for the run. */
std::mutex& plannerLock()
{
    static std::mutex lock;
    return lock;
}
} // namespace

RealFft::RealFft (int newSize) : size (newSize)
{
    if (size < 2 || (size & (size - 1)) != 0)
        throw std::invalid_argument ("RealFft: size must be a power of two");

    static std::map<int, Plans> cache;
    const std::lock_guard<std::mutex> lock (plannerLock());
    auto& entry = cache[size];

    if (entry.forward == nullptr)
    {
        // Planned on arrays with the alignment every caller uses, so the plans fit them all.
        // FFTW's measured plans may depend on where the imaginary parts lie relative to the real
        // ones, so every spectrum keeps the same layout: imaginary parts at + spectrumStride.
        const size_t stride = spectrumStride (size);
        AlignedFloats time ((size_t) size), spectrum (2 * stride);
        float* re = spectrum.get();
        float* im = re + stride;

        fftwf_iodim dim { size, 1, 1 };
        const unsigned flags = FFTW_MEASURE;
        entry.forward = fftwf_plan_guru_split_dft_r2c (1, &dim, 0, nullptr, time.get(), re, im, flags);
        entry.inverse = fftwf_plan_guru_split_dft_c2r (1, &dim, 0, nullptr, re, im, time.get(), flags);

        if (entry.forward == nullptr || entry.inverse == nullptr)
            throw std::runtime_error ("RealFft: no plan");
    }

    plans = &entry;
}

size_t RealFft::spectrumStride (int size) noexcept
{
    return AlignedFloats::padded ((size_t) size / 2 + 1);
}

void RealFft::forward (const float* input, float* re, float* im) const noexcept
{
    fftwf_execute_split_dft_r2c (plans->forward, const_cast<float*> (input), re, im);
}

void RealFft::inverse (float* re, float* im, float* output) const noexcept
{
    fftwf_execute_split_dft_c2r (plans->inverse, re, im, output);
}
