// Hostile state blobs and preset files: inputs that once crashed, hung or smuggled a bad value in, and the
// inputs the fuzz targets in fuzz/ found. Each runs under a time limit; one that hangs stops the run at once.

#include "tests/PresetFixture.h"
#include "tests/SanitizerBuild.h"

#include "engine/StateText.h"
#include "engine/XmlScanner.h"
#include "presets/PresetFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
using namespace std::chrono_literals;

// A sanitizer slows everything several times over; the limits still tell a slow path from a fast one.
constexpr int slowdown = THARNOKE_SANITIZED ? 10 : 1;
constexpr auto timeLimit = 100ms * slowdown;
constexpr auto hangLimit = 10s * slowdown;

/** Runs a task on a thread of its own for as long as it lives. The task is handed `stepIsOver (duration)`, which
    waits up to the duration and says whether the test step it runs beside has ended meanwhile. */
class BesideTheStep
{
public:
    template <typename Task>
    explicit BesideTheStep (Task task)
        : thread ([this, task] {
              task ([this] (auto duration) {
                  std::unique_lock<std::mutex> lock (mutex);
                  return finished.wait_for (lock, duration, [this] { return done; });
              });
          })
    {
    }

    ~BesideTheStep()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        finished.notify_one();
        thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread thread; // last: it starts once the members it waits on exist
};

/** Ends the test run when an input is still being worked on after the hang limit: an endless loop fails the
    run at once, naming the input, instead of at the test runner's timeout. */
class Watchdog : private BesideTheStep
{
public:
    explicit Watchdog (std::string name)
        : BesideTheStep ([name = std::move (name)] (auto stepIsOver) {
              if (! stepIsOver (hangLimit))
              {
                  std::fprintf (stderr, "%s: still running after %lld s\n", name.c_str(),
                                (long long) hangLimit.count());
                  std::_Exit (1);
              }
          })
    {
    }
};

/** Opens the writing end of a FIFO, again and again, once a reader has had longer than the time limit to get past
    opening it: a reader that blocks there is let go, so it fails on time instead of hanging the run. */
class FifoGuard : private BesideTheStep
{
public:
    explicit FifoGuard (const juce::File& fifo)
        : BesideTheStep ([path = fifo.getFullPathName().toStdString()] (auto stepIsOver) {
              while (! stepIsOver (2 * timeLimit))
                  if (const auto fd = ::open (path.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0)
                      ::close (fd);
          })
    {
    }
};

template <typename Function>
void withinTimeLimit (const std::string& name, Function&& function)
{
    const Watchdog watchdog (name);
    const auto start = std::chrono::steady_clock::now();
    function();
    EXPECT_LT (std::chrono::steady_clock::now() - start, timeLimit) << name;
}

/** A block in the layout of juce::AudioProcessor::copyXmlToBinary around any bytes. */
std::string blobOf (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return { static_cast<const char*> (out.getData()), out.getDataSize() };
}

std::string state (const std::string& inside)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<THARNOKESTATE>" + inside + "</THARNOKESTATE>";
}

std::string repeated (const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

std::string manyAttributes (int count)
{
    return "<THARNOKESTATE" + repeated (" a=\"1\"", count) + "/>";
}

/** A processing instruction inside the root element, which JUCE's parser once looped on for ever. */
const std::string instructionInside = "<THARNOKESTATE><?x?>b</THARNOKESTATE>";

// Texts refused whole, as a state or as a preset file: the state or the preset list stays as it was.
const std::vector<std::pair<const char*, std::string>> refusedTexts {
    { "processing instruction inside the root", instructionInside },
    { "second declaration pasted inside",
      state ("\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>\nx<PARAM id=\"drive\" value=\"3\"/>") },
    { "processing instruction before the root", "<?x?><THARNOKESTATE/>" },
    // JUCE decodes this over-long form of "<" as "<", which makes it the instruction above.
    { "over-long UTF-8", "<THARNOKESTATE>\xc0\xbc?x?>b</THARNOKESTATE>" },
    { "document type with an entity",
      "<!DOCTYPE THARNOKESTATE [<!ENTITY e \"<a>&e;</a>\">]><THARNOKESTATE>&e;</THARNOKESTATE>" },
    { "reference to character zero", state ("<PARAM id=\"drive\" value=\"&#0;\"/>") },
    { "reference beyond Unicode", state ("<PARAM id=\"drive\" value=\"&#x7fffffff;\"/>") },
    { "unknown entity", state ("<PARAM id=\"drive\" value=\"&nope;\"/>") },
    { "unescaped < in an attribute", state ("<PARAM id=\"drive\" value=\"<?x?>\"/>") },
    { "nesting deeper than the parser's stack",
      "<THARNOKESTATE>" + repeated ("<a>", 100000) + repeated ("</a>", 100000) + "</THARNOKESTATE>" },
    { "very many attributes", manyAttributes (150000) },
};
} // namespace

