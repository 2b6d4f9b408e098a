// Renders the editor without a window into PNG files, after some audio and timer ticks so the live parts show.
// usage: tharnoke_snapshot [--page N] [--width W] [--preset NAME | --state FILE] [--set id=value ...] [--ticks N]
//                          --out FILE.png
//        tharnoke_snapshot [--width W] [--preset NAME | --state FILE] [--set id=value ...] --all DIR
//        (--all writes amp.png, studio.png, cab.png and eq.png)

#include "engine/RegularFile.h"
#include "presets/PresetManager.h"
#include "tools/EditorDriver.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <limits>

namespace
{
// Prints to stderr and returns 1 so callers can return it as the exit status.
int fail (const juce::String& message)
{
    std::cerr << message << std::endl;
    return 1;
}

// Indexed by page number 0..3, the same range --page is clamped to and the --all loop covers.
const char* const pageFiles[] = { "amp.png", "studio.png", "cab.png", "eq.png" };

// Case-insensitive match on the preset name; the first match is loaded. Returns false when none
// matches so main can report it.
bool loadPreset (TharnokeProcessor& processor, const juce::String& name)
{
    auto& manager = *processor.presetManager;
    for (size_t i = 0; i < manager.entries.size(); ++i)
    {
        if (manager.entries[i].name.equalsIgnoreCase (name))
        {
            manager.loadPreset ((int) i);
            return true;
        }
    }
    return false;
}

bool writePng (TharnokeEditor& editor, const juce::File& file)
{
    // Includes child components, at scale 1, so the PNG is exactly the editor's pixel size.
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    file.getParentDirectory().createDirectory();
    // JUCE output streams open an existing file at its end; deleting first keeps an old PNG from
    // being appended to.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // Defaults: first page, the editor's design width and 45 ticks.
    int page = 0, width = TharnokeEditor::designWidth, ticks = 45;
    juce::String preset, out, allDir;
    juce::StringArray assignments;
    juce::File stateFile;

    // There are no positional arguments, so parsing starts at 0. Any unknown flag, or a flag
    // missing its value, prints the usage line.
    for (int i = 0; i < args.size(); ++i)
    {
        const auto hasValue = i + 1 < args.size();
        if (args[i] == "--page" && hasValue)
            page = juce::jlimit (0, 3, args[++i].getIntValue());
        else if (args[i] == "--width" && hasValue)
            width = args[++i].getIntValue();
        else if (args[i] == "--preset" && hasValue)
            preset = args[++i];
        else if (args[i] == "--state" && hasValue)
            stateFile = cwd.getChildFile (args[++i]);
        else if (args[i] == "--set" && hasValue)
            assignments.add (args[++i]);
        else if (args[i] == "--ticks" && hasValue)
            ticks = juce::jmax (0, args[++i].getIntValue());
        else if (args[i] == "--out" && hasValue)
            out = args[++i];
        else if (args[i] == "--all" && hasValue)
            allDir = args[++i];
        else
            return fail ("usage: tharnoke_snapshot [--page N] [--width W] [--preset NAME | --state FILE] "
                         "[--set id=value ...] [--ticks N] (--out FILE.png | --all DIR)");
    }

    // If both are given, --all wins further down.
    if (out.isEmpty() && allDir.isEmpty())
        return fail ("give --out FILE.png or --all DIR");

    // State loads first, then the preset, then every --set, whatever the command-line order, so
    // assignments override the preset and the preset overrides the state.
    TharnokeProcessor processor;
    if (stateFile != juce::File())
    {
        juce::MemoryBlock data;
        if (! RegularFile::readWhole (stateFile, data, (size_t) std::numeric_limits<int>::max()))
            return fail ("cannot read the state file " + stateFile.getFullPathName());
        processor.setStateInformation (data.getData(), (int) data.getSize());
    }
    if (preset.isNotEmpty() && ! loadPreset (processor, preset))
        return fail ("no preset named " + preset);
    for (const auto& assignment : assignments)
    {
        auto* p = processor.parameters.getParameter (assignment.upToFirstOccurrenceOf ("=", false, false));
        if (p == nullptr)
            return fail ("unknown parameter in " + assignment);
        p->setValueNotifyingHost (p->convertTo0to1 (assignment.fromFirstOccurrenceOf ("=", false, false).getFloatValue()));
    }

    // Set before the editor is constructed from this processor.
    processor.uiWidth = width;
    EditorDriver driver (processor);
    TharnokeEditor editor (processor);

    // Returns an exit code. Each page gets the full tick count after showPage, so with --all every
    // page is ticked afresh.
    const auto render = [&] (int pageIndex, const juce::File& file)
    {
        editor.showPage (pageIndex);
        for (int t = 0; t < ticks; ++t)
            driver.tick (editor);
        if (! writePng (editor, file))
            return fail ("cannot write " + file.getFullPathName());
        std::cout << "wrote " << file.getFullPathName() << " (" << editor.getWidth() << " x " << editor.getHeight()
                  << ")" << std::endl;
        return 0;
    };

    if (allDir.isNotEmpty())
    {
        // Stops at the first page that fails to write; PNGs already written stay.
        for (int i = 0; i < 4; ++i)
            if (const auto rc = render (i, cwd.getChildFile (allDir).getChildFile (pageFiles[i])); rc != 0)
                return rc;
        return 0;
    }

    return render (page, cwd.getChildFile (out));
}
