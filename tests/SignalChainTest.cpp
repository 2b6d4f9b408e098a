#include "tests/AllocationCounter.h"
#include "tests/ProcessorFixture.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
constexpr double fs = 48000.0;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

using Signal = std::function<float (int)>;

Signal tone (float amplitude, double hz)
{
    return [=] (int i) { return amplitude * (float) std::sin (twoPi * hz * i / fs); };
}

Signal silence()
{
    return [] (int) { return 0.0f; };
}

float dbToGain (float db)
{
    return std::pow (10.0f, db / 20.0f);
}

/** Amplitude of the hz component of x, whose first sample is sample startSample of the signal: a least-squares
    fit of a sine and a cosine, exact for a steady tone over any window. */
double amplitudeAt (const float* x, int n, double hz, int startSample)
{
    double ss = 0.0, cc = 0.0, sc = 0.0, xs = 0.0, xc = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double w = twoPi * hz * (i + startSample) / fs;
        const double s = std::sin (w), c = std::cos (w);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        xs += x[i] * s;
        xc += x[i] * c;
    }
    const double det = ss * cc - sc * sc;
    return std::hypot ((xs * cc - xc * sc) / det, (xc * ss - xs * sc) / det);
}

float largestDifference (const juce::AudioBuffer<float>& a, int channelA, const juce::AudioBuffer<float>& b,
                         int channelB)
{
    float d = 0.0f;
    for (int i = 0; i < a.getNumSamples(); ++i)
        d = std::max (d, std::abs (a.getSample (channelA, i) - b.getSample (channelB, i)));
    return d;
}

/** A folder of impulse-response files, removed afterwards. */
struct ImpulseFolder
{
    ImpulseFolder()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tharnoke-ir-" + juce::Uuid().toString());
        folder.createDirectory();
    }

    ~ImpulseFolder() { folder.deleteRecursively(); }

    /** A mono 32-bit float file holding one unit sample after delay zeros. Its level over the measuring band is
        exactly 1, so the loader's normalisation leaves it alone and the slot plays a pure delay. */
    juce::File unitImpulse (const char* name, int delay) const
    {
        auto file = folder.getChildFile (name);
        juce::AudioBuffer<float> response (1, 32);
        response.clear();
        response.setSample (0, delay, 1.0f);

        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), fs, 1, 32, {}, 0));
        if (writer != nullptr)
        {
            stream.release();
            writer->writeFromAudioSampleBuffer (response, 0, response.getNumSamples());
        }
        return file;
    }

    juce::File folder;
};
} // namespace

class SignalChain : public ProcessorFixture
{
protected:
    /** Prepares with as many inputs as outputs, every chain unit off. */
    void prepareWith (int channels, int blockSize = 512)
    {
        prepare (fs, blockSize, channels, channels);
        bypassChainUnits();
        clock = 0;
    }

    /** Plays numSamples of signal (continuing where the last call ended) into every input channel, in host blocks
        of blockSize, and returns the output. */
    juce::AudioBuffer<float> play (int numSamples, const Signal& signal, int blockSize = 512)
    {
        const int channels = processor->getTotalNumOutputChannels();
        juce::AudioBuffer<float> result (channels, numSamples);
        for (int start = 0; start < numSamples; start += blockSize)
        {
            const int n = std::min (blockSize, numSamples - start);
            juce::AudioBuffer<float> block (channels, n);
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    block.setSample (c, i, signal (clock + start + i));
            run (block);
            for (int c = 0; c < channels; ++c)
                result.copyFrom (c, start, block, c, 0, n);
        }
        clock += numSamples;
        return result;
    }

    static int samples (double seconds) { return (int) (seconds * fs); }

    int clock = 0;
};

