// The factory bank: how it is listed, that every file is complete and in the writer's format, and
// that every preset is safe to load over ordinary material (level, peaks, tail, finite output,
// independence from the block size).
#include <gtest/gtest.h>

#include "BinaryData.h"
#include "state/StateXml.h"
#include "TestHelpers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace halcyne;
using namespace halcyne::test;

namespace
{

/** The compiled-in preset file names, straight from the resource table (usable before any
    processor exists, which the test table below needs). */
std::vector<std::string> factoryFileNames()
{
    std::vector<std::string> names;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (const auto* original = BinaryData::getNamedResourceOriginalFilename (BinaryData::namedResourceList[i]))
            if (juce::String (original).endsWithIgnoreCase (PresetManager::presetExtension))
                names.push_back (original);

    return names;
}

juce::String factoryText (const juce::String& fileName)
{
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const auto* resource = BinaryData::namedResourceList[i];
        if (fileName == BinaryData::getNamedResourceOriginalFilename (resource))
        {
            int size = 0;
            const auto* data = BinaryData::getNamedResource (resource, size);
            return juce::String::fromUTF8 (data, size);
        }
    }

    return {};
}

juce::String presetName (const std::string& fileName)
{
    return juce::String (fileName).dropLastCharacters ((int) std::strlen (PresetManager::presetExtension));
}

PresetEntry factoryEntry (const PresetManager& manager, const juce::String& name)
{
    for (const auto& entry : manager.getFactoryPresets())
        if (entry.name == name)
            return entry;

    return {};
}

/** Every parameter's value and the stage order, as text, to compare two processors. */
std::map<std::string, std::string> soundOf (HalcyneAudioProcessor& p)
{
    std::map<std::string, std::string> values;

    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->paramID.toStdString()] = juce::String (p.parameters.getRawParameterValue (ranged->paramID)->load(), 9).toStdString();

    values["stageOrder"] = stageOrderToText (p.getStageOrder()).toStdString();
    return values;
}

/** What a factory file must be: the writer's output for the tree a preset load produces, with the
    listing attributes first on the root. */
juce::String canonicalText (HalcyneAudioProcessor& loaded, const PresetEntry& entry)
{
    const auto state = loaded.parameters.copyState().createXml();
    juce::XmlElement root (state->getTagName());

    if (entry.category.isNotEmpty())
        root.setAttribute (PresetManager::categoryAttribute, entry.category);
    if (entry.description.isNotEmpty())
        root.setAttribute (PresetManager::descriptionAttribute, entry.description);

    for (int i = 0; i < state->getNumAttributes(); ++i)
        root.setAttribute (state->getAttributeName (i), state->getAttributeValue (i));

    // Each value as the parameter holds it (what a save writes once the tree has caught up with
    // the parameters), not the text the file happened to carry.
    for (auto* child : state->getChildIterator())
    {
        auto* copy = new juce::XmlElement (*child);
        if (const auto* value = loaded.parameters.getRawParameterValue (copy->getStringAttribute ("id")))
            copy->setAttribute ("value", juce::var ((double) value->load()).toString());
        root.addChildElement (copy);
    }

    return root.toString();
}

bool regeneratingPresets()
{
    const auto* flag = std::getenv ("HALCYNE_REGENERATE_PRESET");
    return flag != nullptr && std::strcmp (flag, "1") == 0;
}

