// Plays the processor live through a JACK device, the app's own device layer, and reports xruns and the time
// each callback takes against the block's duration.
// usage: tharnoke_live [--seconds N] [--state FILE | --preset NAME | --worst-case] [--warm-up S] [--check]
// The server is JACK's default one, or the one named by JACK_DEFAULT_SERVER.

#include "engine/TharnokeProcessor.h"
#include "tools/live/CallbackStatistics.h"
#include "tools/live/LiveSound.h"
#include "tools/live/TimedPlayerCallback.h"

#include <iostream>

namespace
{
constexpr const char* usage =
    "usage: tharnoke_live [--seconds N] [--state FILE | --preset NAME | --worst-case] [--warm-up S] [--check]";

// By default the run lasts ten seconds, skips one second of warm-up, and plays the Init sound.
struct Options
{
    double seconds = 10.0;
    double warmUpSeconds = 1.0;
    juce::String stateFile, presetName;
    bool worstCase = false;
    bool check = false;
};

// Fails on an unknown argument, on a value flag left without a value at the end, or on more than
// one sound. Numbers are clamped, so --seconds 0 becomes 0.5 and --warm-up 100 becomes 60.
bool parse (const juce::StringArray& args, Options& options)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--seconds" && hasValue)
            options.seconds = juce::jlimit (0.5, 86400.0, args[++i].getDoubleValue());
        else if (args[i] == "--warm-up" && hasValue)
            options.warmUpSeconds = juce::jlimit (0.0, 60.0, args[++i].getDoubleValue());
        else if (args[i] == "--state" && hasValue)
            options.stateFile = args[++i];
        else if (args[i] == "--preset" && hasValue)
            options.presetName = args[++i];
        else if (args[i] == "--worst-case")
            options.worstCase = true;
        else if (args[i] == "--check")
            options.check = true;
        else
            return false;
    }
    // Choosing no sound is allowed; main then keeps the processor's Init sound.
    const int sounds = (options.stateFile.isNotEmpty() ? 1 : 0) + (options.presetName.isNotEmpty() ? 1 : 0)
                       + (options.worstCase ? 1 : 0);
    return sounds <= 1;
}

/** Opens the JACK server's system ports (or the first client offering ports), two in and two out. */
juce::String openJack (juce::AudioDeviceManager& devices)
{
    juce::AudioIODeviceType* jack = nullptr;
    for (auto* type : devices.getAvailableDeviceTypes())
        if (type->getTypeName() == "JACK")
            jack = type;
    if (jack == nullptr)
        return "this build offers no JACK devices";

    // Devices are scanned before their names are listed; no output names means no server answered.
    jack->scanForDevices();
    const auto inputs = jack->getDeviceNames (true);
    const auto outputs = jack->getDeviceNames (false);
    if (outputs.isEmpty())
        return "no JACK server is running";

    devices.setCurrentAudioDeviceType ("JACK", false);
    auto setup = devices.getAudioDeviceSetup();
    // Prefers a client named system, else the first name; for example, outputs {a, system} picks
    // system.
    const auto pick = [] (const juce::StringArray& names) { return names.contains ("system") ? "system" : names[0]; };
    setup.outputDeviceName = pick (outputs);
    // Without capture ports the input stays empty, and the callback then plays the test signal in
    // its place.
    setup.inputDeviceName = inputs.isEmpty() ? juce::String() : pick (inputs);
    // Default channels are turned off so that exactly the first two inputs and outputs are
    // enabled.
    setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
    setup.inputChannels.clear();
    setup.outputChannels.clear();
    setup.inputChannels.setRange (0, 2, true);
    setup.outputChannels.setRange (0, 2, true);
    const auto error = devices.setAudioDeviceSetup (setup, false);
    if (error.isNotEmpty())
        return error;
    // An empty error alone is not taken as proof that a device opened, so the current device is
    // checked too.
    return devices.getCurrentAudioDevice() != nullptr ? juce::String() : "the JACK device did not open";
}

/** The worst case's response lives here for the run. */
struct ScratchFolder
{
    // Removes the folder and anything written into it when main returns, on every exit path after
    // it is constructed.
    ~ScratchFolder() { folder.deleteRecursively(); }

    // A name not yet taken in the temporary directory; the folder itself is created only for the
    // worst case.
    const juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tharnoke-live", {});
};

