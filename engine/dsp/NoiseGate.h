#pragma once

/** Gate for the mono input signal, ahead of the whole chain.

    Opening and closing thresholds sit 6 dB apart so a decaying note does not chatter at the edge; a hold time keeps
    the gate open through short dips, and separate gain ramps open it almost at once but close it gently. */
class NoiseGate
{
public:
    /** Derives the time constants for the rate, then resets. */
    void prepare (double sampleRate) noexcept;

    /** Opens the gate at unity gain with a fresh hold and an empty envelope. */
    void reset() noexcept;

    void setEnabled (bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled; }

    /** Opening threshold in dB; the closing threshold follows 6 dB lower. */
    void setThreshold (float thresholdDb) noexcept;

    void setParameters (bool shouldBeEnabled, float thresholdDb) noexcept
    {
        setEnabled (shouldBeEnabled);
        setThreshold (thresholdDb);
    }

    /** Gates a mono block in place. */
    void process (float* samples, int numSamples) noexcept;

    bool isEnabled() const noexcept { return enabled; }
    bool isOpen() const noexcept { return open; }
    float getGain() const noexcept { return gain; }
    float getEnvelope() const noexcept { return envelope; }

private:
    void update() noexcept;

    double sampleRate = 48000.0;
    bool enabled = true;
    bool open = false;
    float openThreshold = 0.001f;
    float closeThreshold = 0.0006f;
    float envelope = 0.0f;
    float gain = 1.0f;
    float envelopeAttack = 0.0f, envelopeRelease = 0.0f;
    float gainAttack = 0.0f, gainRelease = 0.0f;
    int holdLength = 0;
    int holdCounter = 0;
};
