#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

/** Passes a finished impulse response from the message thread to the audio thread without
    locks or allocation on the audio side. One request waits at a time: posting again before
    the audio thread took the last one replaces it, so the newest request always wins.

    Three slots suffice: at most one is waiting and at most one is being read by the audio
    thread, so the message thread always finds a free one. A slot's memory is only ever freed
    on the message thread; the audio thread moves the buffer out (which does not allocate) and
    hands the slot back. */
class ImpulseResponseHandOver
{
public:
    struct Response
    {
        juce::AudioBuffer<float> buffer;
        double sampleRate = 48000.0;
        bool stereo = false;
    };

    /** Message thread. */
    void post (juce::AudioBuffer<float>&& buffer, double sampleRate, bool stereo)
    {
        int slot = 0;

        while (slot < numSlots - 1 && busy[(size_t) slot].load (std::memory_order_acquire))
            ++slot;

        jassert (! busy[(size_t) slot].load (std::memory_order_acquire));

        auto& response = slots[(size_t) slot];
        response.buffer = std::move (buffer);
        response.sampleRate = sampleRate;
        response.stereo = stereo;
        busy[(size_t) slot].store (true, std::memory_order_relaxed);

        const int replaced = waiting.exchange (slot, std::memory_order_acq_rel);

        // Never taken by the audio thread, so it is ours again.
        if (replaced >= 0)
            release (replaced);
    }

    /** Audio thread: when a response waits, calls use (Response&) with it and returns true.
        use may move the buffer out. Wait-free. */
    template <typename Use> bool take (Use&& use) noexcept
    {
        const int slot = waiting.exchange (-1, std::memory_order_acq_rel);

        if (slot < 0)
            return false;

        use (slots[(size_t) slot]);
        busy[(size_t) slot].store (false, std::memory_order_release);
        return true;
    }

    /** Message thread, while the audio thread cannot run take: drops a waiting response. */
    void discard()
    {
        const int slot = waiting.exchange (-1, std::memory_order_acq_rel);

        if (slot >= 0)
            release (slot);
    }

    bool isPending() const noexcept { return waiting.load (std::memory_order_acquire) >= 0; }

private:
    void release (int slot)
    {
        slots[(size_t) slot].buffer = juce::AudioBuffer<float>();
        busy[(size_t) slot].store (false, std::memory_order_release);
    }

    static constexpr int numSlots = 3;
    std::array<Response, numSlots> slots;
    std::array<std::atomic<bool>, numSlots> busy{};
    std::atomic<int> waiting{-1};
};
