#pragma once

/** Level-to-decibel and decibel-to-gain conversions over runs of samples, for the dynamics units'
    per-sample gains. Worked out in double with short series, so each result is the float nearest
    the exact value or next to it. */

/** x[i] = 20 log10 (x[i]) held at floorDb and above; zero, negative and NaN levels give floorDb,
    +inf stays +inf. */
void levelsToDecibels (float* x, int numSamples, float floorDb) noexcept;

/** samples[i] *= 10^(gainsDb[i] / 20), the gain rounded to float first; at -100 dB and below the
    sample becomes 0. */
void applyDecibelGains (float* samples, const float* gainsDb, int numSamples) noexcept;