/** Polls the processor's meters while the device plays, and ends the message loop after the run. */
class RunWatch : private juce::Timer
{
public:
    RunWatch (TharnokeProcessor& p, juce::AudioIODevice& d, double seconds)
        : processor (p)
        , device (d)
        , startMs (juce::Time::getMillisecondCounterHiRes())
        , endMs (startMs + 1000.0 * seconds)
    {
        // Peaks and xruns are sampled every 20 ms, so the run ends within one tick of endMs.
        startTimer (20);
    }

    float outputPeak = 0.0f, inputPeak = 0.0f;
    /** When in the run the device's xrun count grew (the first few), to tell start-up glitches from steady ones. */
    juce::StringArray xrunTimes;
    static constexpr int maxXrunTimes = 12;

private:
    void timerCallback() override
    {
        outputPeak = juce::jmax (outputPeak, processor.outputPeak.load());
        inputPeak = juce::jmax (inputPeak, processor.inputPeak.load());
        const auto now = juce::Time::getMillisecondCounterHiRes();
        // Every xrun found in this tick is stamped with this tick's time until twelve are kept.
        // xrunsSeen still advances past the cap, so later ticks do not stamp them again.
        for (const auto xruns = device.getXRunCount(); xrunsSeen < xruns; ++xrunsSeen)
            if (xrunTimes.size() < maxXrunTimes)
                xrunTimes.add (juce::String ((now - startMs) / 1000.0, 2) + " s");
        if (now >= endMs)
        {
            stopTimer();
            // Makes runDispatchLoop in main return, and the report follows.
            juce::MessageManager::getInstance()->stopDispatchLoop();
        }
    }

    TharnokeProcessor& processor;
    juce::AudioIODevice& device;
    const double startMs, endMs;
    int xrunsSeen = 0;
};

juce::String milliseconds (double seconds, double blockSeconds)
{
    // For example, 2 ms of a 5.333 ms block prints "2.000 ms (37.5 %)".
    return juce::String (1000.0 * seconds, 3) + " ms (" + juce::String (100.0 * seconds / blockSeconds, 1) + " %)";
}

juce::String decibels (float gain)
{
    // A zero peak prints as -150 dBFS rather than minus infinity.
    return juce::String (juce::Decibels::gainToDecibels (gain, -150.0f), 1) + " dBFS";
}

juce::String spreadText (const CallbackStatistics::Spread& spread, double blockSeconds)
{
    return "median " + milliseconds (spread.median, blockSeconds) + ", 99.9th percentile "
           + milliseconds (spread.perMille999, blockSeconds) + ", max " + milliseconds (spread.maximum, blockSeconds);
}
} // namespace

