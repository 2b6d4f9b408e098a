// Golden renders of the amp head and the saturator: cheaper processing must leave their output as it
// was, within -100 dB of the signal. Run with THARNOKE_PRINT_GOLDEN=1 to print fresh values.

#include "engine/dsp/AmpHead.h"
#include "engine/dsp/TriBandSaturator.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace
{
// 24000 samples is half a second at 48 kHz: four notes of 6000 samples each.
constexpr int renderLength = 24000;
// Probe positions spread over all four notes, from early in the first attack to the very last
// sample.
constexpr std::array<int, 8> probes{7, 480, 1999, 5003, 9001, 14000, 19997, 23999};

/** Half a second of plucked bass notes at 48 kHz: harmonics with a sharp attack and decay. */
std::vector<float> bassNotes()
{
    std::vector<float> x (renderLength);
    const double notes[] = {41.2, 55.0, 82.4, 110.0};
    for (int i = 0; i < renderLength; ++i)
    {
        // i / 6000 picks the note, 0 to 3, and t restarts at each note so every note gets its own
        // attack and decay.
        const int note = i / 6000;
        const double t = (i % 6000) / 48000.0;
        double v = 0.0;
        for (int h = 1; h <= 6; ++h)
            v += std::sin (2.0 * 3.141592653589793 * notes[note] * h * t) / h;
        // The linear attack reaches 1 at t = 0.5 ms (24 samples) and exp(-6t) then decays, down to
        // about 0.22 by the end of a note at t = 0.125 s.
        x[(size_t) i] = (float) (0.5 * v * std::exp (-t * 6.0) * std::min (1.0, t * 2000.0));
    }
    return x;
}

struct Golden
{
    // RMS of the whole render plus the output at each probe position, in probe order.
    double rms;
    std::array<float, probes.size()> samples;
};

/** Renders in blocks of 67 samples (not a power of two, so block edges fall everywhere). */
std::vector<float> render (const std::function<void (const float*, float*, int)>& process)
{
    const auto input = bassNotes();
    std::vector<float> out (input.size());
    for (int start = 0; start < renderLength; start += 67)
    {
        // 24000 = 358 x 67 + 14, so the final call gets a 14-sample block.
        const int n = std::min (67, renderLength - start);
        process (input.data() + start, out.data() + start, n);
    }
    return out;
}

void check (const char* name, const std::vector<float>& out, const Golden& golden)
{
    double sum = 0.0, peak = 0.0;
    for (float v : out)
    {
        sum += (double) v * v;
        peak = std::max (peak, (double) std::abs (v));
    }
    const double rms = std::sqrt (sum / (double) out.size());

    // With the variable set, each case prints a line in the form of the tables below and returns
    // without checking, so the test passes while printing.
    if (std::getenv ("THARNOKE_PRINT_GOLDEN") != nullptr)
    {
        std::printf ("        { %.9g, {", rms);
        for (size_t i = 0; i < probes.size(); ++i)
            std::printf ("%s %.9gf", i == 0 ? "" : ",", out[(size_t) probes[i]]);
        std::printf (" } }, // %s\n", name);
        return;
    }

    SCOPED_TRACE (name);
    // Probe samples may differ by 1e-5 of the peak (-100 dB); the RMS may differ by 1e-5 of the
    // stored RMS.
    const double tolerance = 1.0e-5 * peak;
    EXPECT_NEAR (rms, golden.rms, 1.0e-5 * golden.rms);
    for (size_t i = 0; i < probes.size(); ++i)
        EXPECT_NEAR (out[(size_t) probes[i]], golden.samples[i], tolerance) << "sample " << probes[i];
}
} // namespace

