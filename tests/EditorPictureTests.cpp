// The editor's picture, held to the pixel: halcyne-snapshot paints the real editor offscreen
// for a table of states and animation ticks, and each picture's pixels must hash to the value
// recorded here. Any change to the drawing code that moves a single pixel shows up as a
// changed hash; a deliberate change of the picture re-records the table with
//   HALCYNE_RECORD_PICTURES=1 build/tests/halcyne_tests --gtest_filter='EditorPicture*'
// which prints the new rows. The recorded values hold for the JUCE they were made with: the
// fonts' shaping and the renderer differ between JUCE versions.
#include <gtest/gtest.h>

#include "state/EditorZoom.h"
#include "plugin/PluginProcessor.h"
#include "TestHelpers.h"
#include "ui/EditorLayout.h"
#include "ui/LifecycleDisplay.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using halcyne::test::ScopedTemporaryHome;

struct PictureCase
{
    const char* name;
    const char* arguments;   // halcyne-snapshot's options besides --out
    std::uint64_t hash;
};

// Recorded with JUCE 7.0.5.
constexpr int recordedJuceMajor = 7;

const PictureCase pictureCases[] = {
    { "default, first frame", "", 0x3b15632d5a3c33f7ull },
    { "default, one tick", "--ticks 1", 0xfe8b006974033b70ull },
    { "default, 37 ticks", "--ticks 37", 0xf5ecff770247c8c0ull },
    { "default, 12 ticks at level 0.4", "--ticks 12 --level 0.4", 0x23f532105fa2bb71ull },
    { "reverb, 12 ticks at level 0.4", "--set reverbEnabled=1 --ticks 12 --level 0.4", 0x9bd6c0d1306d44b0ull },
    { "reverb, largest, longest and most modulated, 90 ticks at full level",
      "--set reverbEnabled=1 --set reverbSize=100 --set reverbDecay=30 --set reverbModulation=100 "
      "--set reverbDamping=0 --ticks 90 --level 1", 0x9f91ff3009cb7757ull },
    { "delay, 5 ticks at level 0.3", "--set delayEnabled=1 --ticks 5 --level 0.3", 0x853ad7a25c060507ull },
    { "delay, short and loud, 23 ticks at level 0.8",
      "--set delayEnabled=1 --set delaySync=0 --set delayTimeMs=90 --set delayFeedback=100 "
      "--set delayMix=100 --ticks 23 --level 0.8", 0xfb1311545f20effaull },
    { "shimmer at 22, 2 ticks", "--set shimmerEnabled=1 --set shimmerAmount=22 --ticks 2", 0x7db91958af4c8dfbull },
    { "shimmer at 30, 7 ticks at level 0.5", "--set shimmerEnabled=1 --set shimmerAmount=30 --ticks 7 --level 0.5", 0x5182111de39b1bbbull },
    { "shimmer at 100, 50 ticks at full level", "--set shimmerEnabled=1 --set shimmerAmount=100 --ticks 50 --level 1", 0xf12065dce7d59b22ull },
    { "every stage, 64 ticks at level 0.7",
      "--set gateEnabled=1 --set gateAutoPan=1 --set delayEnabled=1 --set delayPingPong=1 --set delayTapeMode=1 "
      "--set shimmerEnabled=1 --set shimmerAmount=62 --ticks 64 --level 0.7", 0xdb0f5f965b0c65b7ull },
    { "every stage in the order RDG, 3 ticks",
      "--set gateEnabled=1 --set delayEnabled=1 --set reverbEnabled=1 --order RDG --ticks 3 --level 0.2", 0xe9fe43aa301f1546ull },
    { "controls away from their defaults, bypassed",
      "--set bypass=1 --set inputGain=-12 --set masterMix=40 --set gateDivision=1/8. --set delayTimeMs=123 "
      "--set gateSineShape=1 --set reverbDecay=12 --set shimmerCharacter=80", 0x83aaa8950970c84full },
    { "delay, 600 ticks at level 0.6", "--set delayEnabled=1 --set reverbEnabled=1 --ticks 600 --level 0.6", 0x6c0214e08d222eb0ull },
    { "default at twice the size, 5 ticks", "--scale 2 --ticks 5", 0x61d37cc3338dd1e3ull },
    { "every stage at 1.5 times the size, 9 ticks at level 0.9",
      "--scale 1.5 --set delayEnabled=1 --set shimmerEnabled=1 --set shimmerAmount=45 --ticks 9 --level 0.9", 0xe03f6202bb943d6eull },
    { "zoom 75 %", "--zoom 75", 0x07647447da06e645ull },
    { "zoom 100 %", "--zoom 100", 0x3b15632d5a3c33f7ull },
    { "zoom 125 %, 3 ticks at level 0.5", "--zoom 125 --ticks 3 --level 0.5", 0x3ab92c22556c65d1ull },
    { "zoom 150 %, every stage, 9 ticks at level 0.9",
      "--zoom 150 --set gateEnabled=1 --set delayEnabled=1 --set shimmerEnabled=1 --set shimmerAmount=45 --ticks 9 --level 0.9", 0x3851245721a06212ull },
    { "zoom 200 %, 5 ticks", "--zoom 200 --ticks 5", 0x6c3cca11a07011f9ull },
    { "zoom 75 % on a display of twice the density", "--zoom 75 --scale 2", 0x87d312169ea4c16cull },
};