//==============================================================================
TEST (FactoryBank, DefaultFirstThenEachCategoryTogetherInItsOrder)
{
    ScopedTemporaryHome home;
    HalcyneAudioProcessor p;
    const auto& factory = p.presetManager.getFactoryPresets();
    const auto& order = PresetManager::getCategoryOrder();

    ASSERT_GE (factory.size(), 30);
    EXPECT_EQ (factory[0].name, "Default");
    EXPECT_TRUE (factory[0].category.isEmpty());
    EXPECT_EQ ((size_t) factory.size(), factoryFileNames().size());

    std::set<juce::String> names;
    std::vector<juce::String> categoriesSeen;

    for (int i = 1; i < factory.size(); ++i)
    {
        const auto& e = factory.getReference (i);
        SCOPED_TRACE (e.name);

        EXPECT_TRUE (e.isFactory);
        EXPECT_TRUE (names.insert (e.name.toLowerCase()).second) << "names must differ ignoring case";
        EXPECT_TRUE (order.contains (e.category)) << "unknown category " << e.category;

        // One sentence: a capital letter, a full stop at the end and none inside.
        EXPECT_TRUE (juce::CharacterFunctions::isUpperCase (e.description[0]));
        EXPECT_TRUE (e.description.endsWithChar ('.'));
        EXPECT_FALSE (e.description.dropLastCharacters (1).contains (". "));
        EXPECT_LE (e.description.length(), 140);

        if (categoriesSeen.empty() || categoriesSeen.back() != e.category)
        {
            categoriesSeen.push_back (e.category);
        }
        else
        {
            EXPECT_LT (factory[i - 1].name.compareIgnoreCase (e.name), 0) << "sorted by name within a category";
        }
    }

    // Each category is one block, in the listing order, and each holds a few presets.
    std::vector<juce::String> expected;
    for (const auto& c : order)
        if (std::find (categoriesSeen.begin(), categoriesSeen.end(), c) != categoriesSeen.end())
            expected.push_back (c);
    EXPECT_EQ (categoriesSeen, expected);
    EXPECT_GE (categoriesSeen.size(), 8u);
    EXPECT_LE (categoriesSeen.size(), 10u);

    for (const auto& c : categoriesSeen)
        EXPECT_GE (std::count_if (factory.begin(), factory.end(), [&] (const PresetEntry& e) { return e.category == c; }), 3) << c;
}

// Every file names all parameters with values they hold exactly and a valid order, and is byte
// for byte the writer's output, so a preset reads the same in the plug-in, the renderer and a
// text diff. HALCYNE_REGENERATE_PRESET=1 rewrites the files in resources/presets into that form
// (then rebuild, since they are compiled in). "Default" has its own test.
TEST (FactoryBank, EveryFileIsCompleteAndInTheWritersFormat)
{
    ScopedTemporaryHome home;
    const auto folder = juce::File (HALCYNE_SOURCE_DIR).getChildFile ("resources/presets");

    for (const auto& fileName : factoryFileNames())
    {
        SCOPED_TRACE (fileName);
        HalcyneAudioProcessor p;
        const auto entry = factoryEntry (p.presetManager, presetName (fileName));

        if (regeneratingPresets())
        {
            // From the file in the source tree, which may be newer than the compiled-in copy.
            const auto source = folder.getChildFile (fileName);
            const auto root = juce::XmlDocument (source.loadFileAsString()).getDocumentElement (true);
            ASSERT_NE (root, nullptr);
            const PresetEntry edited { entry.name, false, source,
                                       root->getStringAttribute (PresetManager::categoryAttribute),
                                       root->getStringAttribute (PresetManager::descriptionAttribute) };
            ASSERT_TRUE (p.presetManager.loadPreset (edited));

            if (entry.name != PresetManager::defaultPresetName)
            {
                juce::MemoryOutputStream bytes;
                bytes << canonicalText (p, edited);
                ASSERT_TRUE (source.replaceWithData (bytes.getData(), bytes.getDataSize()));
            }
            continue;
        }

        ASSERT_TRUE (p.presetManager.loadPreset (entry));
        const auto expected = canonicalText (p, entry);
        const auto text = factoryText (fileName);

        EXPECT_EQ (text, expected) << "HALCYNE_REGENERATE_PRESET=1 rewrites it; then rebuild";
        EXPECT_EQ (folder.getChildFile (fileName).loadFileAsString(), text) << "rebuild: the compiled-in copy is older";

        const auto xml = juce::XmlDocument::parse (text);
        ASSERT_NE (xml, nullptr);
        std::set<juce::String> ids;
        for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
            ids.insert (child->getStringAttribute ("id"));
        EXPECT_EQ ((int) ids.size(), p.getParameters().size()) << "every parameter, once";
        EXPECT_EQ (getParam (p, "bypass"), 0.0f) << "a preset never bypasses";

        if (entry.name != PresetManager::defaultPresetName)
        {
            EXPECT_EQ (stageOrderToText (parseStageOrder (xml->getStringAttribute ("stageOrder"))),
                       xml->getStringAttribute ("stageOrder")) << "an explicit, valid order";
        }
    }
}

