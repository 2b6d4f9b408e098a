#pragma once

#include <cstddef>

/** A real-input FFT of a fixed power-of-two size with split (real, imaginary) spectra, on FFTW.

    forward takes size samples and writes size / 2 + 1 bins to re and im; inverse does the reverse
    without scaling, so inverse (forward (x)) = size x. Every array handed to either call must be
    aligned to 64 bytes (see AlignedFloats), and im must always be re + spectrumStride (size); the
    input of inverse is overwritten.

    Plans are made once per size for the whole program, under a lock, by the constructor: never
    construct on the audio thread. forward and inverse are wait-free and may run on any thread. */
class RealFft
{
public:
    explicit RealFft (int size);

    int getSize() const noexcept { return size; }

    /** Floats from a spectrum's real parts to its imaginary parts (at least size / 2 + 1). */
    static size_t spectrumStride (int size) noexcept;

    void forward (const float* input, float* re, float* im) const noexcept;
    void inverse (float* re, float* im, float* output) const noexcept;

private:
    struct Plans;

    int size;
    const Plans* plans;
};