/** FNV-1a over every pixel's ARGB value, row by row. */
std::uint64_t hashPixels (const juce::Image& image)
{
    std::uint64_t hash = 14695981039346656037ull;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto argb = pixels.getPixelColour (x, y).getARGB();
            for (int shift = 0; shift < 32; shift += 8)
            {
                hash ^= (argb >> shift) & 0xffu;
                hash *= 1099511628211ull;
            }
        }

    hash ^= (std::uint64_t) image.getWidth() << 32 | (std::uint64_t) image.getHeight();
    return hash;
}

/** Runs halcyne-snapshot and reads back the picture it wrote. */
juce::Image snapshot (const juce::String& arguments, const juce::File& output, juce::String& messages)
{
    juce::StringArray command { HALCYNE_SNAPSHOT_PATH, "--out", output.getFullPathName() };
    command.addTokens (arguments, " ", {});
    command.removeEmptyStrings();

    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {};

    messages = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);

    if (process.getExitCode() != 0)
        return {};

    return juce::ImageFileFormat::loadFrom (output);
}

TEST (EditorPicture, EveryStateAndTickPaintsTheRecordedPixels)
{
    const bool recording = std::getenv ("HALCYNE_RECORD_PICTURES") != nullptr;

    if (! recording && JUCE_MAJOR_VERSION != recordedJuceMajor)
        GTEST_SKIP() << "the pictures were recorded with JUCE " << recordedJuceMajor;

   #if JUCE_WINDOWS
    // Text is drawn from the glyph outlines each platform's font engine gives JUCE.
    if (! recording)
        GTEST_SKIP() << "the pictures were recorded on Linux, whose font engine shapes the text's pixels";
   #endif

    ScopedTemporaryHome home;   // no user presets or settings in the picture
    const auto folder = home.folder.getChildFile ("pictures");
    ASSERT_TRUE (folder.createDirectory().wasOk());

    int index = 0;
    for (const auto& pictureCase : pictureCases)
    {
        SCOPED_TRACE (pictureCase.name);
        juce::String messages;
        const auto image = snapshot (pictureCase.arguments, folder.getChildFile ("picture-" + juce::String (index++) + ".png"),
                                     messages);
        ASSERT_TRUE (image.isValid()) << messages;

        const auto hash = hashPixels (image);

        if (recording)
            std::printf ("    0x%016llxull  %s\n", (unsigned long long) hash, pictureCase.name);
        else
            EXPECT_EQ (hash, pictureCase.hash) << juce::String::toHexString ((juce::int64) hash);
    }
}

//==============================================================================
// The zoom steps: each picture has the window's size, and 100 % is the editor as it is without
// a zoom of its own. (Its hash above is the first frame's: the design's pixels exactly.)