class HostileInput : public PresetFixture
{
protected:
    /** The saved state's bytes, as a string so that a difference shows as text. */
    std::string save()
    {
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        return { static_cast<const char*> (block.getData()), block.getSize() };
    }

    void restore (const std::string& block) { processor->setStateInformation (block.data(), (int) block.size()); }

    /** Moves a few things away from where a new processor has them, so a restore that changes them shows. */
    void unsettle()
    {
        set ("drive", 9.0f);
        set ("cabPanB", 30.0f);
        processor->uiWidth = 1500;
        processor->presetManager->setCurrentName ("Before");
    }
};

TEST_F (HostileInput, RefusedStateBlobsChangeNothing)
{
    std::vector<std::pair<std::string, std::string>> cases {
        // Text ending in a UTF-8 lead byte: JUCE's parser read past the end of it.
        { "invalid UTF-8 at the end", std::string ("VC2!\"?> <E o=\"\xff", 15) },
    };
    for (const auto& [name, text] : refusedTexts)
        cases.emplace_back (name, blobOf (text));

    unsettle();
    const auto before = save();

    for (const auto& c : cases)
    {
        withinTimeLimit (c.first, [&] { restore (c.second); });
        EXPECT_EQ (save(), before) << c.first;
    }
}

TEST_F (HostileInput, RepeatedAndNonFiniteValuesRestoreWhatIsHeardAndSaveStably)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::vector<std::pair<const char*, float>> expected;
        int width = 1500; // what unsettle sets: a state without "uiWidth" leaves it
    };

    const auto defaultOf = [this] (const char* id) {
        auto* p = processor->parameters.getParameter (id);
        return p->convertFrom0to1 (p->getDefaultValue());
    };

    const std::vector<Case> cases {
        { "repeated value", state ("<PARAM id=\"drive\" value=\"2\" value=\"99\"/>"), { { "drive", 2.0f } } },
        { "repeated id", state ("<PARAM id=\"drive\" value=\"3\"/><PARAM id=\"drive\" value=\"7\"/>"),
          { { "drive", 3.0f } } },
        { "repeated id attribute", state ("<PARAM id=\"drive\" id=\"mix\" value=\"4\"/>"),
          { { "drive", 4.0f }, { "mix", defaultOf ("mix") } } },
        { "not a number", state ("<PARAM id=\"cabPanB\" value=\"nan-66.0\"/>"),
          { { "cabPanB", defaultOf ("cabPanB") } } },
        { "infinite and beyond float",
          state ("<PARAM id=\"cabPanB\" value=\"-inf\"/><PARAM id=\"drive\" value=\"1e39\"/>"),
          { { "cabPanB", defaultOf ("cabPanB") }, { "drive", defaultOf ("drive") } } },
        // JUCE's own reading of this overflows.
        { "width beyond int", "<THARNOKESTATE uiWidth=\" -99999999999x\"/>", {}, std::numeric_limits<int>::min() },
        { "repeated root attributes",
          "<THARNOKESTATE uiWidth=\"1200\" uiWidth=\"1800\" irPath=\"\" irPath=\"/nowhere/x.wav\"/>", {}, 1200 },
    };

    for (const auto& c : cases)
    {
        unsettle();
        withinTimeLimit (c.name, [&] { restore (blobOf (c.text)); });
        EXPECT_EQ (processor->uiWidth, c.width) << c.name;

        for (const auto& [id, value] : c.expected)
            EXPECT_FLOAT_EQ (get (id), value) << c.name << ": " << id;
        for (auto* p : processor->getParameters())
            EXPECT_TRUE (std::isfinite (p->getValue())) << c.name;

        const auto first = save();
        restore (first);
        EXPECT_EQ (save(), first) << c.name;

        // Each parameter is saved once.
        const auto xml = juce::AudioProcessor::getXmlFromBinary (first.data(), (int) first.size());
        ASSERT_NE (xml, nullptr) << c.name;
        EXPECT_EQ (xml->getNumChildElements(), processor->getParameters().size()) << c.name;
    }

    EXPECT_EQ (processor->getImpulseResponseLabel (0), "NO IR LOADED"); // the first "irPath" holds
}

