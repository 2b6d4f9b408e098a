/*
 * Checks the atmosphere layer's seeded particles, its per-tick update of level, shade, flash and
 * particle motion, its obstacle fade, the vignette and glow images it builds on layout, and its
 * painting; it also checks the grain overlay's tile size and painting. Numeric tests feed peaks
 * through update and compare the fields with the formulas restated here. Painting tests paint the
 * component, draw an expected image layer by layer with the same opacities, and compare pixels
 * within a small tolerance. Tests that paint keep theme resources alive for their whole body.
 */
#include "UiTestSupport.h"

#include "ui/Atmosphere.h"
#include "ui/GrainOverlay.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Converts decibels to a linear peak: 0 dB gives 1, -8 dB about 0.398 and -31 dB about 0.028.
float decibelsToPeak (float db) { return std::pow (10.0f, db / 20.0f); }

/** The grain at a size, on a texture, moved by the offsets. */
void placeGrain (tn::ui::GrainOverlay& grain, juce::Rectangle<int> size, int texture, juce::Point<int> offset)
{
    grain.setBounds (size);
    grain.textureIndex = texture;
    grain.offsetX = offset.x;
    grain.offsetY = offset.y;
}
} // namespace

TEST (Atmosphere, ParticlesComeFromTheSeededSequence)
{
    tn::ui::Atmosphere atmosphere;
    // A generator seeded like the atmosphere's replays its draws in the same order, six per
    // particle: x, y, two draws whose product shapes the size, then drift, speed and phase.
    juce::Random random (2049);
    ASSERT_EQ (atmosphere.particles.size(), 110u);
    for (size_t i = 0; i < 2; ++i)
    {
        const auto& p = atmosphere.particles[i];
        EXPECT_FLOAT_EQ (p.x, random.nextFloat());
        EXPECT_FLOAT_EQ (p.y, random.nextFloat());
        const auto r3 = random.nextFloat(), r4 = random.nextFloat();
        // A product of two uniform draws is weighted towards small values, and it keeps the size
        // between 0.25 and 1.
        EXPECT_FLOAT_EQ (p.size, 0.25f + 0.75f * r3 * r4);
        EXPECT_FLOAT_EQ (p.drift, (random.nextFloat() - 0.5f) * 6e-4f);
        EXPECT_FLOAT_EQ (p.speed, 6e-4f + random.nextFloat() * 0.0014f);
        EXPECT_FLOAT_EQ (p.phase, random.nextFloat() * 6.2831855f);
    }
    for (const auto& p : atmosphere.particles)
    {
        EXPECT_GE (p.size, 0.25f);
        EXPECT_LE (p.size, 1.0f);
    }
}

TEST (Atmosphere, SilenceSettlesTheVeilAndKeepsParticlesRisingSlowly)
{
    tn::ui::Atmosphere atmosphere;
    const auto before = atmosphere.particles[0];
    atmosphere.update (0.0f, false, false);

    EXPECT_FLOAT_EQ (atmosphere.level, 0.0f);
    // One silent update moves the shade 5 % of the way from 0.2 to 0.17, which gives 0.1985.
    EXPECT_FLOAT_EQ (atmosphere.shade, 0.2f + (0.17f - 0.2f) * 0.05f);
    const auto& p = atmosphere.particles[0];
    // A particle rises by 0.35 times its speed, scaled from 0.4 for the smallest particle up to
    // 1.0 for the largest.
    EXPECT_NEAR (before.y - p.y, 0.35f * before.speed * (0.6f * before.size + 0.4f), 1e-7f); // k = 0.35

    for (int i = 0; i < 400; ++i)
        atmosphere.update (0.0f, false, false);
    EXPECT_NEAR (atmosphere.shade, 0.17f, 1e-4f);
    for (const auto& q : atmosphere.particles)
    {
        // After 400 ticks every particle is still inside the unit square, within a margin of 0.03.
        EXPECT_GE (q.y, -0.03f);
        EXPECT_LE (q.y, 1.03f);
        EXPECT_GE (q.x, -0.03f);
        EXPECT_LE (q.x, 1.03f);
    }
}