TEST (EditorPicture, EveryZoomStepPaintsAWindowOfItsSize)
{
    ScopedTemporaryHome home;
    const auto folder = home.folder.getChildFile ("zoom");
    ASSERT_TRUE (folder.createDirectory().wasOk());

    juce::String messages;
    const auto unzoomed = snapshot ("", folder.getChildFile ("unzoomed.png"), messages);
    ASSERT_TRUE (unzoomed.isValid()) << messages;

    for (const auto step : halcyne::zoom::steps)
    {
        SCOPED_TRACE (step);
        const auto image = snapshot ("--zoom " + juce::String (step), folder.getChildFile (juce::String (step) + ".png"), messages);
        ASSERT_TRUE (image.isValid()) << messages;

        EXPECT_EQ (image.getWidth(), (int) std::lround (1220.0 * step / 100.0));
        EXPECT_EQ (image.getHeight(), (int) std::lround (790.0 * step / 100.0));

        if (step == 100)
        {
            EXPECT_EQ (hashPixels (image), hashPixels (unzoomed));
        }
    }
}

//==============================================================================
// At 200 % every control is drawn at the pixels it is seen with, not stretched from 100 %.
//
// Sharpness is the mean, over a control's area, of the squared luminance step between each
// pixel and its right and lower neighbours (luminance 0..255, Rec. 709 weights). Stretching a
// picture to twice its size spreads every edge's step over two pixels at half the height, which
// halves the measure; drawing at twice the size keeps each edge one pixel wide. So the 200 %
// control must measure well above (at least 1.5 times) the 100 % control stretched to 200 %
// (bilinear, as a desktop scales a window it cannot ask to draw larger).

double sharpness (const juce::Image& image, juce::Rectangle<int> area)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    const auto luminance = [&pixels] (int x, int y)
    {
        const auto c = pixels.getPixelColour (x, y);
        return 0.2126 * c.getRed() + 0.7152 * c.getGreen() + 0.0722 * c.getBlue();
    };

    double sum = 0.0;
    int count = 0;

    for (int y = area.getY(); y < area.getBottom() - 1; ++y)
        for (int x = area.getX(); x < area.getRight() - 1; ++x)
        {
            const auto here = luminance (x, y);
            const auto right = luminance (x + 1, y) - here;
            const auto below = luminance (x, y + 1) - here;
            sum += right * right + below * below;
            ++count;
        }

    return count > 0 ? sum / count : 0.0;
}

juce::Image editorPicture (int zoomPercent)
{
    halcyne::HalcyneAudioProcessor processor;
    processor.setEditorZoom (zoomPercent);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
}

TEST (EditorPicture, AtTwiceTheSizeEveryControlIsSharperThanItsPictureStretched)
{
    ScopedTemporaryHome home;
    const auto normal = editorPicture (100);
    const auto large = editorPicture (200);
    ASSERT_EQ (large.getWidth(), 2 * normal.getWidth());

    const bool print = std::getenv ("HALCYNE_PRINT_SHARPNESS") != nullptr;

    for (const auto& control : halcyne::layout::controls)
    {
        SCOPED_TRACE (control.parameterID);
        const auto bounds = control.bounds;

        // Stretched with a margin of two points around it, so that its edges blend with the
        // panel rather than with nothing.
        const auto withMargin = bounds.expanded (2).getIntersection (normal.getBounds());
        const auto stretched = normal.getClippedImage (withMargin)
                                   .rescaled (withMargin.getWidth() * 2, withMargin.getHeight() * 2,
                                              juce::Graphics::highResamplingQuality);
        const auto inStretched = (bounds - withMargin.getPosition()) * 2;

        const auto drawn = sharpness (large, bounds * 2);
        const auto blurred = sharpness (stretched, inStretched);

        if (print)
            std::printf ("    %-22s drawn at 200 %%: %8.1f   100 %% stretched: %8.1f   ratio %.2f\n",
                         control.parameterID, drawn, blurred, drawn / blurred);

        EXPECT_GT (drawn, 1.5 * blurred) << drawn << " against " << blurred;
    }
}

//==============================================================================
// The window repaints only the areas an animation tick reports as changed. Painting just
// those over the previous frame must give the picture a full paint gives, tick after tick,
// while the level swings and settings change between ticks, at any zoom (where the areas land
// on fractions of a pixel and are widened to whole ones, as the framework does).

struct Step
{
    int tick;
    std::function<void (halcyne::HalcyneAudioProcessor&)> change;
};