TEST_F (HostileInput, RefusedPresetFilesAreSkippedAndTheOthersListed)
{
    const auto folder = presetFolder();
    writeFile (folder.getChildFile ("Alpha.tnpreset"), emptyPreset);
    writeFile (folder.getChildFile ("Omega.tnpreset"),
               (juce::String) state ("<PARAM id=\"drive\" value=\"2\" value=\"99\"/>"));

    for (const auto& c : refusedTexts)
    {
        const auto file = folder.getChildFile ("Hostile.tnpreset");
        ASSERT_TRUE (file.replaceWithData (c.second.data(), c.second.size()));
        withinTimeLimit (c.first, [&] { EXPECT_FALSE (PresetFile::read (file).isValid()) << c.first; });
    }

    // The processor scans the folder as it starts: one such file must neither stop it nor hide the others.
    writeFile (folder.getChildFile ("Hostile.tnpreset"), (juce::String) instructionInside);
    {
        const Watchdog watchdog ("start-up with a hostile preset file");
        processor = std::make_unique<TharnokeProcessor>();
    }
    EXPECT_EQ (userNames(), (std::vector<juce::String> { "Alpha", "Omega" }));

    manager().loadPreset (indexOf ("Omega"));
    EXPECT_EQ (get ("drive"), 2.0f);
    EXPECT_FALSE (manager().isModified());
}

TEST_F (HostileInput, TextThatIsOursIsReadWhole)
{
    // What the reader must keep taking: our own file layout, comments, character data, both quote styles,
    // every escape our writer produces and text beyond ASCII.
    const std::string text (
        "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<!-- hand-edited -->\r\n"
        "<THARNOKESTATE version=\"1.0.0\" irPath=\"/n/K&#220; &amp; &quot;x&quot; &lt;&gt;&#94;&#96;&#x1F3B8;.wav\"\r\n"
        "               irPathB='\xc3\x9c' presetName=\"tab&#9;in&#1;side\">\r\n"
        "  <PARAM id=\"drive\" value=\"7.5\"/>\r\n  <![CDATA[ <?ignored?> ]]>\r\n</THARNOKESTATE>\r\n");

    const auto file = presetFolder().getChildFile ("Ours.tnpreset");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
    const auto tree = PresetFile::read (file);
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (tree["irPath"].toString(), juce::String::fromUTF8 ("/n/K\xc3\x9c & \"x\" <>^`\xf0\x9f\x8e\xb8.wav"));
    EXPECT_EQ (tree["irPathB"].toString(), juce::String::fromUTF8 ("\xc3\x9c"));
    EXPECT_EQ (tree["presetName"].toString(), "tab\tin\x01side");
    EXPECT_EQ (tree.getChildWithProperty ("id", "drive")["value"].toString(), "7.5");

    // Nesting and attributes up to the limits are taken.
    const auto nested = repeated ("<a>", XmlScanner::maximumDepth) + repeated ("</a>", XmlScanner::maximumDepth);
    EXPECT_TRUE (StateText::fromText (nested).isValid());
    EXPECT_FALSE (StateText::fromText ("<a>" + nested + "</a>").isValid());
    EXPECT_TRUE (StateText::fromText (manyAttributes (XmlScanner::maximumAttributes)).isValid());
    EXPECT_FALSE (StateText::fromText (manyAttributes (XmlScanner::maximumAttributes + 1)).isValid());
}

