#pragma once

#include <cstddef>

/** Counts heap allocations (operator new, malloc and kin) made on the current thread while a Scope lives.
    The test binary replaces the allocator, or under a sanitizer hooks the runtime's (see AllocationCounter.cpp). */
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