struct RepaintCase
{
    const char* name;
    std::function<void (halcyne::HalcyneAudioProcessor&)> setup;
    std::vector<Step> steps;
    int zoomPercent = 100;
};

void set (halcyne::HalcyneAudioProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

bool samePixels (const juce::Image& a, const juce::Image& b, juce::String& where)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
            {
                where = juce::String (x) + ", " + juce::String (y);
                return false;
            }
    return true;
}

TEST (EditorPicture, RepaintingTheChangedAreasGivesTheFullPicture)
{
    using namespace halcyne;
    using P = HalcyneAudioProcessor;

    const std::vector<RepaintCase> cases {
        { "default", [] (P&) {}, {} },
        { "reverb at its largest", [] (P& p) { set (p, "reverbEnabled", 1); set (p, "reverbSize", 100); set (p, "reverbDecay", 30); set (p, "reverbModulation", 100); }, {} },
        { "short delay", [] (P& p) { set (p, "delayEnabled", 1); set (p, "delaySync", 0); set (p, "delayTimeMs", 90); }, {} },
        { "every stage, shimmer at 30", [] (P& p) { set (p, "gateEnabled", 1); set (p, "delayEnabled", 1); set (p, "shimmerEnabled", 1); set (p, "shimmerAmount", 30); }, {} },
        { "switches and amounts changing between ticks", [] (P&) {},
          { { 5,  [] (P& p) { set (p, "reverbEnabled", 1); } },
            { 11, [] (P& p) { set (p, "shimmerEnabled", 1); set (p, "shimmerAmount", 100); } },
            { 17, [] (P& p) { set (p, "shimmerAmount", 45); set (p, "delayEnabled", 1); } },
            { 23, [] (P& p) { set (p, "shimmerEnabled", 0); set (p, "delayEnabled", 0); } },
            { 29, [] (P& p) { set (p, "reverbEnabled", 0); set (p, "reverbDecay", 0.2f); } } } },
        { "every stage at 75 %", [] (P& p) { set (p, "gateEnabled", 1); set (p, "delayEnabled", 1); set (p, "shimmerEnabled", 1); set (p, "shimmerAmount", 60); }, {}, 75 },
        { "reverb at its largest at 150 %", [] (P& p) { set (p, "reverbEnabled", 1); set (p, "reverbSize", 100); set (p, "reverbModulation", 100); }, {}, 150 },
    };

    constexpr int ticks = 36;

    for (const auto& repaintCase : cases)
    {
        SCOPED_TRACE (repaintCase.name);
        HalcyneAudioProcessor processor;
        repaintCase.setup (processor);
        processor.setEditorZoom (repaintCase.zoomPercent);
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());

        LifecycleDisplay* display = nullptr;
        for (auto* child : editor->getChildren())
            if (auto* d = dynamic_cast<LifecycleDisplay*> (child))
                display = d;
        ASSERT_NE (display, nullptr);

        const auto paintInto = [&editor] (juce::Image& image, const juce::RectangleList<int>& areas)
        {
            juce::Graphics g (image);
            g.reduceClipRegion (areas);
            editor->paintEntireComponent (g, true);
        };

        const auto whole = editor->getLocalBounds();
        juce::Image window (juce::Image::RGB, whole.getWidth(), whole.getHeight(), true);
        paintInto (window, whole);

        for (int tick = 0; tick < ticks; ++tick)
        {
            SCOPED_TRACE (tick);

            for (const auto& step : repaintCase.steps)
                if (step.tick == tick)
                {
                    // The controls repaint themselves; the animation takes the change at its next tick.
                    step.change (processor);
                    paintInto (window, whole);
                }

            processor.getInputMeter().show (tick % 9 < 4 ? 0.9f : 0.1f * (float) (tick % 3));
            juce::RectangleList<int> changed;
            for (const auto& area : display->advance())
                changed.add (editor->getLocalArea (display, area.toFloat()).getSmallestIntegerContainer());
            paintInto (window, changed);

            juce::Image full (juce::Image::RGB, whole.getWidth(), whole.getHeight(), true);
            paintInto (full, whole);

            juce::String where;
            ASSERT_TRUE (samePixels (window, full, where)) << "first difference at " << where;
        }
    }
}

} // namespace
