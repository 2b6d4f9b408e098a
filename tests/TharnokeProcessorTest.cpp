/*
 * Checks the processor through ProcessorFixture: its state right after construction, which bus
 * layouts it accepts, how the analyser ring hands out samples, silence before prepare, and the
 * auto-gain timer. The fixture supplies prepare, run, constant and bypassChainUnits, and each test
 * uses only the processor it builds.
 */
#include "tests/ProcessorFixture.h"

#include "presets/PresetManager.h"

// An empty subclass, so the tests can use TEST_F under their own suite name.
class TharnokeProcessorTest : public ProcessorFixture
{
};

TEST_F (TharnokeProcessorTest, NewProcessorStartsOnInitWithDefaults)
{
    // These values hold before any prepare call; uiWidth 0 is the value the editor treats as unset
    // and replaces with 1600.
    EXPECT_EQ (processor->sampleRate, 48000.0);
    EXPECT_EQ (processor->getSubBlockSize(), 512);
    EXPECT_EQ (processor->getChainChannels(), 2);
    EXPECT_TRUE (processor->isResetPending());
    EXPECT_EQ (processor->presetManager->getCurrentName(), "Init");
    EXPECT_EQ (processor->currentPage, 0);
    EXPECT_EQ (processor->uiWidth, 0);
    EXPECT_EQ (processor->accentColour.getARGB(), 0xFFF3E2D0u);
    EXPECT_EQ (processor->highlightColour.getARGB(), 0xFFFFF8F0u);
    EXPECT_EQ (processor->onsetCounter.load(), 0);
    EXPECT_FALSE (processor->inputClip.load());
    EXPECT_FALSE (processor->outputClip.load());
    EXPECT_EQ (processor->getName(), "THARNOKE");
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.5);
    EXPECT_EQ (processor->getBypassParameter(), processor->parameters.getParameter ("bypass"));
    EXPECT_EQ (processor->getProgramName (7), "Default");
    processor->setCurrentProgram (3);
    // Only program 0 exists, so setCurrentProgram leaves the current program at 0.
    EXPECT_EQ (processor->getCurrentProgram(), 0);
}

TEST_F (TharnokeProcessorTest, BusLayouts)
{
    using Set = juce::AudioChannelSet;
    // The output must be mono or stereo and at least as wide as the input; disabled input and 5.1
    // on either side are refused.
    const struct
    {
        Set in, out;
        bool accepted;
    } cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::mono(), Set::create5point1(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor->checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST_F (TharnokeProcessorTest, AnalyserReadKeepsTheNewest4096)
{
    prepare (48000.0, 2048);
    bypassChainUnits();

    // Fill the ring: 2 samples in, 1 taken; 8 blocks of 2048 offer 8192 samples, 8191 fit.
    for (int block = 0; block < 8; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 2048);
        for (int i = 0; i < 2048; ++i)
            buffer.setSample (0, i, (float) (block * 2048 + i) * 1e-5f), buffer.setSample (1, i, buffer.getSample (0, i));
        run (buffer);
    }

    std::vector<float> out (4096);
    ASSERT_EQ (processor->readAnalyserSamples (out.data()), 4096);
    EXPECT_GT (out.back(), out.front());
    // A read drains the ring, so a second read straight after returns nothing.
    EXPECT_EQ (processor->readAnalyserSamples (out.data()), 0);

    auto small = constant (2, 200, 0.25f);
    run (small);
    // 200 input samples give 100 readable ones, one kept for every two in.
    EXPECT_EQ (processor->readAnalyserSamples (out.data()), 100);
    EXPECT_EQ (out[0], 0.25f);
}

TEST_F (TharnokeProcessorTest, BlockBeforePrepareIsSilent)
{
    auto buffer = constant (2, 600, 0.5f);
    run (buffer);
    // Unprepared, the block is cleared to zero instead of passing the 0.5 input through.
    EXPECT_EQ (buffer.getMagnitude (0, 600), 0.0f);
}

TEST_F (TharnokeProcessorTest, TimerLeavesAPendingMeasurementAlone)
{
    processor->startAutoGain();
    for (int i = 0; i < 5; ++i)
        processor->timerCallback();
    // startAutoGain leaves state 1, and timer callbacks without audio blocks do not move it on.
    EXPECT_EQ (processor->autoGainState.load(), 1);
}
