/*
 * Checks the drawing helpers in tn::ui::Theme on small off-screen images: fonts and their clamps,
 * the grain textures, glow text, radial and scaled glows, brightness and glow-core masks, the box
 * blur, downscaling, the chrome texture and alpha fills. The fixture holds ui_test::ThemeResources
 * for the whole test and offers blank ARGB or single-channel images to draw on. Most checks count
 * lit pixels or compare images with ui_test helpers rather than fixed pixel tables.
 */
#include "UiTestSupport.h"

#include <gtest/gtest.h>

namespace Theme = tn::ui::Theme;

namespace
{
class ThemeTest : public ::testing::Test
{
protected:
    ui_test::ThemeResources resources;

    // Images start cleared to transparent, so any lit pixel comes from the call under test.
    static juce::Image canvas (int w = 200, int h = 100)
    {
        return juce::Image (juce::Image::ARGB, w, h, true);
    }

    static juce::Image singleChannel (int w, int h) { return juce::Image (juce::Image::SingleChannel, w, h, true); }
};
} // namespace

TEST_F (ThemeTest, FontsClampHeightAndWeightAndKeepKerningAtZero)
{
    // A height below 1 is raised to 1.
    EXPECT_FLOAT_EQ (Theme::font (0.4f, 1, 0.0f).getHeight(), 1.0f);
    EXPECT_FLOAT_EQ (Theme::font (17.0f, 1, 0.0f).getHeight(), 17.0f);

    struct Case { int weight; const char* style; };
    // Weights clamp at both ends: 0 or less gives Light, 3 or more gives SemiBold, and each weight
    // maps to the one typeface returned by typeface(weight).
    for (const auto c : { Case { -2, "Light" }, Case { 0, "Light" }, Case { 1, "Regular" }, Case { 2, "Medium" },
                          Case { 3, "SemiBold" }, Case { 9, "SemiBold" } })
    {
        const auto f = Theme::font (12.0f, c.weight, 0.0f);
        EXPECT_EQ (f.getTypefacePtr(), Theme::typeface (c.weight)) << c.weight;
        EXPECT_EQ (f.getTypefacePtr()->getName(), "Rajdhani") << c.weight;
        // Spaces, hyphens and case are ignored, so "Semi Bold" and "semibold" both match
        // "SemiBold".
        EXPECT_TRUE (f.getTypefacePtr()->getStyle().removeCharacters (" -").equalsIgnoreCase (c.style))
            << c.weight << " " << f.getTypefacePtr()->getStyle();
    }

    EXPECT_FLOAT_EQ (Theme::font (12.0f, 1, 0.0f).getExtraKerningFactor(), 0.0f);
    EXPECT_FLOAT_EQ (Theme::font (12.0f, 1, 0.25f).getExtraKerningFactor(), 0.25f);

    // The 0.2 height is raised to 1 like the main font, while the 0.2 kerning is kept as passed.
    const auto mono = Theme::monoFont (0.2f, 0.2f);
    EXPECT_EQ (mono.getTypefacePtr()->getName(), "Share Tech Mono");
    EXPECT_FLOAT_EQ (mono.getHeight(), 1.0f);
    EXPECT_FLOAT_EQ (mono.getExtraKerningFactor(), 0.2f);
}