TEST (Atmosphere, LevelRisesFastAndFallsSlowly)
{
    tn::ui::Atmosphere atmosphere;
    atmosphere.update (decibelsToPeak (-8.0f), false, false);
    // At -8 dB the target is full scale, and a rising level covers 30 % of the distance each tick:
    // 0 + 0.3 × 1 = 0.3.
    EXPECT_NEAR (atmosphere.level, 0.3f, 1e-5f);
    atmosphere.update (decibelsToPeak (0.0f), false, false);
    // The next step covers 30 % of the remaining 0.7, which gives 0.51.
    EXPECT_NEAR (atmosphere.level, 0.3f + 0.7f * 0.3f, 1e-5f);

    const auto high = atmosphere.level;
    atmosphere.update (0.0f, false, false);
    // A falling level loses 3.5 % of its value per tick.
    EXPECT_NEAR (atmosphere.level, high * (1.0f - 0.035f), 1e-5f);

    // -54 dB and below is silence for the atmosphere; -31 dB is half way.
    tn::ui::Atmosphere half;
    half.update (decibelsToPeak (-31.0f), false, false);
    // -31 dB lies halfway between -54 and -8, so the target is 0.5 and the first step gives 0.15.
    EXPECT_NEAR (half.level, 0.3f * 0.5f, 1e-4f);
}

TEST (Atmosphere, OnsetsFlashUnlessQuiet)
{
    tn::ui::Atmosphere loud, quiet;
    // Both layers first reach the same level, so any difference afterwards comes only from the
    // onset and quiet arguments.
    for (auto* a : { &loud, &quiet })
        a->update (decibelsToPeak (-8.0f), false, false);

    loud.update (decibelsToPeak (-8.0f), true, false);
    // The flash strength grows with the level: 0.55 at silence, up to 1.0 at full level.
    EXPECT_NEAR (loud.flash, 0.55f + 0.45f * loud.level, 1e-6f);
    auto bright = 0;
    for (const auto& p : loud.particles)
        bright += p.brightness > 0.5f ? 1 : 0;
    EXPECT_GE (bright, 1);
    // An onset brightens a few particles, between one and five, not the whole field.
    EXPECT_LE (bright, 5);

    quiet.update (decibelsToPeak (-8.0f), true, true);
    EXPECT_EQ (quiet.flash, 0.0f);
    EXPECT_LT (quiet.level, 0.3f); // quiet pulls the target to zero
    for (const auto& p : quiet.particles)
        EXPECT_EQ (p.brightness, 0.0f);

    for (int i = 0; i < 60; ++i)
        loud.update (0.0f, false, false);
    EXPECT_EQ (loud.flash, 0.0f); // falls by 14 % a tick and stops below 0.002
}

TEST (Atmosphere, ParticlesFadeOverObstacles)
{
    tn::ui::Atmosphere atmosphere;
    // A 50 by 40 rectangle at (100, 100), with fade margin m = 18.
    atmosphere.obstacles = { { 100.0f, 100.0f, 50.0f, 40.0f } };
    const auto m = 18.0f;
    EXPECT_EQ (atmosphere.obstacleFade ({ 120.0f, 120.0f }, m), 0.0f);
    EXPECT_EQ (atmosphere.obstacleFade ({ 100.0f, 120.0f }, m), 0.0f); // on the edge
    // 9 px outside the left edge is half of the 18 px margin, so the fade is 0.5. Points on the
    // edge or inside give 0, and points 18 px or more outside give 1.
    EXPECT_NEAR (atmosphere.obstacleFade ({ 91.0f, 120.0f }, m), 0.5f, 1e-6f);
    EXPECT_EQ (atmosphere.obstacleFade ({ 100.0f - 18.0f, 120.0f }, m), 1.0f);
    EXPECT_EQ (atmosphere.obstacleFade ({ 300.0f, 300.0f }, m), 1.0f);
    atmosphere.obstacles.clear();
    // With no obstacles every point keeps full opacity.
    EXPECT_EQ (atmosphere.obstacleFade ({ 120.0f, 120.0f }, m), 1.0f);
}

