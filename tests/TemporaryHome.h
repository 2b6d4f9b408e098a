#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

/** Points HOME at a fresh folder while it lives, so the documents folder, the presets folder and the trash all
    lie inside it, and clears XDG_DATA_HOME; both are put back and the folder removed afterwards. Create it
    before anything asks for those folders (for a processor: before constructing it). */
class TemporaryHome
{
public:
    TemporaryHome()
        : savedHome (read ("HOME")), savedDataHome (read ("XDG_DATA_HOME")), folder (makeUniqueFolder())
    {
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("XDG_DATA_HOME");
    }

    ~TemporaryHome()
    {
        restore ("HOME", savedHome);
        restore ("XDG_DATA_HOME", savedDataHome);
        folder.deleteRecursively();
    }

    const juce::File& getFolder() const noexcept { return folder; }

private:
    struct Saved
    {
        bool present = false;
        juce::String value;
    };

    /** mkdtemp, so test processes running side by side never share a home. */
    static juce::File makeUniqueFolder()
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("tharnoke-home-XXXXXX")
                           .getFullPathName()
                           .toStdString();
        if (::mkdtemp (pattern.data()) == nullptr)
            return {};
        return juce::File (pattern);
    }

    static Saved read (const char* name)
    {
        const auto* value = std::getenv (name);
        return value != nullptr ? Saved { true, juce::String::fromUTF8 (value) } : Saved {};
    }

    static void restore (const char* name, const Saved& saved)
    {
        if (saved.present)
            ::setenv (name, saved.value.toRawUTF8(), 1);
        else
            ::unsetenv (name);
    }

    Saved savedHome, savedDataHome;
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (TemporaryHome)
};