// The listing attributes are new to the format: the loader of the versions before them (the
// guarded state path) must load such a file unchanged, and they must never reach the state.
TEST (FactoryBank, ListingAttributesAreIgnoredByTheStateLoaderAndKeptOutOfTheState)
{
    ScopedTemporaryHome home;

    for (const auto& fileName : factoryFileNames())
    {
        SCOPED_TRACE (fileName);
        HalcyneAudioProcessor viaManager, viaStatePath;

        const auto entry = factoryEntry (viaManager.presetManager, presetName (fileName));
        ASSERT_TRUE (viaManager.presetManager.loadPreset (entry));

        const auto xml = parseStateText (factoryText (fileName));
        ASSERT_NE (xml, nullptr);
        ASSERT_TRUE (applyStateXml (viaStatePath.parameters, *xml));

        EXPECT_EQ (soundOf (viaManager), soundOf (viaStatePath));

        juce::MemoryBlock state;
        viaManager.getStateInformation (state);
        const auto restored = parseStateBlob (state.getData(), (int) state.getSize());
        ASSERT_NE (restored, nullptr);
        EXPECT_FALSE (restored->hasAttribute (PresetManager::categoryAttribute));
        EXPECT_FALSE (restored->hasAttribute (PresetManager::descriptionAttribute));
    }
}

//==============================================================================
// Programs: the host's preset menu is the factory bank.
TEST (FactoryBank, ProgramsAreTheFactoryPresetsAndLoadAsThePresetBarDoes)
{
    ScopedTemporaryHome home;
    HalcyneAudioProcessor p;
    const auto& factory = p.presetManager.getFactoryPresets();

    ASSERT_EQ (p.getNumPrograms(), factory.size());
    EXPECT_EQ (p.getProgramName (0), "Default");
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (-1), juce::String());
    EXPECT_EQ (p.getProgramName (factory.size()), juce::String());

    for (int i = 0; i < factory.size(); ++i)
    {
        SCOPED_TRACE (factory[i].name);
        EXPECT_EQ (p.getProgramName (i), factory[i].name);

        p.setCurrentProgram (i);
        EXPECT_EQ (p.getCurrentProgram(), i);
        EXPECT_EQ (p.presetManager.currentPresetName, factory[i].name);

        HalcyneAudioProcessor viaList;
        ASSERT_TRUE (viaList.presetManager.loadPreset (viaList.presetManager.getAllPresets()[i]));
        EXPECT_EQ (soundOf (p), soundOf (viaList));
    }

    // Out of range: nothing happens.
    const auto before = soundOf (p);
    p.setCurrentProgram (factory.size());
    p.setCurrentProgram (-1);
    EXPECT_EQ (soundOf (p), before);
    EXPECT_EQ (p.getCurrentProgram(), factory.size() - 1);

    // Renaming is not offered.
    p.changeProgramName (1, "Mine");
    EXPECT_EQ (p.getProgramName (1), factory[1].name);
}

