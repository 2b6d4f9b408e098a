/*
 * Checks saving and restoring of processor state: the binary layout, a round trip of every
 * parameter along with the UI width, the case of the root tag, ignoring broken blocks and keeping
 * missing impulse responses. The save helper captures getStateInformation, and snapshot maps each
 * ranged parameter ID to its plain value. Comparing snapshots before and after setStateInformation
 * shows whether a block was applied or left the processor alone.
 */
#include "tests/ProcessorFixture.h"

#include "presets/PresetManager.h"

namespace
{
juce::MemoryBlock save (TharnokeProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Only parameters that are RangedAudioParameter are included, keyed by ID and stored in their
// plain units.
std::map<juce::String, float> snapshot (TharnokeProcessor& p)
{
    std::map<juce::String, float> values;
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            values[ranged->getParameterID()] = ranged->convertFrom0to1 (ranged->getValue());
    return values;
}
} // namespace

class ProcessorState : public ProcessorFixture
{
};

TEST_F (ProcessorState, BinaryBlockHasMagicLengthAndTrailingZero)
{
    const auto block = save (*processor);
    // More than the 8-byte header plus the trailing zero.
    ASSERT_GT (block.getSize(), 9u);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    // The length field counts the text only, excluding the 8-byte header and the final zero byte,
    // hence size - 9.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "THARNOKESTATE");
    EXPECT_EQ (xml->getStringAttribute ("version"), "1.0.0");
    EXPECT_EQ (xml->getStringAttribute ("preset"), "Init");
    // A fresh processor writes no uiWidth attribute.
    EXPECT_FALSE (xml->hasAttribute ("uiWidth"));
    // One child element for each parameter.
    EXPECT_EQ (xml->getNumChildElements(), processor->getParameters().size());
}

TEST_F (ProcessorState, EveryParameterRoundTripsIncludingBypassAndLocks)
{
    const auto defaults = snapshot (*processor);

    // Move every parameter away from its default, bypass and the locks included.
    for (auto* param : processor->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        const float v = ranged->getValue();
        // 0.83 or 0.17 is always on the other side of 0.5 from the current value, so every
        // parameter moves.
        ranged->setValueNotifyingHost (v < 0.5f ? 0.83f : 0.17f);
    }
    processor->uiWidth = 2000;
    const auto changed = snapshot (*processor);
    const auto block = save (*processor);

    processor->uiWidth = 1234;
    // The preset load and the three explicit sets move the state away from the saved block, so the
    // restore can be seen.
    processor->presetManager->loadPreset (0);
    for (auto* id : { "bypass", "inLock", "limitLock" })
        set (id, 0.0f);
    // Confirms the state really differs before the restore.
    ASSERT_NE (snapshot (*processor), changed);

    processor->setStateInformation (block.getData(), (int) block.getSize());
    const auto restored = snapshot (*processor);
    for (const auto& [id, value] : changed)
    {
        EXPECT_EQ (restored.at (id), value) << id;
        // Proves each parameter was moved off its default, so the round trip is not trivially
        // equal.
        EXPECT_NE (value, defaults.at (id)) << id;
    }
    EXPECT_EQ (processor->uiWidth, 2000);
}

TEST_F (ProcessorState, RootTagIsComparedWithoutCase)
{
    juce::XmlElement xml ("tharnokestate");
    auto* param = xml.createNewChildElement ("PARAM");
    param->setAttribute ("id", "drive");
    param->setAttribute ("value", 9.5);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);

    processor->setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (get ("drive"), 9.5f);
    // A lower-case root tag is accepted and stored under the upper-case type.
    EXPECT_EQ (processor->parameters.state.getType().toString(), "THARNOKESTATE");
    // Saving then writes the upper-case tag again.
    EXPECT_EQ (juce::AudioProcessor::getXmlFromBinary (save (*processor).getData(), (int) save (*processor).getSize())
                   ->getTagName(),
               "THARNOKESTATE");
}

TEST_F (ProcessorState, BrokenBlocksChangeNothing)
{
    set ("drive", 9.0f);
    processor->uiWidth = 1500;
    const auto good = save (*processor);
    // The live state differs from the good block, so applying any block built from it would show
    // in the snapshot.
    set ("drive", 2.0f);
    const auto before = snapshot (*processor);

    juce::XmlElement other ("OTHERSTATE");
    other.createNewChildElement ("PARAM")->setAttribute ("id", "drive");
    juce::MemoryBlock otherBlock;
    juce::AudioProcessor::copyXmlToBinary (other, otherBlock);

    juce::MemoryBlock garbage (200);
    // A fixed byte pattern, so the garbage case is the same on every run.
    for (size_t i = 0; i < garbage.getSize(); ++i)
        garbage[i] = (char) (i * 37 + 11);

    juce::MemoryBlock zeroLength (good);
    // Zeroes the 4-byte length field that follows the header's first four bytes.
    zeroLength[4] = zeroLength[5] = zeroLength[6] = zeroLength[7] = 0;

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "empty", juce::MemoryBlock() },
        { "eight bytes", juce::MemoryBlock (good.getData(), 8) },
        { "truncated", juce::MemoryBlock (good.getData(), good.getSize() / 2) },
        { "garbage", garbage },
        { "zero length", zeroLength },
        { "other root tag", otherBlock },
    };

    for (const auto& [name, block] : cases)
    {
        processor->setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (snapshot (*processor), before) << name;
        EXPECT_EQ (processor->uiWidth, 1500) << name;
        // A broken block must not change the current preset name either.
        EXPECT_EQ (processor->presetManager->getCurrentName(), "Init") << name;
    }
}

TEST_F (ProcessorState, MissingImpulseResponseIsLabelledAndSavedAgain)
{
    const auto missing = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("no-such-folder-7f3a")
                             .getChildFile ("Big Cab 4x10.wav");
    juce::XmlElement xml ("THARNOKESTATE");
    xml.setAttribute ("irPath", missing.getFullPathName());
    // The second slot points at a folder, not a file.
    xml.setAttribute ("irPathB", juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);

    processor->setStateInformation (block.getData(), (int) block.getSize());
    // The label reads "NOT FOUND: " followed by the file name without its extension. Slots -1 and
    // 5 both give a NOT FOUND label.
    EXPECT_EQ (processor->getImpulseResponseLabel (-1), "NOT FOUND: Big Cab 4x10");
    EXPECT_TRUE (processor->getImpulseResponseLabel (5).startsWith ("NOT FOUND: "));

    const auto saved = save (*processor);
    const auto xmlSaved = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    // The missing path is written back unchanged, so it survives another save.
    EXPECT_EQ (xmlSaved->getStringAttribute ("irPath"), missing.getFullPathName());

    // Clearing slot 0 replaces the NOT FOUND label with the empty-slot label.
    processor->clearImpulseResponse (0);
    EXPECT_EQ (processor->getImpulseResponseLabel (0), "NO IR LOADED");
}