TEST (Atmosphere, PaintsNothingBeforeItsFirstLayout)
{
    ui_test::ThemeResources theme;
    tn::ui::Atmosphere atmosphere;
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g (image);
        atmosphere.paint (g);
    }
    // Before any size is set there are no layer images, so painting leaves the blank image
    // untouched.
    EXPECT_EQ (ui_test::litPixels (image, image.getBounds()), 0);

    atmosphere.setSize (40, 40);
    // The cached layers are built smaller than the component and stretched when drawn: 40 by 40
    // gives 8 by 8 images.
    EXPECT_EQ (atmosphere.vignette.getBounds(), juce::Rectangle<int> (8, 8));
    EXPECT_EQ (atmosphere.glow.getBounds(), juce::Rectangle<int> (8, 8));

    atmosphere.setSize (1600, 624);
    // 1600 by 624 gives 266 by 104 images.
    EXPECT_EQ (atmosphere.vignette.getBounds(), juce::Rectangle<int> (266, 104));
    // The vignette darkens the corners, not the middle.
    EXPECT_GT (atmosphere.vignette.getPixelAt (0, 0).getAlpha(), 150);
    EXPECT_EQ (atmosphere.vignette.getPixelAt (141, 47).getAlpha(), 0);
}

TEST (GrainOverlay, TilesGrowOnlyAboveTheDesignWidth)
{
    tn::ui::GrainOverlay grain;
    // Up to 1600 wide the tile stays 256; above that it grows in proportion: 2400 / 1600 × 256 =
    // 384.
    for (const auto [width, tile] : { std::pair { 1000, 256 }, { 1600, 256 }, { 2400, 384 }, { 3200, 512 } })
    {
        grain.setSize (width, width / 2);
        EXPECT_EQ (grain.tileSize(), tile) << width;
    }
    bool self = true, children = true;
    // The overlay takes no mouse clicks, for itself or its children, so it never blocks the
    // controls beneath it.
    grain.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}

TEST (Atmosphere, FullSizeLayersMatchTheStretchedSmallOnes)
{
    ui_test::ThemeResources theme;
    tn::ui::Atmosphere atmosphere;
    atmosphere.setSize (1600, 624);
    // With no particles and no shade, the paint reduces to the stretched vignette and glow alone.
    atmosphere.particles.clear();
    atmosphere.shade = 0.0f;
    atmosphere.level = 1.0f; // glow at opacity 0.16
    atmosphere.slowLevel = 0.2f;

    const auto white = [] { return juce::Image (juce::Image::RGB, 1600, 624, true); };
    auto painted = white(), expected = white();
    for (auto* image : { &painted, &expected })
        juce::Graphics (*image).fillAll (juce::Colours::white);
    {
        juce::Graphics g (painted);
        atmosphere.paint (g);
    }
    {
        juce::Graphics g (expected);
        const auto area = atmosphere.getLocalBounds().toFloat();
        // The vignette's opacity is 0.5 (1 - slowLevel) + 0.3, here 0.7.
        g.setOpacity (0.5f * (1.0f - 0.2f) + 0.3f);
        g.drawImage (atmosphere.vignette, area);
        g.setOpacity (0.16f);
        g.drawImage (atmosphere.glow, area);
    }

    auto worst = 0;
    for (int y = 0; y < 624; y += 3)
        for (int x = 0; x < 1600; x += 3)
        {
            const auto a = painted.getPixelAt (x, y), b = expected.getPixelAt (x, y);
            // Every third pixel is sampled, and red and blue are compared.
            worst = juce::jmax (worst, std::abs (a.getRed() - b.getRed()), std::abs (a.getBlue() - b.getBlue()));
        }
    EXPECT_LE (worst, 3);
}

