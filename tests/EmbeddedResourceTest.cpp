/*
 * Checks that the pictures and fonts built into the binary decode as the program expects. Each
 * picture row is loaded from memory through JUCE's format detection, and its pixel size must match
 * the row. Rows marked transparentCorners must also have an alpha channel and fully clear corner
 * pixels. Each font row is turned into a typeface from memory and must report the listed family
 * and style. SCOPED_TRACE tags every failure with the row it came from.
 */
#include <BinaryData.h>

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

namespace
{
struct PictureCase
{
    const char* name;
    const char* data;
    int size;
    int width;
    int height;
    bool transparentCorners; // drawn over other art, so nothing may show outside the drawing
};

// Width and height are the exact pixel sizes the decoded image must have. Rows with false are
// checked for size only; rows with true are also checked for an alpha channel and four clear
// corners.
const PictureCase pictures[] = {
    { "amp_base.jpg", BinaryData::amp_base_jpg, BinaryData::amp_base_jpgSize, 3008, 1248, false },
    { "amp_glow.png", BinaryData::amp_glow_png, BinaryData::amp_glow_pngSize, 3008, 1248, false },
    { "page_dark.jpg", BinaryData::page_dark_jpg, BinaryData::page_dark_jpgSize, 3008, 1248, false },
    { "chrome.jpg", BinaryData::chrome_jpg, BinaryData::chrome_jpgSize, 3200, 1600, false },
    { "dial.png", BinaryData::dial_png, BinaryData::dial_pngSize, 640, 640, true },
    { "icon_amp.png", BinaryData::icon_amp_png, BinaryData::icon_amp_pngSize, 112, 112, true },
    { "icon_studio.png", BinaryData::icon_studio_png, BinaryData::icon_studio_pngSize, 112, 112, true },
    { "icon_cab.png", BinaryData::icon_cab_png, BinaryData::icon_cab_pngSize, 112, 112, true },
    { "icon_eq.png", BinaryData::icon_eq_png, BinaryData::icon_eq_pngSize, 112, 112, true },
    { "logo.png", BinaryData::logo_png, BinaryData::logo_pngSize, 128, 128, true },
    { "app_icon.png", BinaryData::app_icon_png, BinaryData::app_icon_pngSize, 512, 512, true },
};

struct FontCase
{
    const char* data;
    int size;
    const char* family;
    const char* style;
};

const FontCase fonts[] = {
    { BinaryData::RajdhaniLight_ttf, BinaryData::RajdhaniLight_ttfSize, "Rajdhani", "Light" },
    { BinaryData::RajdhaniRegular_ttf, BinaryData::RajdhaniRegular_ttfSize, "Rajdhani", "Regular" },
    { BinaryData::RajdhaniMedium_ttf, BinaryData::RajdhaniMedium_ttfSize, "Rajdhani", "Medium" },
    { BinaryData::RajdhaniSemiBold_ttf, BinaryData::RajdhaniSemiBold_ttfSize, "Rajdhani", "SemiBold" },
    { BinaryData::ShareTechMonoRegular_ttf, BinaryData::ShareTechMonoRegular_ttfSize, "Share Tech Mono", "Regular" },
};
} // namespace

TEST (EmbeddedResources, EveryPictureDecodesAtItsSize)
{
    for (const auto& picture : pictures)
    {
        SCOPED_TRACE (picture.name);
        const auto image = juce::ImageFileFormat::loadFrom (picture.data, (size_t) picture.size);
        // ASSERT_TRUE returns from the whole test function. A picture that fails to decode
        // therefore ends the loop, and later rows go unchecked until it is mended.
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), picture.width);
        EXPECT_EQ (image.getHeight(), picture.height);

        if (! picture.transparentCorners)
            continue;

        // The corner checks read alpha, so the test stops here on an image without an alpha
        // channel instead of reporting each corner separately.
        ASSERT_TRUE (image.hasAlphaChannel());
        // Corners come from the expected size, which has just been compared with the image. For
        // dial.png the checks read (0,0), (639,0), (0,639) and (639,639).
        const auto right = picture.width - 1;
        const auto bottom = picture.height - 1;
        for (const auto& [x, y] : { std::pair { 0, 0 }, { right, 0 }, { 0, bottom }, { right, bottom } })
            EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << "corner " << x << "," << y;
    }
}

TEST (EmbeddedResources, EveryFontLoadsAsItsFace)
{
    for (const auto& font : fonts)
    {
        SCOPED_TRACE (std::string (font.family) + " " + font.style);
        // The typeface is built from the bytes in memory and is not installed. A null result means
        // the data was not taken as a font, and the assert then ends the test.
        const auto typeface = juce::Typeface::createSystemTypefaceFor (font.data, (size_t) font.size);
        ASSERT_NE (typeface, nullptr);
        // The family and style come from the font data itself, so a wrong file embedded under a
        // row's name fails here even though it loads.
        EXPECT_EQ (typeface->getName(), juce::String (font.family));
        EXPECT_EQ (typeface->getStyle(), juce::String (font.style));
    }
}