TEST_F (ThemeTest, GrainTexturesWrapAndComeFromOneSeededSequence)
{
    // Indices six apart give the same texture, and negative ones wrap upward: -1 gives texture 5
    // and -6 texture 0.
    EXPECT_EQ (&Theme::grainTexture (7), &Theme::grainTexture (1));
    EXPECT_EQ (&Theme::grainTexture (-1), &Theme::grainTexture (5));
    EXPECT_EQ (&Theme::grainTexture (-6), &Theme::grainTexture (0));

    // The first pixel of texture n is made from values 3 x 65536 x n + 1 .. + 3 of Random (2049).
    const auto expectedFirstPixel = [] (int texture)
    {
        juce::Random random (2049);
        for (int i = 0; i < 3 * 65536 * texture; ++i)
            random.nextFloat();
        const auto t = (random.nextFloat() + random.nextFloat() + random.nextFloat()) / 3.0f;
        auto d = std::abs (t - 0.5f) * 2.0f * 255.0f;
        if (t > 0.5f)
            d *= 0.55f;
        return std::make_pair (t > 0.5f, juce::jlimit (0, 255, (int) d));
    };

    for (int texture : { 0, 1, 5 })
    {
        const auto& image = Theme::grainTexture (texture);
        ASSERT_EQ (image.getWidth(), 256);
        ASSERT_EQ (image.getHeight(), 256);
        const auto [bright, alpha] = expectedFirstPixel (texture);
        const auto pixel = image.getPixelAt (0, 0);
        EXPECT_EQ ((int) pixel.getAlpha(), alpha) << texture;
        if (alpha > 40) // premultiplied storage blurs the colour of faint pixels
            EXPECT_EQ (pixel.getRed() > 128, bright) << texture;
    }
}

TEST_F (ThemeTest, GlowTextHaloStaysInsideItsPadding)
{
    const auto font = Theme::font (24.0f, 3, 0.0f);
    const juce::Rectangle<float> area (60.0f, 30.0f, 80.0f, 40.0f);

    // Draws "HH" in white on a fresh canvas with the given glow alpha and radius, so each call
    // starts from a blank image.
    const auto draw = [&] (float alpha, float radius)
    {
        auto image = canvas();
        juce::Graphics g (image);
        Theme::glowText (g, "HH", area, font, juce::Justification::centred, juce::Colours::white,
                         juce::Colours::white, alpha, radius);
        return image;
    };

    const auto sharp = draw (0.0f, 6.0f);
    // Glow alpha 0 and a radius below 1 must both give exactly the plain text, with no halo.
    EXPECT_TRUE (ui_test::sameImages (draw (1.0f, 0.9f), sharp));

    const auto glowing = draw (1.0f, 2.4f);
    EXPECT_GT (ui_test::litPixels (glowing, glowing.getBounds()), ui_test::litPixels (sharp, sharp.getBounds()));
    // The mask is the area grown by ceil (3 x 2.4) = 8 pixels; the halo never leaves it.
    const auto mask = area.toNearestInt().expanded (8);
    // Equal counts over the whole image and over the mask mean not one lit pixel lies outside the
    // mask.
    EXPECT_EQ (ui_test::litPixels (glowing, glowing.getBounds()),
               ui_test::litPixels (glowing, mask));
}

TEST_F (ThemeTest, RadialGlowStopsAndThreshold)
{
    const juce::Point<float> centre (100.0f, 50.0f);
    {
        auto image = canvas();
        juce::Graphics g (image);
        // A peak alpha of 0.002 is below the drawing threshold, so nothing at all is painted.
        Theme::drawRadialGlow (g, centre, 40.0f, juce::Colours::white, 0.002f);
        EXPECT_EQ (ui_test::litPixels (image, image.getBounds()), 0);
    }

    auto image = canvas();
    {
        juce::Graphics g (image);
        Theme::drawRadialGlow (g, centre, 40.0f, juce::Colours::white, 3.0f);
    }
    EXPECT_GE (image.getPixelAt (100, 50).getAlpha(), 245); // the pixel centre lies half a pixel out
    EXPECT_NEAR (image.getPixelAt (100 + 14, 50).getAlpha(), 0.45 * 255, 4.0); // 35 % of the radius
    // 41 px from the centre lies past the 40 px radius, where the glow is fully transparent.
    EXPECT_EQ (image.getPixelAt (100 + 41, 50).getAlpha(), 0);

    // An elliptical glow with equal radii is the round one.
    auto scaled = canvas();
    {
        juce::Graphics g (scaled);
        // Equal x and y radii must give the round glow pixel for pixel.
        Theme::drawScaledGlow (g, centre, 40.0f, 40.0f, juce::Colours::white, 3.0f);
    }
    EXPECT_TRUE (ui_test::sameImages (scaled, image));
}