int main (int argc, char** argv)
{
    // Sets up the message manager that RunWatch's timer and the dispatch loop rely on.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    Options options;
    if (! parse (args, options))
    {
        std::cerr << usage << std::endl;
        // Usage and setup errors exit with 2; a failed check exits with 1.
        return 2;
    }

    TharnokeProcessor processor;
    ScratchFolder scratch;
    // A relative state path resolves against the working directory.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    juce::String soundName = "Init", error;
    if (options.stateFile.isNotEmpty())
    {
        soundName = "state " + options.stateFile;
        error = LiveSound::applyStateFile (processor, cwd.getChildFile (options.stateFile));
    }
    else if (options.presetName.isNotEmpty())
    {
        soundName = "preset " + options.presetName;
        error = LiveSound::applyPreset (processor, options.presetName);
    }
    else if (options.worstCase)
    {
        soundName = "worst case (every unit on, two 2 s responses)";
        scratch.folder.createDirectory();
        error = LiveSound::applyWorstCase (processor, scratch.folder);
    }
    if (error.isNotEmpty())
    {
        std::cerr << error << std::endl;
        return 2;
    }

    juce::AudioDeviceManager devices;
    error = openJack (devices);
    if (error.isNotEmpty())
    {
        std::cerr << "cannot open JACK: " << error << std::endl;
        return 2;
    }
    // Not null here, since openJack reports an error whenever no current device exists.
    auto* device = devices.getCurrentAudioDevice();
    const auto deviceName = device->getName();
    const double rate = device->getCurrentSampleRate();
    const int block = device->getCurrentBufferSizeSamples();
    // For example, 256 frames at 48 kHz gives 5.333 ms.
    const double blockSeconds = block / rate;

    juce::AudioProcessorPlayer player;
    player.setProcessor (&processor);
    TimedPlayerCallback timed (player, options.seconds);
    // From here on, the device thread calls timed, which times the player's processing of each
    // block.
    devices.addAudioCallback (&timed);

    RunWatch watch (processor, *device, options.seconds);
    // Blocks until RunWatch stops the loop after the requested seconds.
    juce::MessageManager::getInstance()->runDispatchLoop();

    // Xruns are read while the device is still open.
    const int xruns = device->getXRunCount();
    // The callback is detached before the device closes, so no callback writes times while
    // getTimes reads them below.
    devices.removeAudioCallback (&timed);
    devices.closeAudioDevice();
    player.setProcessor (nullptr);

    const int callbacks = timed.getCallbackCount();
    // For example, 10 s of 5.333 ms blocks expects 1875 callbacks.
    const int expected = (int) (options.seconds / blockSeconds);
    // The warm-up becomes a count of whole blocks to leave out; 1 s of 5.333 ms blocks skips the
    // first 187.
    const CallbackStatistics times (timed.getTimes ((int) (options.warmUpSeconds / blockSeconds)));

    std::cout << "device: JACK " << deviceName << ", " << rate << " Hz, " << block << " frames ("
              << juce::String (1000.0 * blockSeconds, 3) << " ms)\n"
              << "sound: " << soundName << "\n"
              << "run: " << options.seconds << " s, " << callbacks << " callbacks (" << expected << " expected), "
              << timed.getTestSignalCount() << " with the test signal in place of a silent capture\n"
              << "xruns: " << xruns
              << (watch.xrunTimes.isEmpty() ? "" : " (at " + watch.xrunTimes.joinIntoString (", ")
                                                           + (xruns > watch.xrunTimes.size() ? ", ...)" : ")"))
              << "\n"
              << "callbacks after the first " << options.warmUpSeconds << " s: " << times.count << ", " << times.waited
              << " of them waited\n"
              << "  wall time: " << spreadText (times.wall, blockSeconds) << " of the block\n"
              << "  CPU time:  " << spreadText (times.cpu, blockSeconds) << " of the block\n"
              << "  computed:  " << spreadText (times.computed, blockSeconds) << " of the block (each callback's "
              << "smaller time; " << times.cpuBeyondWall << " read more CPU than wall time)\n"
              << "meters: input peak " << decibels (watch.inputPeak) << ", output peak " << decibels (watch.outputPeak)
              << std::endl;

    if (! options.check)
        return 0;

    // An xrun fails the check unless the run shows the processor had no part in it: it computed within its block
    // (99.9th percentile of the computed time; a single stalled virtual processor inflates even the CPU time of one
    // callback) and no callback waited. Then the server or the callback thread woke late, which a shared or
    // virtual machine does now and then whatever the client does.
    juce::StringArray failures;
    // Fewer than 90 % of the expected callbacks fails; 1875 expected needs at least 1687.
    if (callbacks < expected * 9 / 10)
        failures.add ("audio did not flow: " + juce::String (callbacks) + " of " + juce::String (expected)
                      + " callbacks");
    // An output peak below 0.001, that is -60 dBFS, counts as no sound.
    if (watch.outputPeak < 1.0e-3f)
        failures.add ("the output meter did not move");
    // A processor that kept up turns any xruns into a note instead of a failure.
    const bool processorKeptUp = times.computed.perMille999 < blockSeconds && times.waited == 0;
    if (times.computed.perMille999 >= blockSeconds)
        failures.add ("one callback in a thousand needed " + milliseconds (times.computed.perMille999, blockSeconds)
                      + " of CPU time or more");
    if (times.waited > 0)
        failures.add (juce::String (times.waited) + " callbacks waited inside the audio callback");
    if (xruns > 0 && ! processorKeptUp)
        failures.add (juce::String (xruns) + " xruns");
    else if (xruns > 0)
        std::cout << "note: " << xruns << " xruns while the processor computed within its block and never waited: "
                  << "the machine woke the server or the callback thread late\n";

    for (auto& f : failures)
        std::cout << "FAILED: " << f << "\n";
    std::cout << (failures.isEmpty() ? "live check passed" : "live check failed") << std::endl;
    // Exits with 0 only when no failure was recorded.
    return failures.isEmpty() ? 0 : 1;
}
