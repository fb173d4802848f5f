// Loads the built VST3 and LV2 bundles through JUCE's own plug-in hosting, as a host would.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "BundleLocation.h"
#include "../XServerErrors.h"

#include <algorithm>
#include <cmath>
#include <map>

#if HALCYNE_HAVE_VST3_INTERFACES
 #include <pluginterfaces/vst/ivstcomponent.h>
 #include <pluginterfaces/vst/ivstunits.h>
#endif

namespace
{
struct Loaded
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

juce::AudioPluginFormat* findFormat (juce::AudioPluginFormatManager& manager, const juce::String& name)
{
    for (auto* f : manager.getFormats())
        if (f->getName() == name)
            return f;
    return nullptr;
}

Loaded load (juce::AudioPluginFormatManager& manager, const juce::String& formatName)
{
    Loaded result;
    auto* format = findFormat (manager, formatName);
    if (format == nullptr)
        return result;

    juce::OwnedArray<juce::PluginDescription> types;

    if (formatName == "VST3")
    {
        format->findAllTypesForFile (types, bundleLocation ("HALCYNE_VST3_BUNDLE", HALCYNE_VST3_BUNDLE));
    }
   #ifdef HALCYNE_LV2_BUNDLE
    else
    {
        // LV2 plug-ins are identified by URI; scan the bundle's folder to find it.
        const juce::File bundle (bundleLocation ("HALCYNE_LV2_BUNDLE", HALCYNE_LV2_BUNDLE));
        juce::FileSearchPath path (bundle.getParentDirectory().getFullPathName());
        for (const auto& uri : format->searchPathsForPlugins (path, true, false))
            format->findAllTypesForFile (types, uri);
    }
   #endif

    for (auto* t : types)
    {
        if (t->name == "Halcyne")
        {
            result.description = *t;
            juce::String error;
            result.instance = manager.createPluginInstance (*t, 48000.0, 512, error);
            EXPECT_TRUE (error.isEmpty()) << error;
            break;
        }
    }

    return result;
}

/** The plug-in's settings folder inside the run's own configuration folder (see main). */
juce::File pluginSettingsFolder()
{
   #if JUCE_WINDOWS
    return juce::File (juce::String::fromUTF8 (std::getenv ("APPDATA"))).getChildFile ("Vexa Production/Halcyne");
   #else
    return juce::File (juce::String::fromUTF8 (std::getenv ("XDG_CONFIG_HOME"))).getChildFile ("halcyne");
   #endif
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& p, const juce::String& name)
{
    for (auto* param : p.getParameters())
        if (param->getName (100) == name)
            return param;
    return nullptr;
}

/** Registers every plug-in format this build of JUCE can host. JUCE 8.0.11 replaced the member
    function with a free one. */
void addDefaultFormats (juce::AudioPluginFormatManager& manager)
{
   #if JUCE_VERSION >= 0x08000b
    juce::addDefaultFormatsToManager (manager);
   #else
    manager.addDefaultFormats();
   #endif
}

#if HALCYNE_HAVE_VST3_INTERFACES
/** The VST3 component behind a hosted instance, or nullptr for another format. */
Steinberg::Vst::IComponent* findVst3Component (const juce::AudioPluginInstance& plugin)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;

    plugin.getExtensions (visitor);
    return visitor.component;
}
#endif

class HostedPlugin : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override { addDefaultFormats (manager); }
    juce::AudioPluginFormatManager manager;
};
} // namespace

