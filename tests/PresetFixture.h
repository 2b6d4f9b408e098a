/*
 * Runs preset tests against a processor whose home, and the preset folder inside it, are a
 * temporary folder. SetUp checks that folder before the base fixture builds the processor.
 * TearDown releases the processor. The helpers read the manager's entries and the parameter
 * values.
 */
#pragma once

#include "tests/ProcessorFixture.h"
#include "tests/TemporaryHome.h"

#include "presets/PresetManager.h"

#include <map>
#include <vector>

/** A processor whose home, presets folder and trash live in a throw-away folder. */
class PresetFixture : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        /* These checks run before ProcessorFixture::SetUp, so a fatal failure here skips the test
           body before a processor is created. */
        ASSERT_TRUE (home.getFolder().isDirectory());
        ASSERT_TRUE (presetFolder().isAChildOf (home.getFolder())) << presetFolder().getFullPathName();
        ProcessorFixture::SetUp();
    }

    /* The processor is released here, before the fixture's members, home among them, are
       destroyed. */
    void TearDown() override { processor.reset(); }

    PresetManager& manager() { return *processor->presetManager; }

    int indexOf (const juce::String& name)
    {
        const auto& entries = manager().entries;
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].name == name)
                return (int) i;
        /* Names are compared exactly, with case counting, so this returns -1 when no entry
           matches. */
        return -1;
    }

    std::vector<juce::String> userNames()
    {
        std::vector<juce::String> names;
        for (const auto& entry : manager().entries)
            if (! entry.isFactory)
                names.push_back (entry.name);
        return names;
    }

    /* Maps each ranged parameter's ID to its normalised value. A parameter that is not a
       RangedAudioParameter is left out. */
    std::map<juce::String, float> values()
    {
        std::map<juce::String, float> result;
        for (auto* p : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                result[ranged->getParameterID()] = ranged->getValue();
        return result;
    }

    static void writeFile (const juce::File& file, const juce::String& text)
    {
        /* An ASSERT here only returns from this helper; the calling test goes on. */
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (text));
    }

    /** An XML file holding only the root element: every parameter at its default, no impulse responses. */
    static constexpr const char* emptyPreset = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<THARNOKESTATE/>\n";

    TemporaryHome home;
};

