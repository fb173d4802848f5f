/*
 * Checks the drawing of HalcyneLookAndFeel and the typefaces behind Fonts by reading pixels and
 * properties back, without opening a window. Most drawing tests share a pattern: a fixture
 * attaches the look-and-feel to a widget, a helper renders it into an image, and colourDistance
 * compares chosen pixels with expected colours within a small tolerance. Knobs and switches are
 * rendered whole through snapshot, while text buttons and combo boxes call one drawing method on a
 * blank image to isolate that layer. Pictures with flat, strongly different colours stand in for
 * the real artwork, so a pixel tells which region or state was drawn. The last two tests cover
 * what a fresh look-and-feel holds and how fonts share typefaces.
 */
#include <gtest/gtest.h>

#include "ui/HalcyneFonts.h"
#include "ui/HalcyneLookAndFeel.h"

#include <cmath>

namespace
{
using halcyne::HalcyneLookAndFeel;

// The largest difference in any one channel, 0 to 255. Alpha is ignored, so a faint pixel can
// still match a solid colour; tests that care about opacity check it separately.
int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs ((int) a.getRed() - (int) b.getRed()),
                       std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()) });
}

juce::Image snapshot (juce::Component& c)
{
    // Scale 1.0 keeps one image pixel per component unit, so the coordinates in the tests are
    // component coordinates. Each call paints again, so changed values and properties show without
    // a repaint request.
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

// The most opaque pixel in the 3 x 3 neighbourhood of (x, y).
juce::Colour strongestPixelNear (const juce::Image& image, int x, int y)
{
    juce::Colour best (0x00000000);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
            const auto c = image.getPixelAt (x + dx, y + dy);
            // The comparison is strict, so the first pixel scanned wins a tie, and a fully
            // transparent neighbourhood returns transparent black.
            if (c.getAlpha() > best.getAlpha())
                best = c;
        }
    return best;
}

// A knob picture whose upper half is red and lower half blue, so rotation is visible.
juce::Image makeHalvesPicture()
{
    juce::Image picture (juce::Image::ARGB, 64, 64, true);
    juce::Graphics g (picture);
    g.fillAll (juce::Colours::blue);
    g.setColour (juce::Colours::red);
    g.fillRect (0, 0, 64, 32);
    return picture;
}

//==============================================================================
struct KnobDrawing : public ::testing::Test
{
    KnobDrawing()
    {
        lnf.knobImage = makeHalvesPicture();
        // The slider keeps a pointer to lnf, so the destructor has to clear it before lnf goes
        // away.
        slider.setLookAndFeel (&lnf);
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        // Without a text box the knob has the full 200 x 200 area, which puts its centre at (100,
        // 100), as the pixel positions below assume.
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // Angles run clockwise from twelve o'clock: 216 to 504 degrees, a sweep of 288 degrees
        // whose midpoint, 360, is upright. litTicks repeats these two limits, so change both
        // together.
        slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.2f,
                                    juce::MathConstants<float>::pi * 2.8f, true);
        slider.setRange (0.0, 1.0);
        slider.setBounds (0, 0, 200, 200);
    }

    ~KnobDrawing() override { slider.setLookAndFeel (nullptr); }

    // Which of the 21 ticks are drawn in the accent colour.
    std::vector<bool> litTicks (const juce::Image& image, juce::Colour accent) const
    {
        std::vector<bool> lit;
        const float start = juce::MathConstants<float>::pi * 1.2f;
        const float end = juce::MathConstants<float>::pi * 2.8f;

        // Ticks are 14.4 degrees apart, both ends included. Tick 0 at 216 degrees gives (44, 176)
        // and tick 10 at 360 degrees gives about (100, 5). Truncation to whole pixels can miss the
        // tick's core by one, which the 3 x 3 search absorbs.
        for (int i = 0; i <= 20; ++i)
        {
            const float t = start + ((float) i / 20.0f) * (end - start);
            const auto c = strongestPixelNear (image, (int) (100.0f + 95.0f * std::sin (t)),
                                                      (int) (100.0f - 95.0f * std::cos (t)));
            // Guards the colour test below, which would give an answer even for an empty pixel. It
            // applies to disabled knobs too, so their ticks must stay visible.
            EXPECT_GT (c.getAlpha(), 100) << "tick " << i;
            // A tick is lit when it is closer to the accent than to the unlit grey, so
            // antialiasing doesn't matter; a tie counts as unlit.
            lit.push_back (colourDistance (c, accent) < colourDistance (c, juce::Colour (0xff343943)));
        }
        return lit;
    }

    // The expected pattern: the first count of 21 ticks lit. count must not exceed 21, since the
    // index is unchecked.
    static std::vector<bool> firstLit (int count)
    {
        std::vector<bool> v (21, false);
        for (int i = 0; i < count; ++i)
            v[(size_t) i] = true;
        return v;
    }

    // Declared before the slider, so it is destroyed after it.
    HalcyneLookAndFeel lnf;
    juce::Slider slider;
};

