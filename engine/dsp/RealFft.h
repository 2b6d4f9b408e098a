#pragma once

#include <cstddef>

/** A real-input FFT of a fixed power-of-two size on FFTW, with interleaved complex spectra.

    forward takes size samples and writes size / 2 + 1 complex bins (real, imaginary pairs);
    inverse does the reverse without scaling, so inverse (forward (x)) = size x. Every array handed
    to either call must be aligned to 64 bytes (see AlignedFloats); the input of inverse is
    overwritten.

    Plans are made once per size for the whole program, under a lock, by the constructor: never
    construct on the audio thread, and make every size needed before any audio runs, since FFTW
    only promises that executing plans is safe while other threads work with it. forward and
    inverse are wait-free and may run on any thread. */
class RealFft
{
public:
    explicit RealFft (int size);

    int getSize() const noexcept { return size; }

    /** Floats one spectrum takes, padded so that consecutive spectra stay aligned. */
    static size_t spectrumSize (int size) noexcept;

    void forward (const float* input, float* spectrum) const noexcept;
    void inverse (float* spectrum, float* output) const noexcept;

private:
    struct Plans;

    int size;
    const Plans* plans;
};