TEST (GrainOverlay, PaintsWhatTheTextureDrawnFaintlyPaints)
{
    ui_test::ThemeResources theme;
    tn::ui::GrainOverlay grain;
    placeGrain (grain, { 600, 300 }, 4, { 37, 201 });

    const auto grey = []
    {
        juce::Image image (juce::Image::ARGB, 600, 300, true);
        juce::Graphics (image).fillAll (juce::Colour (0xff807060));
        return image;
    };
    auto painted = grey(), expected = grey();
    {
        juce::Graphics g (painted);
        grain.paint (g);
    }
    {
        juce::Graphics g (expected);
        g.setOpacity (0.06f);
        // Tiles repeat every 256 px, starting at the negative offsets so that the overlay's offset
        // shifts the whole pattern.
        for (int y = -201; y < 300; y += 256)
            for (int x = -37; x < 600; x += 256)
                g.drawImageAt (tn::ui::Theme::grainTexture (4), x, y);
    }
    EXPECT_LE (ui_test::largestStep (painted, expected), 1); // a level where a run of the renderer starts

    // Pixels inside the hole stay exactly as they were, while pixels outside it still get the
    // grain.
    grain.hole = { 100, 50, 200, 100 }; // left to the layer beneath
    painted = grey();
    {
        juce::Graphics g (painted);
        grain.paint (g);
    }
    EXPECT_EQ (painted.getPixelAt (150, 100), juce::Colour (0xff807060));
    EXPECT_EQ (painted.getPixelAt (450, 100), expected.getPixelAt (450, 100));
}

TEST (Atmosphere, LayerWithTheGrainMatchesTheLayersDrawnOneByOne)
{
    ui_test::ThemeResources theme;
    tn::ui::GrainOverlay grain;
    placeGrain (grain, { 1600, 800 }, 2, { 90, 13 });
    tn::ui::Atmosphere atmosphere;
    atmosphere.setBounds (0, 64, 1600, 624);
    atmosphere.grain = &grain;
    // With the grain origin at the layer's position, the grain lines up with the overlay's own
    // coordinates.
    atmosphere.grainOrigin = atmosphere.getPosition();
    atmosphere.particles.clear();
    atmosphere.shade = 0.17f;
    atmosphere.level = 0.6f;
    atmosphere.slowLevel = 0.4f;
    atmosphere.flash = 0.3f;

    const auto page = []
    {
        juce::Image image (juce::Image::RGB, 1600, 624, true);
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff202020), 0.0f, 0.0f, juce::Colour (0xffe0d0c0),
                                                 1600.0f, 624.0f, false));
        g.fillAll();
        return image;
    };
    auto painted = page(), expected = page();
    {
        juce::Graphics g (painted);
        atmosphere.paint (g);
    }
    {
        juce::Graphics g (expected);
        const auto area = atmosphere.getLocalBounds().toFloat();
        // The shade fills first, as near-black with alpha from 0.17.
        g.fillAll (juce::Colour (0x020202).withAlpha (tn::ui::Theme::alphaByte (0.17f)));
        // The flash lowers the vignette's opacity: 0.5 × 0.6 + 0.3 - 0.15 × 0.3 = 0.555.
        g.setOpacity (0.5f * (1.0f - 0.4f) + 0.3f - 0.15f * 0.3f);
        g.drawImage (atmosphere.vignette, area);
        // Glow opacity: 0.16 × 0.6 + 0.1 × 0.3 = 0.126.
        g.setOpacity (0.16f * 0.6f + 0.1f * 0.3f);
        g.drawImage (atmosphere.glow, area);
        g.setOpacity (0.06f);
        // Rows start at -77: the grain's 13 px vertical offset plus the layer's 64 px top, since
        // the grain is drawn in overlay coordinates.
        for (int y = -13 - 64; y < 624; y += 256)
            for (int x = -90; x < 1600; x += 256)
                g.drawImageAt (tn::ui::Theme::grainTexture (2), x, y);
    }

    EXPECT_LE (ui_test::largestStep (painted, expected, 3), 4);
}

