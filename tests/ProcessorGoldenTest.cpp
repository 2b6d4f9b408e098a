// Golden renders of the whole processor: the start sound and the costliest chain (every unit on, two-second
// stereo responses in both cabinet slots), with a neutral and with a shaped equaliser. Cheaper processing must leave the output as it was, within
// -100 dB of the signal. THARNOKE_PRINT_GOLDEN=1 prints fresh values; THARNOKE_DUMP_GOLDEN=<folder> also
// writes the raw renders there (32-bit floats, left then right) for sample-by-sample comparison.

#include "engine/TharnokeProcessor.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int renderLength = 72000;
constexpr int preparedBlock = 512;
constexpr std::array<int, 6> blockCycle{512, 67, 300, 1, 512, 256};
constexpr std::array<int, 8> probes{11, 4801, 12007, 23999, 36001, 47993, 60013, 71999};

struct Golden
{
    std::array<double, 2> rms;
    std::array<std::array<float, probes.size()>, 2> samples;
};

/** Plucked bass notes with a sharp attack and decay, a little different on the right. */
juce::AudioBuffer<float> bassNotes()
{
    juce::AudioBuffer<float> x (2, renderLength);
    const double notes[] = {41.2, 61.7, 82.4, 110.0, 55.0, 73.4};
    for (int i = 0; i < renderLength; ++i)
    {
        const int note = i / 12000;
        const double t = (i % 12000) / rate;
        double v = 0.0;
        for (int h = 1; h <= 7; ++h)
            v += std::sin (2.0 * 3.141592653589793 * notes[note] * h * t) / h;
        const double envelope = std::exp (-t * 4.0) * std::min (1.0, t * 2000.0);
        x.setSample (0, i, (float) (0.6 * v * envelope));
        x.setSample (1, i, (float) (0.5 * v * envelope));
    }
    return x;
}

/** A decaying stereo noise response of two seconds, the same on every run. */
juce::File writeTwoSecondResponse (const juce::File& file)
{
    juce::AudioBuffer<float> ir (2, (int) (2.0 * rate));
    juce::Random random (7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < ir.getNumSamples(); ++i)
            ir.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * std::exp (-3.0f * (float) i / (float) rate));

    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    if (auto writer = std::unique_ptr<juce::AudioFormatWriter> (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0)))
    {
        stream.release();
        writer->writeFromAudioSampleBuffer (ir, 0, ir.getNumSamples());
    }
    return file;
}

void set (TharnokeProcessor& p, const char* id, float value)
{
    auto* param = p.parameters.getParameter (id);
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

/** Renders in blocks of changing size, so block and sub-block edges fall everywhere. */
juce::AudioBuffer<float> render (const std::function<void (TharnokeProcessor&)>& configure)
{
    TharnokeProcessor processor;
    configure (processor);
    processor.setPlayConfigDetails (2, 2, rate, preparedBlock);
    processor.prepareToPlay (rate, preparedBlock);

    const auto input = bassNotes();
    juce::AudioBuffer<float> out (2, renderLength);
    juce::MidiBuffer midi;
    size_t cycle = 0;
    for (int start = 0; start < renderLength;)
    {
        const int n = std::min (blockCycle[cycle++ % blockCycle.size()], renderLength - start);
        juce::AudioBuffer<float> block (2, n);
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, input, c, start, n);
        processor.processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, start, block, c, 0, n);
        start += n;
    }
    return out;
}