TEST (FactoryBank, ChoosingAFactoryPresetInThePluginTellsTheHostItsProgram)
{
    ScopedTemporaryHome home;
    HalcyneAudioProcessor p;

    struct ProgramWatcher : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor* processor, const ChangeDetails& details) override
        {
            if (details.programChanged)
                programs.push_back (processor->getCurrentProgram());
        }
        std::vector<int> programs;
    } watcher;
    p.addListener (&watcher);

    auto& manager = p.presetManager;
    ASSERT_TRUE (manager.loadPreset (manager.getFactoryPresets()[3]));
    ASSERT_TRUE (manager.loadPreset (manager.getFactoryPresets()[3]));   // the same again: nothing new
    ASSERT_TRUE (manager.loadPreset (manager.getFactoryPresets()[0]));
    EXPECT_EQ (watcher.programs, (std::vector<int> { 3, 0 }));

    // A user preset is no program: the host keeps showing program 0 and hears nothing.
    ASSERT_TRUE (manager.saveUserPreset ("Mine"));
    ASSERT_TRUE (manager.loadPreset (manager.getAllPresets().getLast()));
    EXPECT_EQ (watcher.programs, (std::vector<int> { 3, 0 }));
    EXPECT_EQ (p.getCurrentProgram(), 0);

    p.removeListener (&watcher);
}

TEST (FactoryBank, RestoringAStateNeverSwitchesPrograms)
{
    ScopedTemporaryHome home;
    {
        HalcyneAudioProcessor probe;
        ASSERT_GE (probe.getNumPrograms(), 3);
    }

    // A session saved after choosing program 1 and turning a knob.
    HalcyneAudioProcessor saved;
    saved.setCurrentProgram (1);
    setParam (saved, "masterMix", 61.0f);
    juce::MemoryBlock state;
    saved.getStateInformation (state);

    // Restored into an instance that shows program 2: the restored sound, and still program 2.
    HalcyneAudioProcessor restored;
    restored.setCurrentProgram (2);
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.getCurrentProgram(), 2);
    EXPECT_EQ (soundOf (restored), soundOf (saved));
    EXPECT_FLOAT_EQ (getParam (restored, "masterMix"), 61.0f);

    // And into a fresh one: program 0, with the restored sound rather than "Default".
    HalcyneAudioProcessor fresh;
    fresh.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (fresh.getCurrentProgram(), 0);
    EXPECT_EQ (soundOf (fresh), soundOf (saved));
}

//==============================================================================
// Safety: every preset over one reference phrase.
//
// The reference is eight seconds of synthesised material at 48 kHz: plucked chords, a sung-like
// vowel with vibrato and a drum pattern at 120 BPM (the tempo the processor assumes without a
// host), mixed and scaled to a sample peak of -6 dBFS, the level a track sits at with usual
// headroom. Then silence for the tail.
constexpr double referenceRate = 48000.0;
constexpr double referenceSeconds = 8.0;
constexpr double referencePeakDb = -6.0;
constexpr double tailAllowanceSeconds = 12.0;   // what the plug-in reports to hosts as its tail
constexpr double tailCheckSeconds = 2.0;        // how long past the allowance the tail is watched
constexpr double maxTruePeakDb = -0.3;
constexpr double maxLoudnessChangeDb = 3.0;
constexpr double tailFloorDb = -90.0;
constexpr double blockSizeCheckSeconds = 4.0;
constexpr double spaceStageToleranceDb = -90.0; // as the golden renders allow the reverb and shimmer

