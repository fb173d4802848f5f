// The editor's picture, held to the pixel: halcyne-snapshot paints the real editor offscreen
// for a table of states and animation ticks, and each picture's pixels must hash to the value
// recorded here. Any change to the drawing code that moves a single pixel shows up as a
// changed hash; a deliberate change of the picture re-records the table with
//   HALCYNE_RECORD_PICTURES=1 build/tests/halcyne_tests --gtest_filter='EditorPicture*'
// which prints the new rows. The recorded values hold for the JUCE they were made with: the
// fonts' shaping and the renderer differ between JUCE versions.
#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "TestHelpers.h"
#include "ui/LifecycleDisplay.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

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
    { "default, first frame", "", 0xd815bb96e2141926ull },
    { "default, one tick", "--ticks 1", 0x83b6bf17ab2c41d1ull },
    { "default, 37 ticks", "--ticks 37", 0x6d3198ba76bba219ull },
    { "default, 12 ticks at level 0.4", "--ticks 12 --level 0.4", 0xe90eda6917adb39cull },
    { "reverb, 12 ticks at level 0.4", "--set reverbEnabled=1 --ticks 12 --level 0.4", 0x05797e7d979d97fdull },
    { "reverb, largest, longest and most modulated, 90 ticks at full level",
      "--set reverbEnabled=1 --set reverbSize=100 --set reverbDecay=30 --set reverbModulation=100 "
      "--set reverbDamping=0 --ticks 90 --level 1", 0xa1a7489aed0a1232ull },
    { "delay, 5 ticks at level 0.3", "--set delayEnabled=1 --ticks 5 --level 0.3", 0x145c02aa16fa4506ull },
    { "delay, short and loud, 23 ticks at level 0.8",
      "--set delayEnabled=1 --set delaySync=0 --set delayTimeMs=90 --set delayFeedback=100 "
      "--set delayMix=100 --ticks 23 --level 0.8", 0xf8b9c7b7444bf397ull },
    { "shimmer at 22, 2 ticks", "--set shimmerEnabled=1 --set shimmerAmount=22 --ticks 2", 0x10e36a5028a1420aull },
    { "shimmer at 30, 7 ticks at level 0.5", "--set shimmerEnabled=1 --set shimmerAmount=30 --ticks 7 --level 0.5", 0x4fcf1aa14eae64efull },
    { "shimmer at 100, 50 ticks at full level", "--set shimmerEnabled=1 --set shimmerAmount=100 --ticks 50 --level 1", 0x6875a0e5891b4ad7ull },
    { "every stage, 64 ticks at level 0.7",
      "--set gateEnabled=1 --set gateAutoPan=1 --set delayEnabled=1 --set delayPingPong=1 --set delayTapeMode=1 "
      "--set shimmerEnabled=1 --set shimmerAmount=62 --ticks 64 --level 0.7", 0x4d5df67932181152ull },
    { "every stage in the order RDG, 3 ticks",
      "--set gateEnabled=1 --set delayEnabled=1 --set reverbEnabled=1 --order RDG --ticks 3 --level 0.2", 0x6e5772c517f51ed8ull },
    { "controls away from their defaults, bypassed",
      "--set bypass=1 --set inputGain=-12 --set masterMix=40 --set gateDivision=1/8. --set delayTimeMs=123 "
      "--set gateSineShape=1 --set reverbDecay=12 --set shimmerCharacter=80", 0x11c76623ef190f72ull },
    { "delay, 600 ticks at level 0.6", "--set delayEnabled=1 --set reverbEnabled=1 --ticks 600 --level 0.6", 0xe327a3c86ceea4e9ull },
    { "default at twice the size, 5 ticks", "--scale 2 --ticks 5", 0x6022abf72195b871ull },
    { "every stage at 1.5 times the size, 9 ticks at level 0.9",
      "--scale 1.5 --set delayEnabled=1 --set shimmerEnabled=1 --set shimmerAmount=45 --ticks 9 --level 0.9", 0xa4ff5378697fc315ull },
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
// The window repaints only the areas an animation tick reports as changed. Painting just
// those over the previous frame must give the picture a full paint gives, tick after tick,
// while the level swings and settings change between ticks.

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
    };

    constexpr int ticks = 36;

    for (const auto& repaintCase : cases)
    {
        SCOPED_TRACE (repaintCase.name);
        HalcyneAudioProcessor processor;
        repaintCase.setup (processor);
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
            auto changed = display->advance();
            changed.offsetAll (display->getPosition());
            paintInto (window, changed);

            juce::Image full (juce::Image::RGB, whole.getWidth(), whole.getHeight(), true);
            paintInto (full, whole);

            juce::String where;
            ASSERT_TRUE (samePixels (window, full, where)) << "first difference at " << where;
        }
    }
}

} // namespace