TEST_F (KnobDrawing, LightsTheTicksUpToTheValue)
{
    slider.setValue (0.0);
    // The tick at the value itself is lit, so the minimum still shows one. At 0.5 the value falls
    // on tick 10, and ticks 0 to 10 make 11.
    EXPECT_EQ (litTicks (snapshot (slider), HalcyneLookAndFeel::cyan), firstLit (1));

    slider.setValue (0.5);
    EXPECT_EQ (litTicks (snapshot (slider), HalcyneLookAndFeel::cyan), firstLit (11));

    slider.setValue (1.0);
    EXPECT_EQ (litTicks (snapshot (slider), HalcyneLookAndFeel::cyan), firstLit (21));

    slider.getProperties().set (HalcyneLookAndFeel::violetAccentProperty, true);
    EXPECT_EQ (litTicks (snapshot (slider), HalcyneLookAndFeel::violet), firstLit (21));
}

TEST_F (KnobDrawing, DisabledKnobShowsNoLitTickAndAHalfOpaquePicture)
{
    slider.setValue (1.0);
    // Has to be read before the knob is disabled, as the enabled reference.
    const int enabledAlpha = snapshot (slider).getPixelAt (100, 100).getAlpha();

    slider.setEnabled (false);
    const auto image = snapshot (slider);

    EXPECT_EQ (litTicks (image, HalcyneLookAndFeel::cyan), firstLit (0));
    // 0.96 x 255 is 244.8, and half that opacity, 0.48 x 255, is 122.4.
    EXPECT_NEAR (enabledAlpha, 245, 3);                          // 0.96
    EXPECT_NEAR (image.getPixelAt (100, 100).getAlpha(), 122, 3); // 0.48
}

TEST_F (KnobDrawing, PictureIsUprightAtMidTravelAndTurnsWithTheValue)
{
    slider.setValue (0.5);
    auto image = snapshot (slider);
    // Both points lie 40 pixels from the centre, well clear of the line where the halves meet.
    EXPECT_LT (colourDistance (image.getPixelAt (100, 60), juce::Colours::red), 20);
    EXPECT_LT (colourDistance (image.getPixelAt (100, 140), juce::Colours::blue), 20);

    // At the minimum the picture is turned 144 degrees anticlockwise: its red half now faces down.
    slider.setValue (0.0);
    image = snapshot (slider);
    // Straight down is 180 degrees; undoing the 144 degree turn gives 324 in the picture's own
    // frame, 36 degrees off its top. The point 60 pixels out is thus about 48 pixels inside the
    // red half.
    EXPECT_LT (colourDistance (image.getPixelAt (100, 160), juce::Colours::red), 20);
    EXPECT_LT (colourDistance (image.getPixelAt (100, 40), juce::Colours::blue), 20);
}

