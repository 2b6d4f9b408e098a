#pragma once

#include <cstdint>

/** 48-bit linear congruential generator (multiplier 25214903917, increment 11). Plain value state,
    so a sequence is reproducible from its seed on every platform. */
class CongruentialRandom
{
public:
    explicit CongruentialRandom (std::uint64_t seed) noexcept : state (seed & mask) {}

    /** Uniform in [0, 1): the upper 32 of the 48 state bits. */
    double nextUnit() noexcept
    {
        state = (state * multiplier + increment) & mask;
        return (double) (state >> 16) / 4294967296.0;
    }

    std::uint64_t getState() const noexcept { return state; }

private:
    static constexpr std::uint64_t multiplier = 25214903917ull;
    static constexpr std::uint64_t increment = 11ull;
    static constexpr std::uint64_t mask = (1ull << 48) - 1;

    std::uint64_t state;
};