juce::AudioBuffer<float> makeReferencePhrase (int samples)
{
    juce::AudioBuffer<float> b (2, samples);
    b.clear();
    const auto fs = referenceRate;
    const auto twoPi = juce::MathConstants<double>::twoPi;
    const auto beat = 0.5;   // seconds at 120 BPM
    juce::Random random (28);

    auto add = [&] (int channel, int n, double v) { if (n >= 0 && n < samples) b.addSample (channel, n, (float) v); };

    // Chords: one per bar, three plucked notes with a few harmonics, a little wider on the right.
    const std::array<std::array<double, 3>, 4> chords { { { 220.0, 261.63, 329.63 }, { 174.61, 220.0, 261.63 },
                                                          { 196.0, 246.94, 293.66 }, { 164.81, 207.65, 246.94 } } };
    for (size_t bar = 0; bar < chords.size(); ++bar)
    {
        const auto start = (int) (bar * 4 * beat * fs);
        for (int n = 0; n < (int) (4 * beat * fs); ++n)
        {
            const auto t = n / fs;
            const auto env = std::exp (-t * 1.6) * std::min (1.0, t / 0.003);
            for (int c = 0; c < 2; ++c)
            {
                double v = 0.0;
                for (auto f : chords[bar])
                    for (int h = 1; h <= 4; ++h)
                        v += std::sin (twoPi * f * h * (1.0 + 0.002 * c) * t) / (h * h);
                add (c, start + n, 0.12 * env * v);
            }
        }
    }

    // A sung line: a vowel's harmonics shaped by two formants, with vibrato, between the chords.
    const std::array<std::pair<double, double>, 4> notes { { { 0.5, 440.0 }, { 2.5, 392.0 }, { 4.5, 523.25 }, { 6.5, 440.0 } } };
    for (const auto& [startSeconds, f0] : notes)
    {
        const auto start = (int) (startSeconds * fs);
        double phase = 0.0;
        for (int n = 0; n < (int) (1.2 * fs); ++n)
        {
            const auto t = n / fs;
            phase += twoPi * f0 * (1.0 + 0.01 * std::sin (twoPi * 5.5 * t)) / fs;
            const auto env = std::min (1.0, t / 0.06) * std::min (1.0, (1.2 - t) / 0.15);
            double v = 0.0;
            for (int h = 1; h * f0 < 5000.0; ++h)
            {
                const auto f = h * f0;
                const auto formants = 1.0 / (1.0 + std::pow ((f - 750.0) / 120.0, 2.0))
                                    + 0.5 / (1.0 + std::pow ((f - 1200.0) / 150.0, 2.0)) + 0.02;
                v += formants * std::sin (h * phase);
            }
            add (0, start + n, 0.3 * env * v);
            add (1, start + n, 0.3 * env * v);
        }
    }

    // Drums: kick on 1 and the "and" of 2 and 3, snare on 2 and 4, closed hats on the eighths.
    for (int bar = 0; bar < 4; ++bar)
    {
        for (auto k : { 0.0, 1.5, 2.5 })
        {
            const auto start = (int) ((bar * 4 + k) * beat * fs);
            double phase = 0.0;
            for (int n = 0; n < (int) (0.3 * fs); ++n)
            {
                const auto t = n / fs;
                phase += twoPi * (45.0 + 90.0 * std::exp (-t * 30.0)) / fs;
                const auto v = 0.9 * std::sin (phase) * std::exp (-t * 9.0);
                add (0, start + n, v);
                add (1, start + n, v);
            }
        }
        for (auto k : { 1.0, 3.0 })
        {
            const auto start = (int) ((bar * 4 + k) * beat * fs);
            for (int n = 0; n < (int) (0.2 * fs); ++n)
            {
                const auto t = n / fs;
                const auto tone = 0.3 * std::sin (twoPi * 190.0 * t) * std::exp (-t * 25.0);
                for (int c = 0; c < 2; ++c)
                    add (c, start + n, tone + 0.4 * (random.nextDouble() * 2.0 - 1.0) * std::exp (-t * 18.0));
            }
        }
        for (int k = 0; k < 8; ++k)
        {
            const auto start = (int) ((bar * 4 + k * 0.5) * beat * fs);
            double previous = 0.0;
            for (int n = 0; n < (int) (0.05 * fs); ++n)
            {
                const auto noise = random.nextDouble() * 2.0 - 1.0;
                const auto v = 0.15 * (noise - previous) * std::exp (-(n / fs) * 70.0);
                previous = noise;
                add (0, start + n, v);
                add (1, start + n, v);
            }
        }
    }

    b.applyGain ((float) (juce::Decibels::decibelsToGain (referencePeakDb) / b.getMagnitude (0, samples)));
    return b;
}