void check (const char* name, const juce::AudioBuffer<float>& out, const Golden& golden)
{
    if (const char* folder = std::getenv ("THARNOKE_DUMP_GOLDEN"))
    {
        juce::FileOutputStream stream (juce::File (folder).getChildFile (juce::String (name) + ".f32"));
        stream.setPosition (0);
        stream.truncate();
        for (int c = 0; c < 2; ++c)
            stream.write (out.getReadPointer (c), sizeof (float) * (size_t) renderLength);
    }

    std::array<double, 2> rms{};
    double peak = 0.0;
    for (int c = 0; c < 2; ++c)
    {
        double sum = 0.0;
        for (int i = 0; i < renderLength; ++i)
        {
            const double v = out.getSample (c, i);
            sum += v * v;
            peak = std::max (peak, std::abs (v));
        }
        rms[(size_t) c] = std::sqrt (sum / renderLength);
    }

    if (std::getenv ("THARNOKE_PRINT_GOLDEN") != nullptr)
    {
        std::printf ("        { { %.9g, %.9g }, {", rms[0], rms[1]);
        for (int c = 0; c < 2; ++c)
        {
            std::printf ("%s {", c == 0 ? "" : ",");
            for (size_t i = 0; i < probes.size(); ++i)
                std::printf ("%s %.9gf", i == 0 ? "" : ",", out.getSample (c, probes[i]));
            std::printf (" }");
        }
        std::printf (" } }, // %s\n", name);
        return;
    }

    SCOPED_TRACE (name);
    ASSERT_GT (peak, 0.01);
    const double tolerance = 1.0e-5 * peak;
    for (size_t c = 0; c < 2; ++c)
    {
        EXPECT_NEAR (rms[c], golden.rms[c], 1.0e-5 * golden.rms[c]) << "channel " << c;
        for (size_t i = 0; i < probes.size(); ++i)
            EXPECT_NEAR (out.getSample ((int) c, probes[i]), golden.samples[c][i], tolerance)
                << "channel " << c << " sample " << probes[i];
    }
}
} // namespace

TEST (ProcessorGolden, StartSoundAndCostliestChainRenderAsBefore)
{
    juce::TemporaryFile responseFile (".wav");
    const auto response = writeTwoSecondResponse (responseFile.getFile());

    const auto allOn = [&response] (TharnokeProcessor& p)
    {
        for (auto* id : {"ampOn", "satOn", "cabOn", "cabBOn", "eqOn", "subOn", "subSplit", "expanderOn", "gateOn",
                         "limitOn"})
            set (p, id, 1.0f);
        set (p, "expander", 50.0f);
        for (int slot = 0; slot < 2; ++slot)
            ASSERT_TRUE (p.loadImpulseResponse (slot, response));
    };

    const struct
    {
        const char* name;
        std::function<void (TharnokeProcessor&)> configure;
        Golden golden;
    } cases[] = {
        {"start-sound", [] (TharnokeProcessor&) {},
         {{0.143054488, 0.143054488},
          {{{0.0052494281f, 0.174867332f, -0.118491895f, -0.135882452f, -0.173713267f, 0.142792031f, 0.110787377f,
             -0.0486452878f},
            {0.0052494281f, 0.174867332f, -0.118491895f, -0.135882452f, -0.173713267f, 0.142792031f, 0.110787377f,
             -0.0486452878f}}}}},
        {"all-on", allOn,
         {{0.200497899, 0.200057725},
          {{{-1.74569032e-05f, -0.180541709f, 0.0231030863f, 0.0703089535f, 0.00448413286f, -0.0872871652f,
             0.187526196f, -0.165994614f},
            {7.96983659e-06f, -0.205997124f, 0.0909407213f, 0.0509709306f, 0.177562058f, -0.202301234f,
             0.00303702243f, -0.170286685f}}}}},
        {"all-on-shaped-eq",
         [&allOn] (TharnokeProcessor& p)
         {
             allOn (p);
             for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>> {
                      {"eqHpf", 45.0f}, {"eqLpf", 7000.0f}, {"eqLowGain", 4.0f}, {"eqLmGain", -5.0f},
                      {"eqHmGain", 6.0f}, {"eqHighGain", -3.0f}})
                 set (p, id, value);
         },
         {{0.188034029, 0.190360799},
          {{{-2.4831661e-06f, -0.176110417f, 0.0419090055f, 0.0517951548f, -0.00581098814f, -0.0482945442f,
             0.144118726f, -0.138322487f},
            {2.08333586e-06f, -0.198857829f, 0.0798302144f, 0.0319139138f, 0.185325414f, -0.212179124f,
             0.0473736823f, -0.186071411f}}}}},
    };

    for (const auto& c : cases)
        check (c.name, render (c.configure), c.golden);
}
