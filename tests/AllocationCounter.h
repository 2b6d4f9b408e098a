#pragma once

#include <cstddef>

/** Counts calls of the global operator new made on the current thread while a Scope lives.
    The test binary replaces operator new (see AllocationCounter.cpp). */
namespace AllocationCounter
{
void begin() noexcept;
std::size_t end() noexcept;

struct Scope
{
    Scope() noexcept { begin(); }
    ~Scope() noexcept { end(); }
    std::size_t count() const noexcept;
};
} // namespace AllocationCounter