//==============================================================================
// The output is compared with two stand-alone heads fed the same input: before the change it is the old head, for
// exactly 40 ms it is sin(x pi/2) new + cos(x pi/2) old (so the squared gains sum to 1), then the new head alone.
TEST_F (SignalChain, VoicingChangeFadesEqualPowerFor40msThenSwapsTheHeads)
{
    prepareWith (2);
    set ("ampOn", 1.0f);
    set ("voicing", (float) AmpHead::modern);
    reprepare();

    const auto settings = processor->getAmpSettings();
    AmpHead oldHead, newHead;
    for (auto* head : { &oldHead, &newHead })
    {
        head->prepare (fs, processor->getSubBlockSize());
        head->setVoicing (AmpHead::modern);
        head->setParameters (settings);
        head->reset();
    }

    const int block = 480;
    const int fadeLength = (int) (0.04 * fs);
    ASSERT_EQ (fadeLength % block, 0);

    const Signal input = [] (int i)
    { return 0.4f * (float) std::sin (twoPi * 82.4 * i / fs) + 0.2f * (float) std::sin (twoPi * 330.0 * i / fs); };
    std::vector<float> oldOut (block), newOut (block);
    int start = 0;

    auto nextBlock = [&]
    {
        juce::AudioBuffer<float> buffer (2, block);
        for (int i = 0; i < block; ++i)
            buffer.setSample (0, i, input (start + i));
        buffer.copyFrom (1, 0, buffer, 0, 0, block);
        start += block;
        return buffer;
    };

    for (int k = 0; k < 10; ++k)
    {
        auto buffer = nextBlock();
        oldHead.process (buffer.getReadPointer (0), oldOut.data(), block);
        run (buffer);
        for (int i = 0; i < block; ++i)
            ASSERT_NEAR (buffer.getSample (0, i), oldOut[(size_t) i], 1e-6f) << "before the change, " << i;
    }

    set ("voicing", (float) AmpHead::vintage);
    newHead.setVoicing (AmpHead::vintage);
    newHead.setParameters (settings);
    newHead.reset();

    for (int position = 0; position < fadeLength + 2 * block; position += block)
    {
        auto buffer = nextBlock();
        oldHead.process (buffer.getReadPointer (0), oldOut.data(), block);
        newHead.process (buffer.getReadPointer (0), newOut.data(), block);
        {
            juce::MidiBuffer midi;
            AllocationCounter::Scope scope;
            processor->processBlock (buffer, midi);
            ASSERT_EQ (scope.count(), 0u) << "block at " << position;
        }

        for (int i = 0; i < block; ++i)
        {
            const float x = std::min (1.0f, (float) (position + i) / (float) fadeLength);
            const float theta = x * juce::MathConstants<float>::halfPi;
            const float expected = position + i < fadeLength
                                       ? std::sin (theta) * newOut[(size_t) i] + std::cos (theta) * oldOut[(size_t) i]
                                       : newOut[(size_t) i];
            ASSERT_NEAR (buffer.getSample (0, i), expected, 1e-6f) << "fade sample " << position + i;
            ASSERT_EQ (buffer.getSample (1, i), buffer.getSample (0, i));
        }

        const bool fadeDone = position + block >= fadeLength;
        EXPECT_EQ (processor->activeAmp.load(), fadeDone ? 1 : 0) << "after fade sample " << position + block;
    }
    EXPECT_EQ (processor->amps[1].voicingIndex, (int) AmpHead::vintage);
}

// The amp's 30 ms off ramp ends before the 40 ms fade, which then stops without swapping; the change completes
// once the amp runs again.
TEST_F (SignalChain, VoicingChangeWaitsForTheAmpToRun)
{
    prepareWith (2);
    set ("ampOn", 1.0f);
    set ("voicing", (float) AmpHead::modern);
    reprepare();
    play (samples (0.05), tone (0.3f, 82.4));

    set ("voicing", (float) AmpHead::vintage);
    set ("ampOn", 0.0f);
    play (samples (0.1), tone (0.3f, 82.4));
    EXPECT_EQ (processor->activeAmp.load(), 0);
    EXPECT_EQ (processor->amps[0].voicingIndex, (int) AmpHead::modern);

    set ("ampOn", 1.0f);
    play (samples (0.1), tone (0.3f, 82.4));
    EXPECT_EQ (processor->activeAmp.load(), 1);
    EXPECT_EQ (processor->amps[1].voicingIndex, (int) AmpHead::vintage);
}

