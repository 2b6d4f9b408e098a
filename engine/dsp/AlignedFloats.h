#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

/** A zeroed float array aligned to 64 bytes, as the FFT and the vector loops want it. Sized once
    (off the audio thread), never resized. */
class AlignedFloats
{
public:
    AlignedFloats() = default;

    explicit AlignedFloats (size_t numFloats)
        : count (numFloats)
    {
        const size_t bytes = ((numFloats * sizeof (float) + alignment - 1) / alignment) * alignment;
        data.reset (static_cast<float*> (std::aligned_alloc (alignment, bytes > 0 ? bytes : alignment)));
        if (data == nullptr)
            throw std::bad_alloc();
        clear();
    }

    float* get() noexcept { return data.get(); }
    const float* get() const noexcept { return data.get(); }
    size_t size() const noexcept { return count; }
    void clear() noexcept
    {
        if (count > 0)
            std::memset (data.get(), 0, count * sizeof (float));
    }

    /** Rounds a count of floats up so that consecutive sub-arrays stay aligned. */
    static constexpr size_t padded (size_t numFloats) noexcept { return (numFloats + 15) & ~size_t (15); }

    static constexpr size_t alignment = 64;

private:
    struct Free
    {
        void operator() (float* p) const noexcept { std::free (p); }
    };

    std::unique_ptr<float[], Free> data;
    size_t count = 0;
};