TEST_F (KnobDrawing, MissingPictureFallsBackToAGreyDisc)
{
    lnf.knobImage = juce::Image();
    slider.setValue (0.5);
    const auto image = snapshot (slider);

    const auto top = image.getPixelAt (100, 30);
    const auto bottom = image.getPixelAt (100, 170);
    // The disc is fully opaque, unlike the picture at about 245, so this also shows that the
    // fallback was drawn.
    EXPECT_EQ (top.getAlpha(), 255);
    EXPECT_EQ (bottom.getAlpha(), 255);
    // The disc is shaded from lighter at the top to darker at the bottom; the centre is pinned to
    // a fixed colour below.
    EXPECT_GT (top.getBrightness(), bottom.getBrightness());
    EXPECT_LT (colourDistance (image.getPixelAt (100, 100), juce::Colour (0xff24282e)), 6);
}

//==============================================================================
struct SwitchDrawing : public ::testing::Test
{
    SwitchDrawing()  { button.setLookAndFeel (&lnf); }
    ~SwitchDrawing() override { button.setLookAndFeel (nullptr); }

    HalcyneLookAndFeel lnf;
    juce::ToggleButton button;
};

TEST_F (SwitchDrawing, ThumbSitsLeftAndGreyWhenOffAndRightInTheAccentWhenOn)
{
    button.setBounds (0, 0, 31, 17);

    // Thumb of diameter 12 at (2.5, 2.5) off and (16.5, 2.5) on: centres (8.5, 8.5) and (22.5, 8.5).
    auto off = snapshot (button);
    EXPECT_LT (colourDistance (off.getPixelAt (8, 8), juce::Colour (0xff555d68)), 4);
    EXPECT_LT (colourDistance (off.getPixelAt (22, 8), juce::Colour (0xff050609)), 4);
    EXPECT_EQ (off.getPixelAt (15, 8).getAlpha(), 255); // the track fills the whole button

    button.setToggleState (true, juce::dontSendNotification);
    auto on = snapshot (button);
    EXPECT_LT (colourDistance (on.getPixelAt (22, 8), HalcyneLookAndFeel::cyan), 6);
    // The left end must have lost the grey thumb, so the thumb moved rather than a second one
    // being added.
    EXPECT_GT (colourDistance (on.getPixelAt (8, 8), juce::Colour (0xff555d68)), 30);

    button.getProperties().set (HalcyneLookAndFeel::violetAccentProperty, true);
    on = snapshot (button);
    EXPECT_LT (colourDistance (on.getPixelAt (22, 8), HalcyneLookAndFeel::violet), 6);
}

TEST_F (SwitchDrawing, TrackIsCentredInALargerButton)
{
    button.setBounds (0, 0, 41, 27); // track at (5, 5, 31, 17), thumb centre (13.5, 13.5) when off
    const auto image = snapshot (button);
    EXPECT_LT (colourDistance (image.getPixelAt (13, 13), juce::Colour (0xff555d68)), 4);
    // The track spans x from 5 up to 36, so columns 2 and 38 lie outside it and must stay
    // untouched.
    EXPECT_EQ (image.getPixelAt (2, 13).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (38, 13).getAlpha(), 0);
}

//==============================================================================
struct TextButtonDrawing : public ::testing::Test
{
    TextButtonDrawing()
    {
        button.setLookAndFeel (&lnf);
        button.setBounds (0, 0, 100, 30);
    }
    ~TextButtonDrawing() override { button.setLookAndFeel (nullptr); }

    // A plate that is red inside the cut-out area and green elsewhere.
    static juce::Image makePlate (int width)
    {
        juce::Image plate (juce::Image::ARGB, width, 225, true);
        juce::Graphics g (plate);
        g.fillAll (juce::Colours::green);
        g.setColour (juce::Colours::red);
        // The red area spans x 40 to 560 and y 45 to 175; the green margin around it should never
        // reach the button.
        g.fillRect (40, 45, 520, 130);
        return plate;
    }

    // Sets the toggle state on every call, so results don't depend on call order. Only the
    // background is drawn, so the label cannot cover the sampled pixels.
    juce::Image background (bool on)
    {
        button.setToggleState (on, juce::dontSendNotification);
        juce::Image image (juce::Image::ARGB, 100, 30, true);
        juce::Graphics g (image);
        lnf.drawButtonBackground (g, button, juce::Colours::black, false, false);
        return image;
    }