TEST_P (HostedPlugin, IdentityParametersAudioAndState)
{
    const juce::String formatName (GetParam());
    auto loaded = load (manager, formatName);
    ASSERT_NE (loaded.instance, nullptr) << "could not load the " << formatName << " bundle";

    auto& plugin = *loaded.instance;
    const auto& d = loaded.description;

    EXPECT_EQ (d.name, "Halcyne");
    EXPECT_EQ (d.manufacturerName, "Vexa Production");
    if (formatName == "VST3")
        EXPECT_EQ (d.version, HALCYNE_VERSION);   // LV2 descriptions carry no version
    EXPECT_FALSE (d.isInstrument);
    if (formatName == "VST3")
        EXPECT_EQ (d.category, "Fx|Delay|Reverb");

    // Forty parameters; the host sees "Bypass" as the plug-in's bypass switch.
    int named = 0;
    for (const auto* name : { "Input Gain", "Output Gain", "Master Mix", "Gate Rate", "Delay Time",
                              "Reverb Decay", "Shimmer Air", "Gate Division", "Shimmer Enabled" })
        named += findParameter (plugin, name) != nullptr ? 1 : 0;
    EXPECT_EQ (named, 9);
    EXPECT_GE (plugin.getParameters().size(), 40);
    EXPECT_LE (plugin.getParameters().size(), 41);
    ASSERT_NE (plugin.getBypassParameter(), nullptr);

    if (formatName == "VST3")
    {
        // The forty, and the "Program" parameter through which a VST3 host chooses a program.
        EXPECT_EQ (plugin.getParameters().size(), 41);

       #if HALCYNE_HAVE_VST3_INTERFACES
        // The factory bank is published as one program list, "Default" first.
        auto* component = findVst3Component (plugin);
        ASSERT_NE (component, nullptr);
        Steinberg::Vst::IUnitInfo* unitInfo = nullptr;
        component->queryInterface (Steinberg::Vst::IUnitInfo::iid, reinterpret_cast<void**> (&unitInfo));
        ASSERT_NE (unitInfo, nullptr);
        ASSERT_EQ (unitInfo->getProgramListCount(), 1);
        Steinberg::Vst::ProgramListInfo list {};
        ASSERT_EQ (unitInfo->getProgramListInfo (0, list), Steinberg::kResultOk);
        EXPECT_EQ (list.programCount, plugin.getNumPrograms());
        EXPECT_GT (list.programCount, 30);
        Steinberg::Vst::String128 name {};
        ASSERT_EQ (unitInfo->getProgramName (list.id, 0, name), Steinberg::kResultOk);
        EXPECT_EQ (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))), "Default");
        unitInfo->release();
       #endif
    }

    // Audio: stereo in, stereo out, the reported latency, finite output.
    plugin.enableAllBuses();
    plugin.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    juce::Random random (7);
    double energy = 0.0;

    for (int block = 0; block < 16; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 512; ++n)
                buffer.setSample (c, n, random.nextFloat() - 0.5f);

        plugin.processBlock (buffer, midi);

        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 512; ++n)
            {
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, n)));
                energy += buffer.getSample (c, n) * buffer.getSample (c, n);
            }
    }
    EXPECT_GT (energy, 1.0);   // the delayed input came through

    // The plug-in announces its latency once prepared; the host learns it through the
    // format's change notification, delivered on the message thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (plugin.getLatencySamples(), 1932);
    if (formatName == "VST3")
        EXPECT_DOUBLE_EQ (plugin.getTailLengthSeconds(), 12.0);

    // Bypass through the host's bypass parameter: the input passes unchanged but keeps the
    // latency the host compensates (after a 10 ms fade).
    plugin.getBypassParameter()->setValueNotifyingHost (1.0f);
    auto signalAt = [] (int n, int c) { return (float) ((n * 7 + c * 3) % 17) / 17.0f - 0.5f; };
    for (int blockStart = 0; blockStart < 6 * 512; blockStart += 512)
    {
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 512; ++n)
                buffer.setSample (c, n, signalAt (blockStart + n, c));
        plugin.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 512; ++n)
                if (blockStart + n >= 1932)
                    ASSERT_EQ (buffer.getSample (c, n), signalAt (blockStart + n - 1932, c)) << blockStart + n;
    }
    plugin.getBypassParameter()->setValueNotifyingHost (0.0f);
    plugin.releaseResources();

    // State round trip through the host interface.
    auto* time = findParameter (plugin, "Delay Time");
    auto* shimmer = findParameter (plugin, "Shimmer Enabled");
    ASSERT_NE (time, nullptr);
    ASSERT_NE (shimmer, nullptr);
    time->setValueNotifyingHost (0.25f);
    shimmer->setValueNotifyingHost (1.0f);
    const auto expectedTime = time->getValue();

    // A host hands parameter changes to the plug-in with the next block.
    plugin.prepareToPlay (48000.0, 512);
    buffer.clear();
    plugin.processBlock (buffer, midi);
    plugin.releaseResources();

    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    EXPECT_GT (state.getSize(), 100u);

    auto second = load (manager, formatName);
    ASSERT_NE (second.instance, nullptr);
    second.instance->enableAllBuses();
    second.instance->prepareToPlay (48000.0, 512);
    second.instance->setStateInformation (state.getData(), (int) state.getSize());
    buffer.clear();
    second.instance->processBlock (buffer, midi);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_NEAR (findParameter (*second.instance, "Delay Time")->getValue(), expectedTime, 1.0e-4f);
    EXPECT_EQ (findParameter (*second.instance, "Shimmer Enabled")->getValue(), 1.0f);
}

