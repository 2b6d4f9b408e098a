// Golden renders of the whole processor: the start sound and the costliest chain (every unit on, two-second
// stereo responses in both cabinet slots), with a neutral and with a shaped equaliser. Cheaper processing must leave the output as it was, within
// -100 dB of the signal. THARNOKE_PRINT_GOLDEN=1 prints fresh values; THARNOKE_DUMP_GOLDEN=<folder> also
// writes the raw renders there (32-bit floats, left then right) for sample-by-sample comparison.

#include "tests/ProcessorRender.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
using namespace processor_render;

// Eight sample indices spread across the 72000-sample render, ending at its last sample, 71999.
constexpr std::array<int, 8> probes{11, 4801, 12007, 23999, 36001, 47993, 60013, 71999};

struct Golden
{
    // RMS of each channel over the whole render.
    std::array<double, 2> rms;
    // Output values at the probe indices, one row per channel.
    std::array<std::array<float, probes.size()>, 2> samples;
};

void check (const char* name, const juce::AudioBuffer<float>& out, const Golden& golden)
{
    // When the dump variable is set, both channels are written raw, left then right, before any
    // check runs.
    if (const char* folder = std::getenv ("THARNOKE_DUMP_GOLDEN"))
    {
        juce::FileOutputStream stream (juce::File (folder).getChildFile (juce::String (name) + ".f32"));
        // Seeks to the start and truncates, so an old dump of the same name is replaced rather
        // than appended to.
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
            // One peak across both channels, which scales the probe tolerance.
            peak = std::max (peak, std::abs (v));
        }
        rms[(size_t) c] = std::sqrt (sum / renderLength);
    }

    // Print mode returns before the checks, so it never fails and only emits lines in the form of
    // the cases table.
    if (std::getenv ("THARNOKE_PRINT_GOLDEN") != nullptr)
    {
        // %.9g gives enough digits to round-trip a float.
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
    // Guards against a silent render, which would make the tolerance near zero and the test
    // meaningless.
    ASSERT_GT (peak, 0.01);
    // 1e-5 of the peak is -100 dB, and the RMS is checked to 1e-5 of its own golden value.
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
    // One two-second response file serves both cabinet slots in the all-on cases.
    const auto response = writeTwoSecondResponse (responseFile.getFile());

    const auto allOn = [&response] (TharnokeProcessor& p) { switchAllOn (p, response); };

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
             shapeEq (p);
         },
         {{0.188034029, 0.190360799},
          {{{-2.4831661e-06f, -0.176110417f, 0.0419090055f, 0.0517951548f, -0.00581098814f, -0.0482945442f,
             0.144118726f, -0.138322487f},
            {2.08333586e-06f, -0.198857829f, 0.0798302144f, 0.0319139138f, 0.185325414f, -0.212179124f,
             0.0473736823f, -0.186071411f}}}}},
    };

    // render builds a fresh processor for each case, so the cases do not affect one another.
    for (const auto& c : cases)
        check (c.name, render (c.configure), c.golden);
}