    juce::Colour strongestTextPixel (bool on)
    {
        button.setToggleState (on, juce::dontSendNotification);
        juce::Image image (juce::Image::ARGB, 100, 30, true);
        juce::Graphics g (image);
        lnf.drawButtonText (g, button, false, false);

        // Scanning for the most opaque pixel finds the inside of a letter stroke wherever the text
        // is laid out, where the colour is least affected by antialiasing.
        juce::Colour best (0x00000000);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 100; ++x)
                if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                    best = image.getPixelAt (x, y);
        return best;
    }

    HalcyneLookAndFeel lnf;
    juce::TextButton button { "BYPASS" };
};

TEST_F (TextButtonDrawing, ChromeButtonShowsTheInnerPlateOfItsState)
{
    lnf.rectOnImage = makePlate (631);
    lnf.rectOffImage = juce::Image (juce::Image::ARGB, 612, 225, true);
    lnf.rectOffImage.clear (lnf.rectOffImage.getBounds(), juce::Colours::blue);
    button.getProperties().set (HalcyneLookAndFeel::chromeButtonProperty, true);

    EXPECT_LT (colourDistance (background (true).getPixelAt (50, 15), juce::Colours::red), 4);
    // Proves the margin is cropped: if the whole 631 x 225 plate were squeezed into 100 x 30,
    // pixel (4, 4) would come from about (28, 34), which is green.
    EXPECT_LT (colourDistance (background (true).getPixelAt (4, 4), juce::Colours::red), 4);
    EXPECT_LT (colourDistance (background (false).getPixelAt (50, 15), juce::Colours::blue), 4);
}

TEST_F (TextButtonDrawing, PlainButtonDrawsTheFlatFill)
{
    // The black passed in as background colour differs from this fill by 12 in blue, so a
    // tolerance of 2 shows that the argument is not used as the fill.
    EXPECT_LT (colourDistance (background (true).getPixelAt (50, 15), juce::Colour (0xff08090c)), 2);
    EXPECT_LT (colourDistance (background (false).getPixelAt (50, 15), juce::Colour (0xff08090c)), 2);
}

TEST_F (TextButtonDrawing, OutlineAndTextFollowTheToggleState)
{
    // The outline's outer half covers column 0; only the outline paints there.
    const auto onEdge = background (true).getPixelAt (0, 15);
    const auto offEdge = background (false).getPixelAt (0, 15);
    EXPECT_LT (colourDistance (onEdge, HalcyneLookAndFeel::cyanHot), 6);
    EXPECT_LT (colourDistance (offEdge, HalcyneLookAndFeel::cyan), 6);
    // With half of each stroke in column 0, coverage gives about 0.75 x 219 = 164 on and 0.5 x 107
    // = 54 off, so a factor of two holds with room to spare.
    EXPECT_GT (onEdge.getAlpha(), 2 * offEdge.getAlpha()); // 1.5 px at 0xdb against 1 px at 0x6b

    EXPECT_LT (colourDistance (strongestTextPixel (true), HalcyneLookAndFeel::cyanHot), 4);
    EXPECT_LT (colourDistance (strongestTextPixel (false), HalcyneLookAndFeel::textDim), 4);
}