// The host's own preset menu: the VST3 program list and the LV2 bundle's presets both offer the
// factory bank by name, "Default" first, and choosing one there loads that preset.
TEST_P (HostedPlugin, ProgramsAreTheFactoryBankByName)
{
    const juce::String formatName (GetParam());
    auto loaded = load (manager, formatName);
    ASSERT_NE (loaded.instance, nullptr) << "could not load the " << formatName << " bundle";
    auto& plugin = *loaded.instance;

    const auto count = plugin.getNumPrograms();
    ASSERT_GT (count, 30);

    // LV2 hosts list presets by URI; the bank's order is kept in them.
    juce::StringArray names;
    for (int i = 0; i < count; ++i)
        names.add (plugin.getProgramName (i));
    if (formatName == "LV2")
        names.sortNatural();

    EXPECT_TRUE (names.contains ("Default"));
    EXPECT_TRUE (names.contains ("Concert Hall"));
    EXPECT_TRUE (names.contains ("Gated Reverb"));
    if (formatName == "VST3")
        EXPECT_EQ (names[0], "Default");

    juce::StringArray distinct (names);
    distinct.removeDuplicates (false);
    distinct.removeEmptyStrings();
    EXPECT_EQ (distinct.size(), count) << "every program has a name of its own";

    // Choosing "Concert Hall" loads it: a burst of noise now leaves a reverb tail, where
    // "Default" (every stage off) leaves silence once the delayed burst has passed.
    int hall = -1;
    for (int i = 0; i < count; ++i)
        if (plugin.getProgramName (i) == "Concert Hall")
            hall = i;
    ASSERT_GE (hall, 0);

    plugin.enableAllBuses();
    plugin.prepareToPlay (48000.0, 512);

    auto energyAfterTheBurst = [&plugin]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        juce::Random random (3);
        double energy = 0.0;

        for (int block = 0; block < 24; ++block)
        {
            buffer.clear();
            if (block == 0)
                for (int c = 0; c < 2; ++c)
                    for (int n = 0; n < 512; ++n)
                        buffer.setSample (c, n, random.nextFloat() - 0.5f);

            plugin.processBlock (buffer, midi);

            if (block >= 6)   // past the latency (1932 samples) and the burst
                for (int c = 0; c < 2; ++c)
                    for (int n = 0; n < 512; ++n)
                        energy += buffer.getSample (c, n) * buffer.getSample (c, n);
        }
        return energy;
    };

    EXPECT_LT (energyAfterTheBurst(), 1.0e-12);

    plugin.setCurrentProgram (hall);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);   // VST3 hosts send it from the message thread
    EXPECT_GT (energyAfterTheBurst(), 1.0e-4);
    plugin.releaseResources();
}

// What a validator's editor checks do: open the editor on the desktop, let it paint and animate,
// close it, again, with audio running in between; the host's window takes the editor's size.
TEST_P (HostedPlugin, TheEditorOpensPaintsAndClosesRepeatedly)
{
    const juce::String formatName (GetParam());

    // Asking for the displays connects to the X server, so that its errors can be waved through.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "needs a display: run under xvfb-run";

    halcyne::test::ignoreXServerErrors();

    // No size chosen by an earlier test: the editor opens at 100 %.
    pluginSettingsFolder().deleteRecursively();

    auto loaded = load (manager, formatName);
    ASSERT_NE (loaded.instance, nullptr) << "could not load the " << formatName << " bundle";
    auto& plugin = *loaded.instance;
    ASSERT_TRUE (plugin.hasEditor());

    plugin.enableAllBuses();
    plugin.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (int round = 0; round < 3; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << formatName << " round " << round;

        editor->addToDesktop (0);
        editor->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (400);

        EXPECT_EQ (editor->getWidth(), 1220) << formatName;
        EXPECT_EQ (editor->getHeight(), 790) << formatName;

        buffer.clear();
        plugin.processBlock (buffer, midi);

        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }

    EXPECT_EQ (plugin.getActiveEditor(), nullptr);
    plugin.releaseResources();
}