TEST_F (HostileInput, PathsThatAreNotRegularFilesAreRefusedWithoutWaiting)
{
    // A FIFO blocks whoever opens it until a writer comes; a character device reads for ever.
    const auto fifo = home.getFolder().getChildFile ("Cab Pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const juce::File device ("/dev/zero");
    ASSERT_TRUE (device.existsAsFile()); // what the slot's own check takes for a file
    const FifoGuard guard (fifo);

    const auto paths = "<THARNOKESTATE irPath=\"" + fifo.getFullPathName().toStdString() + "\" irPathB=\"/dev/zero\"/>";
    const auto expectNotFound = [this] (const char* name) {
        EXPECT_EQ (processor->getImpulseResponseLabel (0), "NOT FOUND: Cab Pipe") << name;
        EXPECT_EQ (processor->getImpulseResponseLabel (1), "NOT FOUND: zero") << name;
    };

    withinTimeLimit ("state naming a FIFO and a device", [&] { restore (blobOf (paths)); });
    expectNotFound ("state");

    writeFile (presetFolder().getChildFile ("Pipes.tnpreset"), (juce::String) paths);
    manager().rescan();
    processor->clearImpulseResponse (0);
    processor->clearImpulseResponse (1);
    withinTimeLimit ("preset naming a FIFO and a device", [&] { manager().loadPreset (indexOf ("Pipes")); });
    expectNotFound ("preset");

    // LOAD IR refuses them as the engine refuses any unusable file: nothing changes.
    for (const auto& file : { fifo, device })
    {
        withinTimeLimit (file.getFullPathName().toStdString(),
                         [&] { EXPECT_FALSE (processor->loadImpulseResponse (0, file)); });
        EXPECT_EQ (processor->getImpulseResponseLabel (0), "NOT FOUND: Cab Pipe");
    }

    // A processor starting with such a state, as the app does at start-up.
    processor = std::make_unique<TharnokeProcessor>();
    withinTimeLimit ("start-up with a state naming a FIFO", [&] { restore (blobOf (paths)); });
    expectNotFound ("start-up");
}

TEST_F (HostileInput, APathSwitchedToAFifoWhileItIsReadNeverStalls)
{
    // Another thread switches links between a real file and a FIFO while restores and preset reads go through them:
    // a path checked and then opened again could be a FIFO by the time it is opened.
    const auto folder = home.getFolder();
    const auto response = folder.getChildFile ("Cab.wav");
    {
        juce::AudioBuffer<float> impulse (1, 1000);
        impulse.clear();
        impulse.setSample (0, 0, 0.5f);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (response), 48000.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (impulse, 0, impulse.getNumSamples()));
    }
    const auto preset = folder.getChildFile ("Saved.tnpreset");
    writeFile (preset, (juce::String) state ("<PARAM id=\"drive\" value=\"3\"/>"));

    const auto fifo = folder.getChildFile ("Pipe");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const FifoGuard guard (fifo);

    const auto irLink = folder.getChildFile ("Switching.wav"), presetLink = folder.getChildFile ("Switching.tnpreset");
    std::atomic<bool> stop { false };
    std::thread switcher ([&] {
        const auto swap = [] (const juce::File& link, const juce::File& target) {
            const auto temporary = link.getFullPathName() + ".new";
            ::unlink (temporary.toRawUTF8());
            if (::symlink (target.getFullPathName().toRawUTF8(), temporary.toRawUTF8()) == 0)
                ::rename (temporary.toRawUTF8(), link.getFullPathName().toRawUTF8());
        };
        // Often enough to meet a reader between a check and an open many times over, idle enough to leave the
        // processor to the other tests.
        for (bool toFifo = false; ! stop; toFifo = ! toFifo)
        {
            swap (irLink, toFifo ? fifo : response);
            swap (presetLink, toFifo ? fifo : preset);
            std::this_thread::sleep_for (50us);
        }
    });

    const auto naming = blobOf ("<THARNOKESTATE irPath=\"" + irLink.getFullPathName().toStdString() + "\"/>");
    const auto clearing = blobOf ("<THARNOKESTATE/>");
    int loaded = 0, refused = 0, presetsRead = 0;

    for (const auto end = std::chrono::steady_clock::now() + 3s; std::chrono::steady_clock::now() < end;)
    {
        withinTimeLimit ("restore naming a switching link", [&] { restore (naming); });
        const auto label = processor->getImpulseResponseLabel (0);
        ++(label == "Switching" ? loaded : refused);
        EXPECT_TRUE (label == "Switching" || label == "NOT FOUND: Switching") << label;
        restore (clearing);

        withinTimeLimit ("preset read through a switching link", [&] {
            const auto tree = PresetFile::read (presetLink);
            presetsRead += tree.isValid() ? 1 : 0;
            if (tree.isValid())
                EXPECT_EQ ((double) tree.getChildWithProperty ("id", "drive")["value"], 3.0);
        });

        if (HasFailure())
            break;
    }

    stop = true;
    switcher.join();

    // Both sides of the switch were met.
    EXPECT_GT (loaded, 0);
    EXPECT_GT (refused, 0);
    EXPECT_GT (presetsRead, 0);
}