TEST_F (ThemeTest, BrightnessAndCoreMasks)
{
    auto image = canvas (4, 1);
    image.setPixelAt (0, 0, juce::Colour (0xffff0000));
    // The expected values fit brightness taken as the strongest channel scaled by alpha: pure red
    // at full alpha gives 255, grey 128 at alpha 128 gives about 64.
    image.setPixelAt (1, 0, juce::Colour (0x80808080));
    const auto mask = Theme::toBrightnessMask (image);
    ASSERT_EQ (mask.getFormat(), juce::Image::SingleChannel);
    EXPECT_EQ (mask.getPixelAt (0, 0).getAlpha(), 255);
    EXPECT_EQ (mask.getPixelAt (1, 0).getAlpha(), 64);
    EXPECT_EQ (mask.getPixelAt (2, 0).getAlpha(), 0);

    // A single-channel image is its own mask; a null image gives a null mask.
    EXPECT_EQ (Theme::toBrightnessMask (mask).getPixelData(), mask.getPixelData());
    EXPECT_FALSE (Theme::toBrightnessMask ({}).isValid());
    EXPECT_FALSE (Theme::makeGlowCoreMask ({}).isValid());

    auto ramp = singleChannel (256, 1);
    for (int x = 0; x < 256; ++x)
        ramp.setPixelAt (x, 0, juce::Colour ((juce::uint8) 0, (juce::uint8) 0, (juce::uint8) 0, (juce::uint8) x));
    const auto core = Theme::makeGlowCoreMask (ramp);
    // Levels up to 102 drop to 0 and levels from 169 become 255, with a smooth rise between, as at
    // 140.
    for (int x = 0; x <= 102; ++x)
        EXPECT_EQ (core.getPixelAt (x, 0).getAlpha(), 0) << x;
    for (int x = 169; x < 256; ++x)
        EXPECT_EQ (core.getPixelAt (x, 0).getAlpha(), 255) << x;
    EXPECT_GT (core.getPixelAt (140, 0).getAlpha(), 0);
    EXPECT_LT (core.getPixelAt (140, 0).getAlpha(), 255);
}

TEST_F (ThemeTest, BoxBlurSpreadsThreeBoxWidthsEachWay)
{
    auto untouched = singleChannel (40, 40);
    untouched.setPixelAt (20, 20, juce::Colours::white);
    // Radius 0 leaves the image exactly as it was.
    Theme::boxBlur (untouched, 0);
    EXPECT_EQ (untouched.getPixelAt (20, 20).getAlpha(), 255);
    EXPECT_EQ (untouched.getPixelAt (21, 20).getAlpha(), 0);

    // A lit row and a lit column (whole lines, so the faint edge of the spread survives rounding to bytes):
    // three passes of width 5 reach exactly 6 pixels to each side.
    for (const auto vertical : { false, true })
    {
        auto image = singleChannel (41, 41);
        for (int i = 0; i < 41; ++i)
            image.setPixelAt (vertical ? 20 : i, vertical ? i : 20, juce::Colours::white);
        // Radius 2 gives a box 5 wide; three passes each reach 2 px, so the spread ends exactly 6
        // px from the line.
        Theme::boxBlur (image, 2);
        const auto at = [&] (int offset)
        { return vertical ? image.getPixelAt (20 + offset, 10).getAlpha() : image.getPixelAt (10, 20 + offset).getAlpha(); };
        for (const auto side : { -1, 1 })
        {
            EXPECT_GT (at (6 * side), 0);
            EXPECT_EQ (at (7 * side), 0);
        }
        // The line itself loses brightness, since part of it moves to its neighbours.
        EXPECT_LT (at (0), 255);
    }

    // On an ARGB image the result is premultiplied white.
    auto argb = canvas (20, 20);
    argb.setPixelAt (10, 10, juce::Colours::white);
    Theme::boxBlur (argb, 1);
    const auto p = argb.getPixelAt (10, 10);
    EXPECT_GT (p.getAlpha(), 0);
    // getPixelAt un-premultiplies, so white comes back with red 255 at whatever alpha the blur
    // leaves.
    EXPECT_EQ (p.getRed(), 255);
}