#ifdef HALCYNE_LV2_BUNDLE
INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::Values ("VST3", "LV2"));
#else
INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::Values ("VST3"));   // the build made no LV2
#endif

//==============================================================================
namespace
{
/** A DAW's transport as Ardour reports it to a plug-in with latency L: the position is where the
    block's output is heard, L before its input. A VST3 gets the musical position rounded to ticks
    of 1/1920 beat and a sample position held at 0 during the pre-roll; an LV2 gets no musical
    position at all, only the frame, and nothing while the transport stands. A "renderer" transport
    reports exact positions from the first block, as halcyne-render does.

    While a loop plays, Ardour's disk reads run a latency ahead and wrap at the loop's end, so the
    input a plug-in gets has jumped back one latency before the position does; a VST3 is also told
    the loop's range, in the same ticks. */
class DawPlayHead : public juce::AudioPlayHead
{
public:
    enum class Style { vst3, lv2, renderer };

    Style style = Style::renderer;
    double bpm = 120.0, sampleRate = 48000.0;
    int latency = 1932;   // the plug-in's at 48 kHz
    juce::int64 heard = 0;   // where the current block's output is heard
    bool playing = false, stopped = false, reportedWhileStopped = false;
    juce::int64 loopStart = 0, loopEnd = -1;   // no loop while loopEnd < 0

    /** Where the input sample that goes with output heard at `at` lies on the timeline. */
    juce::int64 inputPosition (juce::int64 at) const
    {
        const auto position = at + latency;
        return loopEnd >= 0 && at < loopEnd && position >= loopEnd ? position - (loopEnd - loopStart) : position;
    }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { 4, 4 });
        const auto beats = (double) heard * bpm / (60.0 * sampleRate);

        switch (style)
        {
            case Style::renderer:
                info.setIsPlaying (true);
                info.setTimeInSamples (heard);
                info.setPpqPosition (beats);
                break;

            case Style::vst3:
                info.setIsPlaying (! stopped);
                info.setTimeInSamples (std::max<juce::int64> (heard, 0));
                info.setPpqPosition (std::round (beats * 1920.0) / 1920.0);
                if (loopEnd >= 0)
                {
                    const auto beatsAt = [this] (juce::int64 at)
                    { return std::round ((double) at * bpm / (60.0 * sampleRate) * 1920.0) / 1920.0; };
                    info.setIsLooping (true);
                    info.setLoopPoints (LoopPoints { beatsAt (loopStart), beatsAt (loopEnd) });
                }
                break;

            case Style::lv2:
                if (stopped && reportedWhileStopped)
                    return {};
                info.setIsPlaying (playing);   // the pre-roll runs with the transport's speed at 0
                info.setTimeInSamples (heard);
                info.setBarCount ((juce::int64) std::floor (beats / 4.0));
                break;
        }

        return info;
    }
};

constexpr int sessionBlock = 1024;
constexpr double sessionRate = 48000.0;

/** Ardour runs a track's processors this far ahead of its transport (the output ports' latency on
    its dummy backend), and so splits the cycle that crosses a loop's end or the start of playback:
    the first call after it is this long. */
constexpr int ardourOutputLatency = 272;

/** The timeline's audio: a steady 1 kHz tone from the song's start, silence before it. */
float toneAt (juce::int64 timeline)
{
    return timeline < 0 ? 0.0f : 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (double) timeline / sessionRate);
}

/** Runs blocks whose output is heard from `from` to `to` (the input L later on the timeline) and
    keeps what is heard at or after keepFrom, by heard position. */