/** K-weighted mean square (the loudness weighting of ITU-R BS.1770: a high shelf of about +4 dB
    above 1.5 kHz and a high pass near 38 Hz), summed over the channels. Coefficients for 48 kHz
    as the recommendation publishes them. */
double kWeightedMeanSquare (const juce::AudioBuffer<float>& b, int length)
{
    struct Biquad
    {
        double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        double step (double x)
        {
            const auto y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1; x1 = x; y2 = y1; y1 = y;
            return y;
        }
    };

    double sum = 0.0;
    for (int c = 0; c < b.getNumChannels(); ++c)
    {
        Biquad shelf { 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585 };
        Biquad highPass { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 };
        for (int n = 0; n < length; ++n)
        {
            const auto y = highPass.step (shelf.step (n < b.getNumSamples() ? b.getSample (c, n) : 0.0));
            sum += y * y;
        }
    }
    return sum / length;
}

/** The largest magnitude of the signal reconstructed at four times the rate: the samples
    themselves and three interpolated points between each pair (windowed-sinc, 32 taps). */
double truePeakDb (const juce::AudioBuffer<float>& b)
{
    constexpr int halfTaps = 16;
    constexpr int factor = 4;
    std::array<std::array<double, 2 * halfTaps>, factor> taps {};

    for (int phase = 1; phase < factor; ++phase)
    {
        double sum = 0.0;
        for (int j = 0; j < 2 * halfTaps; ++j)
        {
            const auto x = (j - halfTaps + 1) - phase / (double) factor;   // distance to tap j
            const auto sinc = std::sin (juce::MathConstants<double>::pi * x) / (juce::MathConstants<double>::pi * x);
            const auto w = (double) (j + 1) - phase / (double) factor;      // Blackman over the span
            const auto window = 0.42 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * w / (2 * halfTaps))
                                     + 0.08 * std::cos (2.0 * juce::MathConstants<double>::twoPi * w / (2 * halfTaps));
            taps[(size_t) phase][(size_t) j] = sinc * window;
            sum += sinc * window;
        }
        for (auto& t : taps[(size_t) phase])
            t /= sum;
    }

    double peak = 0.0;
    for (int c = 0; c < b.getNumChannels(); ++c)
    {
        const auto* x = b.getReadPointer (c);
        const auto n = b.getNumSamples();
        for (int i = 0; i < n; ++i)
        {
            peak = std::max (peak, (double) std::abs (x[i]));
            for (int phase = 1; phase < factor; ++phase)
            {
                double y = 0.0;
                for (int j = 0; j < 2 * halfTaps; ++j)
                {
                    const auto k = i + j - halfTaps + 1;
                    if (k >= 0 && k < n)
                        y += taps[(size_t) phase][(size_t) j] * x[k];
                }
                peak = std::max (peak, std::abs (y));
            }
        }
    }
    return juce::Decibels::gainToDecibels (peak, -400.0);
}

/** The preset loaded as a user would load it, prepared, and run over the input. */
juce::AudioBuffer<float> renderPreset (const juce::String& name, const juce::AudioBuffer<float>& input, int blockSize)
{
    HalcyneAudioProcessor p;
    if (! p.presetManager.loadPreset (factoryEntry (p.presetManager, name)))
        throw std::runtime_error ("cannot load " + name.toStdString());

    prepare (p, referenceRate, blockSize);
    return processInBlocks (p, input, blockSize);
}

