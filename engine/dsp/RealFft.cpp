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

RealFft::RealFft (int newSize)
    : size (newSize)
{
    if (size < 2 || (size & (size - 1)) != 0)
        throw std::invalid_argument ("RealFft: size must be a power of two");

    // FFTW's planner is not thread-safe: every plan is made under this lock and kept for the run. The cache is
    // never destroyed, so a loader thread still working as the program exits finds it intact.
    struct Planner
    {
        std::mutex lock;
        std::map<int, Plans> cache;
    };
    static auto& planner = *new Planner();
    const std::lock_guard<std::mutex> lock (planner.lock);
    auto& entry = planner.cache[size];

    if (entry.forward == nullptr)
    {
        // Planned on arrays with the alignment every caller uses, so the plans fit them all.
        // Estimated plans are made at once and always the same, so results repeat exactly; plans
        // measured on the machine run the convolution about 8 % faster but take seconds to make
        // and pick different algorithms from run to run.
        AlignedFloats time ((size_t) size), spectrum (spectrumSize (size));
        auto* bins = reinterpret_cast<fftwf_complex*> (spectrum.get());

        entry.forward = fftwf_plan_dft_r2c_1d (size, time.get(), bins, FFTW_ESTIMATE);
        entry.inverse = fftwf_plan_dft_c2r_1d (size, bins, time.get(), FFTW_ESTIMATE);

        if (entry.forward == nullptr || entry.inverse == nullptr)
            throw std::runtime_error ("RealFft: no plan");
    }

    plans = &entry;
}

size_t RealFft::spectrumSize (int size) noexcept
{
    return AlignedFloats::padded ((size_t) size + 2);
}

void RealFft::forward (const float* input, float* spectrum) const noexcept
{
    fftwf_execute_dft_r2c (plans->forward, const_cast<float*> (input), reinterpret_cast<fftwf_complex*> (spectrum));
}

void RealFft::inverse (float* spectrum, float* output) const noexcept
{
    fftwf_execute_dft_c2r (plans->inverse, reinterpret_cast<fftwf_complex*> (spectrum), output);
}