void play (juce::AudioPluginInstance& plugin, DawPlayHead& head, juce::int64 from, juce::int64 to, int firstBlock,
           std::map<juce::int64, std::pair<float, float>>& heardOutput, juce::int64 keepFrom)
{
    juce::AudioBuffer<float> buffer (2, sessionBlock);
    juce::MidiBuffer midi;

    for (auto start = from; start < to;)
    {
        const auto n = (int) std::min<juce::int64> (start == from ? firstBlock : sessionBlock, to - start);
        buffer.setSize (2, n, false, false, true);
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, toneAt (head.inputPosition (start + i)));

        head.heard = start;
        plugin.processBlock (buffer, midi);
        head.reportedWhileStopped = head.stopped;

        for (int i = 0; i < n; ++i)
            if (start + i >= keepFrom)
                heardOutput[start + i] = { buffer.getSample (0, i), buffer.getSample (1, i) };

        start += n;
    }
}

struct GridCase
{
    const char* name;
    std::vector<std::pair<const char*, float>> parameters;   // normalised values
    juce::int64 startSample;                                 // where playback starts
};
} // namespace

TEST_P (HostedPlugin, TheSyncedGateSitsOnTheSessionsBeatGrid)
{
    // In a session the gate must sound as the renderer renders it: from the song's start, from
    // bar 3, from off the grid, and after a loop jump, whatever ran before (the transport
    // standing, the pre-roll that fills the latency).
    const juce::String formatName (GetParam());
    const std::vector<GridCase> cases {
        { "1/16 from the start", { { "Gate Enabled", 1.0f } }, 0 },
        { "1/16 from bar 3", { { "Gate Enabled", 1.0f } }, 192000 },
        { "1/16 from off the grid", { { "Gate Enabled", 1.0f } }, 62411 },
        { "dotted 1/8 with auto-pan", { { "Gate Enabled", 1.0f }, { "Gate Auto-Pan", 1.0f }, { "Gate Division", 10.0f / 17.0f } }, 0 },
    };

    auto setUp = [&] (const GridCase& gridCase)
    {
        auto loaded = load (manager, formatName);
        EXPECT_NE (loaded.instance, nullptr);
        for (const auto& [name, value] : gridCase.parameters)
            findParameter (*loaded.instance, name)->setValueNotifyingHost (value);
        loaded.instance->enableAllBuses();
        loaded.instance->prepareToPlay (sessionRate, sessionBlock);
        return std::move (loaded.instance);
    };

    auto expectSame = [] (const std::map<juce::int64, std::pair<float, float>>& got,
                          const std::map<juce::int64, std::pair<float, float>>& want, const char* where)
    {
        int compared = 0;
        float worst = 0.0f;
        juce::int64 firstOff = -1;
        for (const auto& [position, sample] : got)
        {
            const auto it = want.find (position);
            if (it == want.end())
                continue;
            const auto difference = std::max (std::abs (sample.first - it->second.first), std::abs (sample.second - it->second.second));
            if (difference > 0.5f * 1.0e-5f && firstOff < 0)
                firstOff = position;
            worst = std::max (worst, difference);
            ++compared;
        }
        EXPECT_GT (compared, 20000) << where;
        EXPECT_LE (worst, 0.5f * 1.0e-5f) << where << ": the gate is off the renderer's grid (-100 dB is 5e-6) from "
                                          << firstOff;
    };

    for (const auto& gridCase : cases)
    {
        SCOPED_TRACE (gridCase.name);
        const auto start = gridCase.startSample;
        const auto length = (juce::int64) (2.5 * sessionRate);
        // Three beats hold whole pairs of cycles (the auto-pan's left and right) of both
        // divisions: a loop of that length, between such points, runs on the gate's grid.
        constexpr juce::int64 gridLoop = 72000;   // three beats at 120 BPM, 48 kHz
        const auto lastGridPoint = (start + length) / gridLoop * gridLoop;

        // On the grid the loop sounds as a render from its start does from its first sample.
        // Between points off the grid (on Ardour's ticks of 1/1920 beat, 12.5 samples here), a
        // VST3, told the loop's range, gates what comes in from the loop's start as such before
        // the position jumps; an LV2 is not told, so what came in during the latency before the
        // jump was gated on the grid that ran on past the loop's end, and it sounds as the render
        // from one latency after the jump on.
        struct Loop
        {
            const char* name;
            juce::int64 start, end, comparedFrom;
        };
        const auto offGridEnd = (start + length) / 25 * 25;
        const Loop loops[] {
            { "after a loop jump between points on the grid", lastGridPoint - gridLoop, lastGridPoint, 0 },
            { "after a loop jump between points off the grid", offGridEnd - 60775, offGridEnd, formatName == "VST3" ? 0 : 1932 },
        };

        // The renderer: exact positions from the start, straight into playback.
        std::map<juce::int64, std::pair<float, float>> reference;
        {
            auto plugin = setUp (gridCase);
            DawPlayHead head;
            plugin->setPlayHead (&head);
            play (*plugin, head, start - head.latency, start + length, sessionBlock, reference, start);
        }

        for (const auto& loop : loops)
        {
            SCOPED_TRACE (loop.name);
            std::map<juce::int64, std::pair<float, float>> referenceAfterLoop;
            {
                auto plugin = setUp (gridCase);
                DawPlayHead head;
                plugin->setPlayHead (&head);
                play (*plugin, head, loop.start - head.latency, loop.start + length / 4, sessionBlock, referenceAfterLoop,
                      loop.start);
            }

            // The session: the transport stands a while at the start point, the pre-roll plays
            // the latency in with a short first block, then playback runs to the loop's end and
            // jumps back to its start.
            auto plugin = setUp (gridCase);
            DawPlayHead head;
            head.style = formatName == "VST3" ? DawPlayHead::Style::vst3 : DawPlayHead::Style::lv2;
            head.loopStart = loop.start;
            head.loopEnd = loop.end;
            plugin->setPlayHead (&head);

            std::map<juce::int64, std::pair<float, float>> session, sessionAfterLoop, ignored;
            head.stopped = true;
            for (int block = 0; block < 12; ++block)
                play (*plugin, head, start + ardourOutputLatency, start + ardourOutputLatency + sessionBlock, sessionBlock,
                      ignored, loop.end);

            head.stopped = false;
            play (*plugin, head, start - head.latency - 868, start, 868, ignored, loop.end);
            head.playing = true;
            play (*plugin, head, start, loop.end, ardourOutputLatency, session, start);
            play (*plugin, head, loop.start, loop.start + length / 4, ardourOutputLatency, sessionAfterLoop,
                  loop.start + loop.comparedFrom);

            expectSame (session, reference, "from the start of playback");
            expectSame (sessionAfterLoop, referenceAfterLoop, "after the loop jump");
        }
    }
}