//==============================================================================
// Slot A plays a unit impulse, slot B the same 7 samples late, so one input impulse shows each slot's gain on each
// side. Settings change between cases on a running processor: the level, pan and blend ramps must land.
TEST_F (SignalChain, CabinetSlotsMixWithLevelPanAndBlend)
{
    ImpulseFolder irs;
    const auto fileA = irs.unitImpulse ("a.wav", 0);
    const auto fileB = irs.unitImpulse ("b.wav", 7);
    constexpr int delayB = 7;

    struct Case
    {
        const char* name;
        int channels;
        bool slotB;
        float levelA, panA, levelB, panB;
        float leftA, rightA, leftB, rightB;
    };

    const float r2 = std::sqrt (2.0f), h = 0.5f * std::sqrt (2.0f);
    const float gA = dbToGain (-6.0f), gB = dbToGain (3.0f);
    const Case cases[] = {
        { "slot B off: A at unity", 2, false, 0, 0, 0, 0, 1, 1, 0, 0 },
        { "slot B on: A and B at 0.6", 2, true, 0, 0, 0, 0, 0.6f, 0.6f, 0.6f, 0.6f },
        { "A hard left", 2, false, -6, -100, 0, 0, r2 * gA, 0, 0, 0 },
        { "A left, B right", 2, true, -6, -100, 3, 100, 0.6f * r2 * gA, 0, 0, 0.6f * r2 * gB },
        { "mono, A hard left", 1, false, -6, -100, 0, 0, h * gA, 0, 0, 0 },
        { "mono, A hard right", 1, false, -6, 100, 0, 0, h * gA, 0, 0, 0 },
        { "mono, A centre", 1, false, -6, 0, 0, 0, gA, 0, 0, 0 },
        { "mono, A left, B right", 1, true, -6, -100, 3, 100, 0.6f * h * gA, 0, 0.6f * h * gB, 0 },
    };

    int preparedChannels = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (c.channels != preparedChannels)
        {
            prepareWith (c.channels);
            ASSERT_TRUE (processor->loadImpulseResponse (0, fileA));
            ASSERT_TRUE (processor->loadImpulseResponse (1, fileB));
            set ("cabOn", 1.0f);
            reprepare();
            preparedChannels = c.channels;
        }

        set ("cabBOn", c.slotB ? 1.0f : 0.0f);
        set ("cabLevelA", c.levelA);
        set ("cabPanA", c.panA);
        set ("cabLevelB", c.levelB);
        set ("cabPanB", c.panB);
        play (samples (0.1), silence()); // 30 ms ramps, and room for a 50 ms convolution fade

        const int at = 100;
        const auto out = play (512, [this, at] (int i) { return i == clock + at ? 0.5f : 0.0f; });
        EXPECT_NEAR (out.getSample (0, at), 0.5f * c.leftA, 1e-5f);
        EXPECT_NEAR (out.getSample (0, at + delayB), 0.5f * c.leftB, 1e-5f);
        if (c.channels == 2)
        {
            EXPECT_NEAR (out.getSample (1, at), 0.5f * c.rightA, 1e-5f);
            EXPECT_NEAR (out.getSample (1, at + delayB), 0.5f * c.rightB, 1e-5f);
        }
    }
}

//==============================================================================
// The split high-passes the bus at the crossover and the sub adds the matching low-pass of the clean signal: with
// nothing else in the way their sum is an all-pass.
TEST_F (SignalChain, CleanSubWithLowSplitIsFlat)
{
    prepareWith (2);
    set ("subOn", 1.0f);
    set ("subSplit", 1.0f);
    set ("subComp", 0.0f);
    set ("subLevel", 0.0f);
    set ("subPhase", 0.0f);
    set ("studioBypass", 0.0f);
    reprepare();

    for (double hz : { 30.0, 60.0, 150.0, 400.0, 1000.0, 10000.0 })
    {
        play (samples (0.4), tone (0.25f, hz));
        const int from = clock;
        const auto out = play (samples (0.2), tone (0.25f, hz));
        for (int c = 0; c < 2; ++c)
        {
            const double amplitude = amplitudeAt (out.getReadPointer (c), out.getNumSamples(), hz, from);
            EXPECT_NEAR (20.0 * std::log10 (amplitude / 0.25), 0.0, 0.05) << hz << " Hz, channel " << c;
        }
    }
}

TEST_F (SignalChain, StudioBypassTakesOutSaturatorSubAndSplit)
{
    prepareWith (2);
    for (auto* id : { "satOn", "subOn", "subSplit" })
        set (id, 1.0f);
    set ("studioBypass", 0.0f);
    reprepare();

    const auto input = [] (int i)
    { return 0.5f * (float) std::sin (twoPi * 61.0 * i / fs) + 0.3f * (float) std::sin (twoPi * 740.0 * i / fs); };

    auto expectPassThrough = [&] (bool exact)
    {
        const int from = clock;
        const auto out = play (samples (0.1), input);
        float difference = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < out.getNumSamples(); ++i)
                difference = std::max (difference, std::abs (out.getSample (c, i) - input (from + i)));
        if (exact)
            EXPECT_EQ (difference, 0.0f);
        else
            EXPECT_GT (difference, 0.05f);
    };

    play (samples (0.2), input);
    expectPassThrough (false);

    set ("studioBypass", 1.0f);
    play (samples (0.05), input); // the three 30 ms ramps run out
    expectPassThrough (true);

    set ("studioBypass", 0.0f);
    play (samples (0.1), input);
    expectPassThrough (false);
}