class FactoryPresetOverReference : public testing::TestWithParam<std::string>
{
protected:
    static const juce::AudioBuffer<float>& reference()
    {
        static const auto phrase = [] {
            const auto inputSamples = (int) (referenceSeconds * referenceRate);
            const auto total = (int) ((referenceSeconds + tailAllowanceSeconds + tailCheckSeconds) * referenceRate);
            auto b = makeReferencePhrase (inputSamples);
            b.setSize (2, total, true, true);
            return b;
        }();
        return phrase;
    }

    ScopedTemporaryHome home;
};

TEST_P (FactoryPresetOverReference, IsLevelSafeAndEnds)
{
    const auto name = presetName (GetParam());
    const auto& input = reference();
    const auto total = input.getNumSamples();
    const auto inputSamples = (int) (referenceSeconds * referenceRate);

    juce::String description;
    bool usesSpaceStage = false;
    {
        HalcyneAudioProcessor p;
        const auto entry = factoryEntry (p.presetManager, name);
        ASSERT_TRUE (p.presetManager.loadPreset (entry));
        description = entry.description;
        usesSpaceStage = getParam (p, "reverbEnabled") > 0.5f || getParam (p, "shimmerEnabled") > 0.5f;
    }

    const auto out = renderPreset (name, input, 512);
    ASSERT_TRUE (allFinite (out));

    const auto peakDb = truePeakDb (out);
    const auto loudnessChangeDb = 10.0 * std::log10 (kWeightedMeanSquare (out, total) / kWeightedMeanSquare (input, total));

    const auto floor = (float) juce::Decibels::decibelsToGain (tailFloorDb);
    int lastAudible = -1;
    for (int c = 0; c < out.getNumChannels(); ++c)
        for (int n = total - 1; n > lastAudible; --n)
            if (std::abs (out.getSample (c, n)) > floor)
            {
                lastAudible = n;
                break;
            }
    const auto tailSeconds = std::max (0, lastAudible + 1 - inputSamples) / referenceRate;
    const bool endless = description.containsIgnoreCase ("endless");

    RecordProperty ("true_peak_dbtp", juce::String (peakDb, 2).toStdString());
    RecordProperty ("loudness_change_db", juce::String (loudnessChangeDb, 2).toStdString());
    RecordProperty ("tail_seconds", endless ? std::string ("endless") : juce::String (tailSeconds, 2).toStdString());

    EXPECT_LE (peakDb, maxTruePeakDb);
    EXPECT_LE (std::abs (loudnessChangeDb), maxLoudnessChangeDb);
    if (! endless)
    {
        EXPECT_LE (tailSeconds, tailAllowanceSeconds) << "or say \"endless\" in the description";
    }

    // Small blocks give the same sound (the render above, in blocks of 64): exactly, or for the
    // reverb and shimmer within the golden renders' tolerance.
    juce::AudioBuffer<float> head (2, (int) (blockSizeCheckSeconds * referenceRate));
    for (int c = 0; c < 2; ++c)
        head.copyFrom (c, 0, input, c, 0, head.getNumSamples());

    const auto small = renderPreset (name, head, 64);
    double largest = 0.0, peak = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < head.getNumSamples(); ++n)
        {
            peak = std::max (peak, (double) std::abs (out.getSample (c, n)));
            largest = std::max (largest, (double) std::abs (out.getSample (c, n) - small.getSample (c, n)));
        }

    if (usesSpaceStage)
    {
        EXPECT_LE (juce::Decibels::gainToDecibels (largest / peak, -400.0), spaceStageToleranceDb);
    }
    else
    {
        EXPECT_EQ (largest, 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P (Bank, FactoryPresetOverReference, testing::ValuesIn (factoryFileNames()),
                          [] (const testing::TestParamInfo<std::string>& caseInfo)
                          {
                              juce::String id;
                              for (auto c : presetName (caseInfo.param))
                                  if (juce::CharacterFunctions::isLetterOrDigit (c))
                                      id += juce::String::charToString (c);
                              return id.toStdString();
                          });

} // namespace