//==============================================================================
// The editor's size as a host sees it: a new instance opens at the user's last size, a restored
// session at its own, and the host's display scale (VST3 content scale) multiplies either.
TEST (HostedEditor, Vst3OpensAtItsZoomAndTheHostsScaleAppliesOnTop)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "a plug-in's window needs a display (run under xvfb-run)";

    const auto settings = pluginSettingsFolder().getChildFile ("settings.xml");
    const auto chooseDefault = [&settings] (int percent)
    {
        ASSERT_TRUE (settings.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (settings.replaceWithText ("<HalcyneSettings editorZoom=\"" + juce::String (percent) + "\"/>"));
    };

    juce::AudioPluginFormatManager manager;
    addDefaultFormats (manager);

    chooseDefault (150);
    auto saved = load (manager, "VST3");
    ASSERT_NE (saved.instance, nullptr);
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (saved.instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 1830);
        EXPECT_EQ (editor->getHeight(), 1185);

        // The host's window asks the plug-in's view for its size at the scale it set.
        editor->setScaleFactor (2.0f);
        EXPECT_EQ (editor->getWidth(), 1220 * 3 / 2 * 2);
        EXPECT_EQ (editor->getHeight(), 790 * 3 / 2 * 2);
    }

    juce::MemoryBlock state;
    saved.instance->getStateInformation (state);

    chooseDefault (75);

    auto fresh = load (manager, "VST3");
    ASSERT_NE (fresh.instance, nullptr);
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (fresh.instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 915);
        EXPECT_EQ (editor->getHeight(), 593);
    }

    auto restored = load (manager, "VST3");
    ASSERT_NE (restored.instance, nullptr);
    restored.instance->setStateInformation (state.getData(), (int) state.getSize());
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (restored.instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 1830);
        EXPECT_EQ (editor->getHeight(), 1185);
    }
}