TEST_F (HostileInput, AWavHeaderStatingThousandsOfChannelsIsRefusedUnread)
{
    // Found by fuzzing: an extensible WAV header stating 22,086 channels, more than its channel mask names. JUCE's
    // WAV reader numbered the channels the mask leaves out past the end of its channel types (UBSan: "load of value
    // 256, which is not a valid value for type 'juce::AudioChannelSet::ChannelType'") before anything could check
    // the count; the header check now refuses it before a format reader sees the file.
    juce::MemoryBlock bytes;
    bytes.loadFromHexString ("524946466001000057415645666d742028000000feff465600000001000000000010800000aa0038"
                             "9b3c2f5448610403b402f3fb2f007dfde701f3fc");
    ASSERT_EQ (bytes.getSize(), 60u);
    const auto file = home.getFolder().getChildFile ("Hostile.wav");
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    withinTimeLimit ("extensible header, 22086 channels",
                     [&] { EXPECT_FALSE (processor->loadImpulseResponse (0, file)); });
    EXPECT_EQ (processor->getImpulseResponseLabel (0), "NO IR LOADED");
}

TEST_F (HostileInput, NumbersWithExponentsBeyondAnyFloatCountAsMissing)
{
    auto* drive = processor->parameters.getParameter ("drive");
    const auto fallback = drive->convertFrom0to1 (drive->getDefaultValue());

    // JUCE's reading of the first three let the exponent wrap around, to 10, 1 and 0.
    const std::vector<std::pair<const char*, std::optional<float>>> cases {
        { "1e4294967297", {} },
        { "1e4294967296", {} },
        { "-1e4294967297", {} },
        { "1e99999999999999999999999999999", {} },
        { "1e-4294967297", 0.0f }, // a tiny number, which JUCE read as 0.1
        { "2.5e+000000000000000000000000000000", 2.5f },
    };

    for (const auto& [text, expected] : cases)
    {
        const auto name = std::string (text);
        const auto tree = state ("<PARAM id=\"drive\" value=\"" + name + "\"/>");

        set ("drive", 9.0f);
        withinTimeLimit (name, [&] { restore (blobOf (tree)); });
        EXPECT_EQ (get ("drive"), expected.value_or (fallback)) << "state " << name;

        writeFile (presetFolder().getChildFile ("Exponent.tnpreset"), (juce::String) tree);
        manager().rescan();
        set ("drive", 9.0f);
        manager().loadPreset (indexOf ("Exponent"));
        EXPECT_EQ (get ("drive"), expected.value_or (fallback)) << "preset " << name;
        EXPECT_FALSE (manager().isModified()) << name;
    }
}

TEST (StateNumbers, OrdinaryTextReadsAsJuceReadsIt)
{
    // Forms stored files hold or hand edits produce, read to the same double as JUCE's own reading, bit for bit.
    for (const char* text : { "7.5", "-0.25", "+3", "  \t\n42", "1e3", "1.5E-2", "7.5dB", ".5", "5.", "5e", "5e+x",
                              "-0", "00012.50", "0.00005000000000000000", "0.1000000014901161",
                              "123456789012345678901234", "0.1234567890123456789012", "12345678901234567890e-5",
                              "1.7976931348623157e308", "1e308", "-1e-310", "1e-400", "1e39", "x", "", "-", ".", "e5",
                              "n", "i", "1.2.3", "1e+-5" })
    {
        const auto ours = StateText::readNumber (text);
        const auto juces = juce::String (text).getDoubleValue();
        EXPECT_EQ (std::memcmp (&ours, &juces, sizeof (double)), 0) << text << ": " << ours << " against " << juces;
    }

    for (const char* text : { "nan", "-NaN", "nan-66.0" })
        EXPECT_TRUE (std::isnan (StateText::readNumber (text))) << text;
    EXPECT_EQ (StateText::readNumber ("-Infinity"), -std::numeric_limits<double>::infinity());
}