TEST_F (ThemeTest, BlurredMaskIsSingleChannelOfAtLeastOnePixel)
{
    // A zero-size request is raised to 1 x 1, and fillAll lights that one pixel fully.
    const auto mask = Theme::renderBlurredMask ({ 0, 0 }, [] (juce::Graphics& g) { g.fillAll(); }, 2);
    EXPECT_EQ (mask.getFormat(), juce::Image::SingleChannel);
    EXPECT_EQ (mask.getWidth(), 1);
    EXPECT_EQ (mask.getHeight(), 1);
    EXPECT_EQ (mask.getPixelAt (0, 0).getAlpha(), 255);
}

TEST_F (ThemeTest, DownscaleHalvesThenResizesOnce)
{
    auto source = canvas (640, 640);
    {
        juce::Graphics g (source);
        g.setGradientFill (juce::ColourGradient (juce::Colours::red, 0, 0, juce::Colours::blue, 640, 640, false));
        g.fillAll();
        g.setColour (juce::Colours::white);
        for (int x = 0; x < 640; x += 7)
            g.fillRect (x, 0, 2, 640);
    }

    auto expected = source;
    // Halving runs 640 to 320 to 160 to 80, stopping before 40 would drop below 57, then one
    // high-quality resize reaches 57.
    for (const auto size : { 320, 160, 80, 57 })
        expected = expected.rescaled (size, size, juce::Graphics::highResamplingQuality);

    const auto result = Theme::downscaleImage (source, 57, 57);
    ASSERT_EQ (result.getWidth(), 57);
    EXPECT_TRUE (ui_test::sameImages (result, expected));

    // Asking for the source size returns the same pixel data, and non-positive sizes are raised to
    // 1.
    EXPECT_EQ (Theme::downscaleImage (source, 640, 640).getPixelData(), source.getPixelData());
    EXPECT_EQ (Theme::downscaleImage (source, 0, -4).getWidth(), 1);
}

TEST_F (ThemeTest, ChromeTextureNeedsAParent)
{
    juce::Component parent, child;
    child.setBounds (0, 0, 40, 20);

    auto alone = canvas (40, 20);
    {
        juce::Graphics g (alone);
        Theme::drawChromeTexture (g, child);
    }
    // With no parent the whole bounds are filled with chromeFallback, corners included.
    EXPECT_EQ (alone.getPixelAt (5, 5), Theme::chromeFallback);
    EXPECT_EQ (alone.getPixelAt (39, 19), Theme::chromeFallback);

    parent.setSize (1600, 800);
    parent.addChildComponent (child);
    auto laid = canvas (40, 20);
    {
        juce::Graphics g (laid);
        Theme::drawChromeTexture (g, child);
    }
    // Once the child has a sized parent the texture is drawn and the centre pixel is opaque.
    EXPECT_EQ (laid.getPixelAt (20, 10).getAlpha(), 255);
}

TEST_F (ThemeTest, ImageAlphaFillAndAmpGlowSkipNullAndDarkInputs)
{
    auto image = canvas (50, 50);
    {
        juce::Graphics g (image);
        // A null image, and amp glow with alpha 0.002 or below zero, must draw nothing.
        Theme::fillImageAlpha (g, {}, { 0, 0, 50, 50 }, juce::Colours::white);
        Theme::drawAmpGlow (g, singleChannel (50, 50), {}, juce::Colours::white, 0.002f);
        Theme::drawAmpGlow (g, singleChannel (50, 50), {}, juce::Colours::white, -1.0f);
    }
    EXPECT_EQ (ui_test::litPixels (image, image.getBounds()), 0);

    auto dot = canvas (2, 2);
    dot.setPixelAt (0, 0, juce::Colours::white);
    {
        juce::Graphics g (image);
        // The 2 x 2 dot stretched over 10..30 puts its lit top-left texel over 10..20, so (14, 14)
        // is red, (25, 25) comes from a clear texel and (5, 5) lies outside.
        Theme::fillImageAlpha (g, dot, { 10, 10, 20, 20 }, juce::Colours::red);
    }
    EXPECT_EQ (image.getPixelAt (14, 14), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (25, 25).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 0);

    EXPECT_TRUE (Theme::loadAmpGlowMask().isValid());
}