//==============================================================================
TEST (ComboBoxDrawing, OutlineAlphaFollowsEnablementAndPress)
{
    HalcyneLookAndFeel lnf;
    // A null picture adds no pixels of its own to the edge being measured.
    lnf.rectOffImage = juce::Image();

    juce::Component parent;
    juce::ComboBox box;
    parent.addAndMakeVisible (box);
    box.setBounds (0, 0, 72, 25);

    auto edgeAlpha = [&] (bool down)
    {
        juce::Image image (juce::Image::ARGB, 72, 25, true);
        juce::Graphics g (image);
        lnf.drawComboBox (g, 72, 25, down, 0, 0, 0, 0, box);
        // Halfway down the left edge, away from the corners.
        const auto c = image.getPixelAt (0, 12);
        EXPECT_LT (colourDistance (c, HalcyneLookAndFeel::cyanHot), 4);
        return (float) c.getAlpha();
    };

    const float normal = edgeAlpha (false);
    const float down = edgeAlpha (true);
    // Disabling the parent is enough, because a JUCE component counts as enabled only if its
    // parents are too.
    parent.setEnabled (false);
    const float disabled = edgeAlpha (false);

    // Ratios cancel the share of the pixel the outline covers, as long as that is the same in each
    // state: 242 / 173 is about 1.40 pressed, and 76 / 173 about 0.44 disabled.
    EXPECT_NEAR (down / normal, (float) 0xf2 / (float) 0xad, 0.06f);
    EXPECT_NEAR (disabled / normal, (float) 0x4c / (float) 0xad, 0.06f);
}

TEST (LookAndFeelSetup, PaletteColoursAndProperties)
{
    HalcyneLookAndFeel lnf;
    EXPECT_EQ (lnf.findColour (juce::ResizableWindow::backgroundColourId), juce::Colour (0xff050609));
    EXPECT_EQ (lnf.findColour (juce::ComboBox::backgroundColourId), juce::Colour (0xff0b0d12));
    EXPECT_EQ (lnf.findColour (juce::ComboBox::outlineColourId), juce::Colour (0x00000000));
    // Colour equality includes alpha, so the translucency of the highlight is pinned as well.
    EXPECT_EQ (lnf.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0x3d42d9ff));
    EXPECT_EQ (lnf.findColour (juce::TextButton::textColourOnId), juce::Colour (0xff96edff));
    EXPECT_EQ (HalcyneLookAndFeel::chromeButtonProperty.toString(), "chromeButton");
    EXPECT_EQ (HalcyneLookAndFeel::violetAccentProperty.toString(), "violetAccent");

    // Nothing here assigns the pictures, so construction alone must provide them.
    EXPECT_TRUE (lnf.knobImage.isValid());
    EXPECT_TRUE (lnf.rectOffImage.isValid());
    EXPECT_TRUE (lnf.rectOnImage.isValid());
}

TEST (Fonts, AccessorsShareOneEmbeddedTypefaceEach)
{
    using namespace halcyne;

    const std::pair<juce::Font, juce::Font> pairs[] = {
        { Fonts::title (30.0f), Fonts::title (12.0f) },
        { Fonts::uiLight (15.0f), Fonts::uiLight (9.0f) },
        { Fonts::uiMedium (8.5f), Fonts::uiMedium (10.0f) },
        { Fonts::numeric (10.0f), Fonts::numeric (7.5f) },
    };

    for (const auto& [a, b] : pairs)
    {
        // Compares typeface identity, not names: two sizes of one face must point to the same
        // object.
        EXPECT_EQ (a.getTypefacePtr().get(), b.getTypefacePtr().get());
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (a, "HALCYNE", 0.0f, 0.0f);
        // The -1 takes in every glyph; a real width shows that the typeface has outlines for these
        // letters.
        EXPECT_GT (glyphs.getBoundingBox (0, -1, true).getWidth(), 10.0f);
    }

    EXPECT_FLOAT_EQ (Fonts::title (30.0f).getHeight(), 30.0f);
    EXPECT_FLOAT_EQ (Fonts::numeric (7.5f).getHeight(), 7.5f);
    EXPECT_TRUE (Fonts::title (30.0f).getTypefaceName().containsIgnoreCase ("Oxanium"));
    EXPECT_TRUE (Fonts::uiLight (15.0f).getTypefaceName().containsIgnoreCase ("Barlow"));
    EXPECT_TRUE (Fonts::numeric (10.0f).getTypefaceName().containsIgnoreCase ("Rajdhani"));
    // Light and medium must be separate typefaces, which a check on the family name alone would
    // not reveal.
    EXPECT_NE (Fonts::uiLight (10.0f).getTypefacePtr().get(), Fonts::uiMedium (10.0f).getTypefacePtr().get());
}

} // namespace