TEST (ToneCoreGolden, AmpHeadRendersAsBefore)
{
    // Entries must follow the loop order, voicing outer and drives 0, 0.5 and 0.95 inner; the
    // trailing comments are the names check prints.
    const std::vector<Golden> golden = {
        {0.117897438,
         {0.00284027797f, -0.0340254419f, -0.0684035942f, 0.0463980101f, 0.0138260499f, 0.0895473287f, 0.0914343596f,
          -0.012536753f}}, // voicing 0 drive 0.000000
        {0.112238899,
         {0.00394776836f, -0.0748802647f, -0.101809308f, 0.00945016276f, -0.0313704237f, 0.0881722346f, 0.117631741f,
          -0.0608096607f}}, // voicing 0 drive 0.500000
        {0.132898823,
         {0.0157893039f, -0.133742929f, -0.142112687f, -0.142929971f, -0.146475643f, 0.047166463f, 0.122710116f,
          -0.160389513f}}, // voicing 0 drive 0.950000
        {0.0847648976,
         {0.00337330066f, -0.03709656f, -0.0559813455f, 0.0449940786f, 0.0127630318f, 0.0101327123f, -0.00704011368f,
          -0.0316489935f}}, // voicing 1 drive 0.000000
        {0.0978263183,
         {0.00892670546f, -0.0943789482f, -0.102859296f, 0.0891174972f, 0.00753808813f, -0.043099165f, -0.0540714115f,
          -0.0899116471f}}, // voicing 1 drive 0.500000
        {0.123825661,
         {0.0569903776f, -0.117809333f, -0.122068979f, 0.119913213f, -0.115272336f, -0.13813071f, -0.133783191f,
          -0.127577856f}}, // voicing 1 drive 0.950000
        {0.202476228,
         {0.00237824023f, 0.295673162f, -0.0325167924f, 0.121060468f, 0.167082116f, -0.0384456478f, -0.0107794721f,
          0.0788890645f}}, // voicing 2 drive 0.000000
        {0.170820005,
         {0.00240680063f, 0.281936377f, -0.0416154973f, 0.137725323f, 0.173366025f, -0.0475162268f, 0.00555723673f,
          0.107589461f}}, // voicing 2 drive 0.500000
        {0.156953732,
         {0.000534681836f, 0.13081269f, -0.12575987f, 0.172935843f, 0.174568623f, -0.0877618492f, 0.0476320162f,
          0.159187853f}}, // voicing 2 drive 0.950000
    };

    int index = 0;
    for (int voicing = 0; voicing < AmpHead::numVoicings; ++voicing)
        for (float drive : {0.0f, 0.5f, 0.95f})
        {
            // A fresh amp for each case keeps filter state from one render out of the next; 256 as
            // the block size covers the 67-sample blocks.
            AmpHead amp;
            amp.prepare (48000.0, 256);
            amp.setVoicing (voicing);
            AmpSettings settings;
            settings.drive = drive;
            // Full wet mix only for the 0.95 drive; the other drives render at 0.6.
            settings.mix = drive > 0.9f ? 1.0f : 0.6f;
            settings.treble = 0.8f;
            amp.setParameters (settings);
            amp.reset();

            const auto out = render ([&] (const float* in, float* o, int n) { amp.process (in, o, n); });
            const auto name = "voicing " + std::to_string (voicing) + " drive " + std::to_string (drive);
            // Stops the test before the table is read past its end if the loops make more cases
            // than it has entries.
            ASSERT_LT (index, (int) golden.size());
            check (name.c_str(), out, golden[(size_t) index]);
            ++index;
        }
}

TEST (ToneCoreGolden, SaturatorRendersAsBefore)
{
    const std::vector<Golden> golden = {
        {0.314462979,
         {0.0016643554f, 0.142445073f, -0.224748895f, 0.268047988f, 0.168121576f, 0.26360023f, 0.202225193f,
          -0.0278687924f}}, // type 0 drive 0.200000
        {0.319164611,
         {0.00204975903f, 0.135993809f, -0.259192944f, 0.302666008f, 0.177535176f, 0.232425719f, 0.251180351f,
          -0.00803869963f}}, // type 0 drive 0.900000
        {0.296928262,
         {0.00162659213f, 0.134274974f, -0.223217368f, 0.249969006f, 0.139447823f, 0.23909387f, 0.166858241f,
          -0.0397664756f}}, // type 1 drive 0.200000
        {0.271662098,
         {0.00174668059f, 0.139023185f, -0.227633655f, 0.256009758f, 0.130710751f, 0.209152997f, 0.177202091f,
          -0.0426629037f}}, // type 1 drive 0.900000
        {0.294198368,
         {0.00162417069f, 0.145568699f, -0.216415346f, 0.254254162f, 0.147312358f, 0.248933762f, 0.174560651f,
          -0.0384403169f}}, // type 2 drive 0.200000
        {0.263209303,
         {0.0019229278f, 0.133408964f, -0.243477255f, 0.270433575f, 0.131972939f, 0.167182162f, 0.211483881f,
          -0.0306922793f}}, // type 2 drive 0.900000
    };

    int index = 0;
    // Three types times two drives, matching the six table entries in order.
    for (int type = 0; type < 3; ++type)
        for (float drive : {0.2f, 0.9f})
        {
            TriBandSaturator saturator;
            saturator.prepare (48000.0, 256);
            SaturationSettings settings;
            settings.enabled = true;
            settings.type = type;
            // The bands get scaled drives: drive 0.9 gives low 0.45, mid 0.9 and high 0.72.
            settings.lowDrive = drive * 0.5f;
            settings.midDrive = drive;
            settings.highDrive = drive * 0.8f;
            saturator.setParameters (settings);
            saturator.reset();

            const auto out = render (
                [&] (const float* in, float* o, int n)
                {
                    // The saturator works in place, so each block is copied to the output first.
                    std::copy (in, in + n, o);
                    saturator.process (o, n);
                });
            const auto name = "type " + std::to_string (type) + " drive " + std::to_string (drive);
            ASSERT_LT (index, (int) golden.size());
            check (name.c_str(), out, golden[(size_t) index]);
            ++index;
        }
}