//==============================================================================
// A mono chain has no second side for the expander's takes; the clean sub still joins the single channel, exactly
// as it joins the left channel of a stereo chain.
TEST_F (SignalChain, MonoOutputKeepsTheSubAndDropsTheExpander)
{
    const auto input = [] (int i)
    { return 0.3f * (float) std::sin (twoPi * 55.0 * i / fs) + 0.2f * (float) std::sin (twoPi * 440.0 * i / fs); };

    auto render = [&] (int channels, const char* unitSwitch)
    {
        processor = std::make_unique<TharnokeProcessor>();
        prepareWith (channels);
        set ("expander", 100.0f);
        set ("subSplit", 0.0f);
        set ("subComp", 0.0f);
        set ("subLevel", 0.0f);
        if (unitSwitch != nullptr)
            set (unitSwitch, 1.0f);
        reprepare();
        return play (samples (0.5), input);
    };

    const auto monoDry = render (1, nullptr);
    const auto stereoDry = render (2, nullptr);

    EXPECT_EQ (largestDifference (render (1, "expanderOn"), 0, monoDry, 0), 0.0f);
    const auto stereoExpanded = render (2, "expanderOn");
    EXPECT_GT (largestDifference (stereoExpanded, 0, stereoDry, 0), 0.01f);
    EXPECT_GT (largestDifference (stereoExpanded, 1, stereoDry, 1), 0.01f);

    const auto monoSub = render (1, "subOn");
    EXPECT_GT (largestDifference (monoSub, 0, monoDry, 0), 0.1f);
    EXPECT_EQ (largestDifference (monoSub, 0, render (2, "subOn"), 0), 0.0f);
}

//==============================================================================
// While the amp is off its heads stand still, holding whatever they last played; switching it back on must not
// replay that.
TEST_F (SignalChain, AmpSwitchedOnFromOffHasNoStaleTail)
{
    prepareWith (2);
    set ("ampOn", 1.0f);
    set ("drive", 8.0f);
    reprepare();

    const auto loud = tone (0.9f, 55.0);
    play (samples (0.3), loud);

    // Loud until the off ramp has ended, so the heads stop with a loud state.
    set ("ampOn", 0.0f);
    play (samples (0.1), loud);
    play (samples (0.1), silence());

    set ("ampOn", 1.0f);
    const auto out = play (samples (0.2), silence());
    for (int c = 0; c < 2; ++c)
        EXPECT_LT (out.getMagnitude (c, 0, out.getNumSamples()), 1e-4f) << "channel " << c;
}

//==============================================================================
TEST_F (SignalChain, FullChainNeverAllocatesAndStaysFinite)
{
    prepareWith (2, 4096);
    for (auto* id :
         { "ampOn", "satOn", "cabOn", "cabBOn", "eqOn", "subOn", "subSplit", "expanderOn", "gateOn", "limitOn" })
        set (id, 1.0f);
    set ("studioBypass", 0.0f);
    set ("eqLowGain", 6.0f);
    set ("eqLmGain", -4.0f);
    set ("eqHmGain", 3.0f);
    set ("eqHighGain", -8.0f);
    set ("eqHpf", 40.0f);
    set ("eqLpf", 9000.0f);
    reprepare();

    const int sizes[] = { 1, 7, 32, 100, 511, 512, 1000, 2048, 4096 };
    int round = 0;
    for (int size : sizes)
    {
        for (int step = 0; step < 4; ++step, ++round)
        {
            const float sweep = (float) std::sin (round * 0.7);
            set ("eqLowGain", 15.0f * sweep);
            set ("eqLmGain", -12.0f * sweep);
            set ("eqHmGain", 9.0f * sweep);
            set ("eqHighGain", -15.0f * sweep);
            set ("cabBOn", round % 3 == 0 ? 0.0f : 1.0f);
            set ("subSplit", round % 4 == 0 ? 0.0f : 1.0f);
            set ("expanderOn", round % 5 == 0 ? 0.0f : 1.0f);
            set ("ampOn", round % 7 == 3 ? 0.0f : 1.0f);
            set ("cabOn", round % 6 == 5 ? 0.0f : 1.0f);
            set ("studioBypass", round % 9 == 4 ? 1.0f : 0.0f);
            set ("voicing", (float) ((round / 2) % 3));

            auto buffer = sine (2, size, 0.6f, 41.2, fs, clock);
            clock += size;
            juce::MidiBuffer midi;
            {
                AllocationCounter::Scope scope;
                processor->processBlock (buffer, midi);
                ASSERT_EQ (scope.count(), 0u) << "block of " << size << ", round " << round;
            }
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < size; ++i)
                {
                    const float y = buffer.getSample (c, i);
                    ASSERT_TRUE (std::isfinite (y) && std::abs (y) <= 0.966f)
                        << "block of " << size << ", round " << round << ", sample " << i;
                }
        }
    }
}
