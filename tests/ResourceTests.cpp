/*
 * Checks the assets compiled into BinaryData: names and order in the resource table, picture
 * dimensions, opaque and clear areas of the plates, the direction of the knob's indicator, and
 * fonts that load. The picture tests decode through one shared helper, while the table and font
 * tests query BinaryData directly. No state passes between tests, so they can run in any order.
 * Resource names are repeated as literals from test to test, so renaming an asset means updating
 * each place.
 */
#include <gtest/gtest.h>

#include "BinaryData.h"

#include <juce_graphics/juce_graphics.h>

#include <set>
#include <string>
#include <vector>

namespace
{

// Gives a null image both for an unknown name and for data no decoder accepts, so callers check
// isValid() before touching pixels.
juce::Image loadResource (const char* resourceName)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resourceName, size);
    if (data == nullptr)
        return {};
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

TEST (Resources, TableHoldsTheAssetsInOrder)
{
    // Position matters: entry i is compared with table index i, so indices 0 to 10 are pinned
    // exactly and a new asset among them shifts the rest.
    const std::vector<std::pair<std::string, std::string>> expected {
        { "background_png",            "background.png" },
        { "background2x_png",          "background-2x.png" },
        { "vexa_logo_png",             "vexa_logo.png" },
        { "Emberlineknob_png",         "Emberline-knob.png" },
        { "Emberlinerectoff_png",      "Emberline-rect-off.png" },
        { "Emberlinerecton_png",       "Emberline-rect-on.png" },
        { "OxaniumBold_ttf",           "Oxanium-Bold.ttf" },
        { "BarlowCondensedLight_ttf",  "BarlowCondensed-Light.ttf" },
        { "BarlowCondensedMedium_ttf", "BarlowCondensed-Medium.ttf" },
        { "RajdhaniMedium_ttf",        "Rajdhani-Medium.ttf" },
        { "Default_hcnpreset",         "Default.hcnpreset" },
    };

    // After those, the rest of the factory bank: preset files only.
    ASSERT_GT (BinaryData::namedResourceListSize, (int) expected.size());
    std::set<std::string> names;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        if (i < (int) expected.size())
        {
            // The std::string on the right makes this compare text; two char pointers would
            // compare addresses.
            EXPECT_EQ (BinaryData::namedResourceList[i], expected[(size_t) i].first);
            EXPECT_EQ (BinaryData::originalFilenames[i], expected[(size_t) i].second);
        }
        else
        {
            EXPECT_TRUE (juce::String (BinaryData::originalFilenames[i]).endsWith (".hcnpreset")) << BinaryData::originalFilenames[i];
        }

        // insert() reports false in second when the name is already in the set, which exposes
        // duplicates.
        EXPECT_TRUE (names.insert (BinaryData::namedResourceList[i]).second) << BinaryData::namedResourceList[i];

        int size = 0;
        EXPECT_NE (BinaryData::getNamedResource (BinaryData::namedResourceList[i], size), nullptr);
        EXPECT_GT (size, 0);
    }

    // Starts non-zero so that the zero below proves the failed lookup wrote to size.
    int size = 123;
    EXPECT_EQ (BinaryData::getNamedResource ("nothing_here", size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("nothing_here"), nullptr);
}

TEST (Resources, PicturesDecodeAtTheirSizes)
{
    struct Row { const char* name; int width, height; bool alpha; };
    // The 2x background is exactly double the first: 1220 x 790 becomes 2440 x 1580.
    const Row rows[] = {
        { "background_png",       1220, 790, false },
        { "background2x_png",     2440, 1580, false },
        { "vexa_logo_png",        592,  380, true },
        { "Emberlineknob_png",    630,  630, true },
        { "Emberlinerectoff_png", 612,  225, true },
        { "Emberlinerecton_png",  631,  225, true },
    };

    for (const auto& row : rows)
    {
        const auto image = loadResource (row.name);
        ASSERT_TRUE (image.isValid()) << row.name;
        EXPECT_EQ (image.getWidth(), row.width) << row.name;
        EXPECT_EQ (image.getHeight(), row.height) << row.name;
        EXPECT_EQ (image.hasAlphaChannel(), row.alpha) << row.name;
    }
}

TEST (Resources, PlatesAreOpaqueWhereTheEditorCutsThem)
{
    // The look and feel draws only (40, 45, 520 x 130) of each plate.
    for (auto name : { "Emberlinerectoff_png", "Emberlinerecton_png" })
    {
        const auto image = loadResource (name);
        ASSERT_TRUE (image.isValid());
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

        int transparent = 0;
        // Covers x 40 to 559 and y 45 to 174, which fits inside both plates (612 and 631 wide, 225
        // high).
        for (int y = 45; y < 45 + 130; ++y)
            for (int x = 40; x < 40 + 520; ++x)
                if (data.getPixelColour (x, y).getAlpha() != 255)
                    ++transparent;

        EXPECT_EQ (transparent, 0) << name;
        EXPECT_EQ (data.getPixelColour (0, 0).getAlpha(), 0) << name << ": rounded frame leaves the corners clear";
    }
}

TEST (Resources, KnobIsADiscWithAnUprightIndicator)
{
    const auto image = loadResource ("Emberlineknob_png");
    ASSERT_TRUE (image.isValid());
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

    EXPECT_EQ (data.getPixelColour (0, 0).getAlpha(), 0);
    EXPECT_EQ (data.getPixelColour (629, 629).getAlpha(), 0);
    EXPECT_EQ (data.getPixelColour (315, 315).getAlpha(), 255);

    // Brightest cyan pixel sits on the vertical centre line, in the upper part of the disc.
    int bestX = -1, bestY = -1;
    // If no pixel qualifies, bestX stays -1 and the centre-line check fails; the bestY check alone
    // would pass.
    float best = -1.0f;
    for (int y = 0; y < 630; ++y)
        for (int x = 0; x < 630; ++x)
        {
            const auto c = data.getPixelColour (x, y);
            // Pure cyan scores 2, white 0.5, black 0 and pure red -1.5, so saturated cyan beats
            // plain brightness.
            const auto score = c.getFloatBlue() + c.getFloatGreen() - 1.5f * c.getFloatRed();
            // Translucent pixels are skipped, and the strict comparison keeps the topmost, then
            // leftmost, of equal scores.
            if (c.getAlpha() == 255 && score > best)
            {
                best = score;
                bestX = x;
                bestY = y;
            }
        }

    // Accepts columns 295 to 335 around the centre of the 630-pixel image.
    EXPECT_NEAR (bestX, 315, 20);
    EXPECT_LT (bestY, 200);
}

TEST (Resources, FontsLoadAsTypefaces)
{
    for (auto name : { "OxaniumBold_ttf", "BarlowCondensedLight_ttf", "BarlowCondensedMedium_ttf", "RajdhaniMedium_ttf" })
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (name, size);
        ASSERT_NE (data, nullptr) << name;
        const auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
        // Stops the test on null because the next check dereferences the typeface.
        ASSERT_NE (typeface, nullptr) << name;
        EXPECT_TRUE (typeface->getName().isNotEmpty()) << name;
    }
}

} // namespace
