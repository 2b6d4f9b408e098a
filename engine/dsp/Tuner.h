#pragma once

#include "engine/dsp/BiquadSection.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <vector>

/** One tuner read-out. An empty reading has valid false, zero numbers and no name. */
struct TunerReading
{
    bool valid = false;
    float frequencyHz = 0.0f;
    int midiNote = 0;      // nearest equal-tempered note, A4 = 440 Hz = 69
    float cents = 0.0f;    // deviation from that note, -50..50
    juce::String noteName; // letter, sharp and octave, e.g. "E1"
};

/** The nearest note to a frequency; the empty reading for 0 Hz or below. A frequency half-way between
    two notes (as closely as a float can say it) names the upper one. */
TunerReading noteFromFrequency (float hz);

/** The chromatic tuner.

    The audio thread low-passes and decimates the mono input to about 12 kHz and queues it in a
    single-producer, single-consumer FIFO; the message thread pulls the newest samples into an analysis
    window and estimates the fundamental. Nothing is queued while the tuner is switched off, and whatever
    still waits from before a switch-on (or a prepare) is dropped by the reader, so a reading always
    comes from audio played since the tuner was switched on. */
class Tuner
{
public:
    static constexpr int fifoCapacity = 32768;
    static constexpr int windowSize = 4096;

    Tuner();

    /** Message thread, with the audio callback held off. Retunes the anti-alias filter and the
        decimation and forgets everything queued, analysed or shown so far. */
    void prepare (double sampleRate);

    /** Audio thread, every block, whether the tuner is on or not: active is the tuner switch.
        While active the samples are filtered, decimated and queued; while off nothing is queued.
        samples may be null when there is no input (only the switch state is taken). Wait-free. */
    void pushSamples (const float* samples, int numSamples, bool active) noexcept;

    /** Message thread, while the tuner is on: takes the newest queued samples and returns the
        current reading. */
    TunerReading readPitch();

    /** Fundamental of samples[0 .. numSamples - 1] at sampleRate, in Hz, or 0 when none is found.
        Reads nothing outside that range. */
    static float estimatePitch (const float* samples, int numSamples, double sampleRate);

private:
    void reset();
    void writeChunk (const float* chunk, int count) noexcept;

    static constexpr int chunkSize = 512;

    juce::AbstractFifo fifo{fifoCapacity};
    std::vector<float> fifoBuffer;
    int decimation = 4;
    int decimationCounter = 0;
    BiquadSection lowPass[2];
    double decimatedRate = 12000.0;
    std::vector<float> window;
    TunerReading reading;
    int missCount = 0;

    // Switch-on hand-over. The feed counts what it queued (modulo 2^32) and, when it sees the switch
    // turn on, publishes that count as the mark and bumps restartCount; the reader drops every sample
    // queued before the mark and starts from an empty window and reading.
    bool feedActive = false;         // audio thread
    std::uint32_t samplesQueued = 0; // audio thread
    std::atomic<std::uint32_t> restartMark{0};
    std::atomic<std::uint32_t> restartCount{0};
    std::uint32_t samplesTaken = 0; // message thread: read or dropped
    std::uint32_t restartsSeen = 0; // message thread
    std::uint32_t discardUntil = 0; // message thread
    int freshSamples = 0;           // message thread: window samples queued since the last restart
};
