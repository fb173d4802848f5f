// The factory bank: how it is listed, that every file is complete and in the writer's format, that
// every preset is safe over ordinary material (level, peaks, tail, finite output, independence from
// the block size), does what its words say and sounds unlike every other.
#include <gtest/gtest.h>

#include "BankMaterial.h"
#include "BinaryData.h"
#include "LoudnessMeter.h"
#include "state/StateXml.h"
#include "TestHelpers.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numeric>
#include <optional>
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

    // A user preset is no program: the host keeps showing program 0 and hears nothing. (Not
    // where the preset folder cannot be a temporary one: the user's own presets are left alone.)
    if (halcyne::test::temporaryHomeUnavailable == nullptr)
    {
        ASSERT_TRUE (manager.saveUserPreset ("Mine"));
        ASSERT_TRUE (manager.loadPreset (manager.getAllPresets().getLast()));
        EXPECT_EQ (watcher.programs, (std::vector<int> { 3, 0 }));
        EXPECT_EQ (p.getCurrentProgram(), 0);
    }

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
// The bank as a producer hears it: every preset over four kinds of material (the renderer's demo
// phrase at its own 100 BPM; a drum loop, a sustained chord and a phrase with a sung line at
// 120 BPM; all peaking at -6 dBFS), measured as a mastering engineer would, and every claim of its
// name and description that a number can hold measured too.
constexpr double tailAllowanceSeconds = 12.0;   // what the plug-in reports to hosts as its tail
constexpr double tailCheckSeconds = 2.0;        // how long past the allowance the tail is watched
constexpr double maxTruePeakDb = -0.3;
constexpr double maxLoudnessChangeLu = 3.0;
constexpr double tailFloorDb = -90.0;
constexpr double blockSizeCheckSeconds = 4.0;
constexpr double spaceStageToleranceDb = -90.0; // as the golden renders allow the reverb and shimmer

constexpr double airBandHz = 4000.0;            // "air", "bright" and "dark" speak of what lies above
constexpr double minAirGainDb = 1.0;            // what a bright preset adds there over the dry demo
constexpr double minDarkLossDb = 1.0;           // what a dark preset takes away there
constexpr double endlessHoldSeconds = 50.0;
constexpr double endlessHoldDb = 3.0;
constexpr double endlessWindowSeconds = 3.0;    // the level of an endless loop, read as a meter's slow average
constexpr double echoToleranceSeconds = 0.002;
constexpr double gateRateTolerance = 0.03;
constexpr double decayTolerance = 0.2;

// Two presets a listener cannot tell apart: all three figures within these on every material.
constexpr double twinLoudnessLu = 1.0;
constexpr double twinSpectrumDb = 1.0;
constexpr double twinContourDb = 1.6;
constexpr double twinRenderTailSeconds = 2.0;

constexpr int spectrumOrder = 12;               // 4096-point frames, 11.7 Hz apart at 48 kHz
constexpr int octaveBands = 10;                 // centred on 31.5 Hz ... 16 kHz

juce::AudioBuffer<float> followedBySilence (const juce::AudioBuffer<float>& b, double seconds)
{
    juce::AudioBuffer<float> out (2, b.getNumSamples() + (int) (seconds * materialRate));
    out.clear();
    if (b.getNumChannels() > 0)
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, 0, b, std::min (c, b.getNumChannels() - 1), 0, b.getNumSamples());
    return out;
}

struct Material
{
    std::string name;
    juce::AudioBuffer<float> sound;   // without the silence after it
};

const std::vector<Material>& materials()
{
    static const std::vector<Material> all { { "demo", demoPhrase() }, { "drums", drumLoop() },
                                             { "chord", sustainedChord() }, { "phrase", mixedPhrase() } };
    return all;
}

/** Long-term spectrum: the power in octave bands and above the air band, in dB. */
struct Spectrum
{
    std::array<double, octaveBands> bandDb {};
    double airDb = 0.0;
};

Spectrum spectrumOf (const juce::AudioBuffer<float>& b)
{
    constexpr int size = 1 << spectrumOrder;
    juce::dsp::FFT fft (spectrumOrder);
    std::vector<float> frame (2 * size);
    std::vector<double> power (size / 2 + 1, 0.0);

    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int start = 0; start + size <= b.getNumSamples(); start += size / 2)
        {
            std::fill (frame.begin(), frame.end(), 0.0f);
            for (int i = 0; i < size; ++i)
                frame[(size_t) i] = b.getSample (c, start + i) * (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / size));
            fft.performFrequencyOnlyForwardTransform (frame.data(), true);
            for (size_t k = 0; k < power.size(); ++k)
                power[k] += (double) frame[k] * frame[k];
        }

    Spectrum s;
    const auto binHz = materialRate / size;
    double air = 1e-30;
    std::array<double, octaveBands> bands {};
    for (size_t k = 1; k < power.size(); ++k)
    {
        const auto hz = k * binHz;
        if (hz >= airBandHz)
            air += power[k];
        const auto band = (int) std::floor (std::log2 (hz / 31.5) + 0.5);
        if (band >= 0 && band < octaveBands)
            bands[(size_t) band] += power[k];
    }
    for (size_t i = 0; i < bands.size(); ++i)
        s.bandDb[i] = 10.0 * std::log10 (bands[i] + 1e-30);
    s.airDb = 10.0 * std::log10 (air);
    return s;
}

/** How alike two channels move: 1 for mono, 0 for unrelated, negative for opposed. */
double stereoCorrelation (const juce::AudioBuffer<float>& b)
{
    double lr = 0.0, ll = 0.0, rr = 0.0;
    for (int n = 0; n < b.getNumSamples(); ++n)
    {
        const double l = b.getSample (0, n), r = b.getSample (1, n);
        lr += l * r; ll += l * l; rr += r * r;
    }
    return ll > 0.0 && rr > 0.0 ? lr / std::sqrt (ll * rr) : 1.0;
}

/** Level over time as a listener follows it: each side's K-weighted level in 100 ms windows. */
std::vector<double> levelContour (const juce::AudioBuffer<float>& b)
{
    const auto window = (int) (0.1 * materialRate);
    std::vector<double> contour;
    for (int c = 0; c < 2; ++c)
    {
        KWeighting weighting (materialRate);
        double sum = 0.0;
        for (int n = 0; n < b.getNumSamples(); ++n)
        {
            const auto y = weighting.step (b.getSample (c, n));
            sum += y * y;
            if ((n + 1) % window == 0)
            {
                contour.push_back (sum > 0.0 ? 10.0 * std::log10 (sum / window) : -400.0);
                sum = 0.0;
            }
        }
    }
    return contour;
}

/** The preset loaded as a user would load it, prepared, and run over the input. */
juce::AudioBuffer<float> renderPreset (const juce::String& name, const juce::AudioBuffer<float>& input, int blockSize)
{
    HalcyneAudioProcessor p;
    if (! p.presetManager.loadPreset (factoryEntry (p.presetManager, name)))
        throw std::runtime_error ("cannot load " + name.toStdString());

    prepare (p, materialRate, blockSize);
    return processInBlocks (p, input, blockSize);
}

/** What a preset does to one material. */
struct Reading
{
    bool finite = true;
    double loudnessChangeLu = 0.0;
    double truePeakDb = 0.0;
    double tailSeconds = 0.0;
    double airChangeDb = 0.0;
    double correlation = 1.0;
    Spectrum spectrum;
    std::vector<double> contour;   // each side's K-weighted level in 100 ms windows, left then right
    double loudness = 0.0;
};

Reading read (const juce::String& name, const Material& material, double silenceSeconds, bool withPeakAndTail)
{
    const auto input = followedBySilence (material.sound, silenceSeconds);
    const auto out = renderPreset (name, input, 512);
    const auto dry = spectrumOf (input);

    Reading r;
    r.finite = allFinite (out);
    r.loudness = integratedLoudness (out, materialRate);
    r.loudnessChangeLu = r.loudness - integratedLoudness (input, materialRate);
    r.spectrum = spectrumOf (out);
    r.airChangeDb = r.spectrum.airDb - dry.airDb;
    r.correlation = stereoCorrelation (out);
    r.contour = levelContour (out);

    if (withPeakAndTail)
    {
        r.truePeakDb = truePeakDb (out);
        const auto floor = (float) juce::Decibels::decibelsToGain (tailFloorDb);
        int lastAudible = -1;
        for (int c = 0; c < out.getNumChannels(); ++c)
            for (int n = out.getNumSamples() - 1; n > lastAudible; --n)
                if (std::abs (out.getSample (c, n)) > floor)
                {
                    lastAudible = n;
                    break;
                }
        r.tailSeconds = std::max (0, lastAudible + 1 - material.sound.getNumSamples()) / materialRate;
    }
    return r;
}

//==============================================================================
// What the words promise.
std::vector<std::string> wordsOf (const juce::String& text)
{
    std::vector<std::string> words;
    std::string word;
    for (auto c : text.toLowerCase())
    {
        if (juce::CharacterFunctions::isLetterOrDigit (c))
            word += (char) c;
        else if (! word.empty())
        {
            words.push_back (word);
            word.clear();
        }
    }
    if (! word.empty())
        words.push_back (word);
    return words;
}

bool isOneOf (const std::string& word, std::initializer_list<const char*> list)
{
    return std::any_of (list.begin(), list.end(), [&] (const char* w) { return word == w; });
}

double numberWord (const std::string& word)
{
    const std::array<const char*, 11> names { "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten" };
    for (size_t i = 0; i < names.size(); ++i)
        if (word == names[i])
            return (double) i;
    return juce::String (word).containsOnly ("0123456789") && ! word.empty() ? juce::String (word).getDoubleValue() : -1.0;
}

struct Claims
{
    bool bright = false, dark = false, endless = false;
    std::vector<double> echoSeconds, gateSeconds;
    std::optional<double> decaySeconds, gapSeconds;
};

/** Reads the claims a preset's name, category and description make. A note value belongs to
    the stage named just after it (or just before it), else to the only timed stage switched
    on; "N ms" is an echo's spacing unless it names a pre-delay or a gap, which is the time from
    the dry sound to the first reflection. */
Claims claimsOf (const PresetEntry& e, bool delayOn, bool gateOn)
{
    Claims claims;
    const auto words = wordsOf (e.name + ". " + e.category + ". " + e.description);
    const auto at = [&] (size_t i) { return i < words.size() ? words[i] : std::string(); };

    const auto stageNear = [&] (size_t i, size_t span) -> int
    {
        for (size_t k = i; k < std::min (words.size(), i + span + 1); ++k)
        {
            if (isOneOf (words[k], { "echo", "echoes", "repeats", "ping", "slap", "slapback", "delay" })) return 1;
            if (isOneOf (words[k], { "gate", "chop", "pulse", "dip", "pump", "stutter", "auto", "pumped" })) return 2;
        }
        for (size_t k = i; k-- > (i > 3 ? i - 3 : 0);)
        {
            if (isOneOf (words[k], { "echo", "echoes", "repeats" })) return 1;
            if (isOneOf (words[k], { "gate", "chop", "pumped", "pulse" })) return 2;
        }
        if (delayOn != gateOn)
            return delayOn ? 1 : 2;
        return 0;
    };

    const auto claimNote = [&] (size_t i, size_t length, double beats)
    {
        const auto stage = stageNear (i + length, 4);
        auto& list = stage == 1 ? claims.echoSeconds : claims.gateSeconds;
        if (stage != 0)
            list.push_back (beats * materialBeatSeconds);
        else
            ADD_FAILURE() << "cannot tell which stage \"" << words[i] << "\" speaks of";
    };

    for (size_t i = 0; i < words.size(); ++i)
    {
        const auto& w = words[i];
        claims.bright |= isOneOf (w, { "air", "airy", "bright", "brighter", "brightens", "sparkle" });
        claims.dark |= isOneOf (w, { "dark", "darker", "darken", "darkening" });
        claims.endless |= w == "endless";

        if (w == "dotted" && at (i + 1) == "eighth") { claimNote (i, 2, 0.75); ++i; }
        else if (w == "eighth" && at (i + 1) == "triplet") { claimNote (i, 2, 1.0 / 3.0); ++i; }
        else if (w == "triplet") claimNote (i, 1, 1.0 / 3.0);
        else if (w == "sixteenth") claimNote (i, 1, 0.25);
        else if (w == "eighth") claimNote (i, 1, 0.5);
        else if (w == "quarter") claimNote (i, 1, 1.0);
        else if (w == "half" && at (i + 1) == "note") claimNote (i, 2, 2.0);
        else if (w == "every" && at (i + 1) == "beat") claimNote (i, 2, 1.0);
        else if (at (i + 1) == "ms" && numberWord (w) > 0.0)
        {
            if (isOneOf (at (i + 2), { "pre", "gap" }))
                claims.gapSeconds = numberWord (w) * 0.001;
            else if (delayOn)
                claims.echoSeconds.push_back (numberWord (w) * 0.001);
        }
        else if (numberWord (w) > 0.0 && at (i + 1) == "second" && at (i + 2) == "decay")
            claims.decaySeconds = numberWord (w);
    }

    for (auto* list : { &claims.echoSeconds, &claims.gateSeconds })
    {
        std::sort (list->begin(), list->end());
        list->erase (std::unique (list->begin(), list->end()), list->end());
    }

    // A preset in the air category promises air whatever its words.
    claims.bright |= e.category == "Air";
    return claims;
}

//==============================================================================
// Measuring the claims.

/** The time from a click to its first echo, searched around the claimed spacing. */
double echoSpacing (const juce::String& name, double claimedSeconds)
{
    juce::AudioBuffer<float> click (2, (int) ((claimedSeconds * 2.0 + 0.5) * materialRate));
    click.clear();
    for (int c = 0; c < 2; ++c)
        click.setSample (c, 0, (float) juce::Decibels::decibelsToGain (materialPeakDb));

    const auto out = renderPreset (name, click, 512);
    const auto level = [&] (int n) { return std::abs (out.getSample (0, n)) + std::abs (out.getSample (1, n)); };

    float peak = 0.0f;
    for (int n = 0; n < out.getNumSamples(); ++n)
        peak = std::max (peak, level (n));

    int dry = 0;
    while (dry < out.getNumSamples() && level (dry) < 0.1f * peak)
        ++dry;

    const auto from = dry + (int) (0.5 * claimedSeconds * materialRate);
    const auto to = std::min (out.getNumSamples(), dry + (int) (1.5 * claimedSeconds * materialRate));
    int echo = from;
    for (int n = from; n < to; ++n)
        if (level (n) > level (echo))
            echo = n;
    return (echo - dry) / materialRate;
}

/** The time from a click to the first sound of the space after it: the pre-delay and the
    earliest reflection, as a listener hears the gap. */
double reflectionGap (const juce::String& name)
{
    juce::AudioBuffer<float> click (2, (int) (0.5 * materialRate));
    click.clear();
    const auto clickLevel = (float) juce::Decibels::decibelsToGain (materialPeakDb);
    for (int c = 0; c < 2; ++c)
        click.setSample (c, 0, clickLevel);

    const auto out = renderPreset (name, click, 512);
    const auto level = [&] (int n) { return std::max (std::abs (out.getSample (0, n)), std::abs (out.getSample (1, n))); };

    int dry = 0;
    while (dry < out.getNumSamples() && level (dry) < 0.1f * clickLevel)
        ++dry;

    constexpr float audible = 1.0e-3f;   // -60 dB against the click
    for (auto n = dry + 2; n < out.getNumSamples(); ++n)
        if (level (n) > audible * clickLevel)
            return (n - dry) / materialRate;
    return 0.0;
}

/** The period of a gate's movement over a held 1 kHz tone: the first strong repeat of the level
    (1 ms frames, one cycle of the tone each) between a third and two and a half times the claimed
    period. The level is the sum of the sides, or, for a gate that only pans, their difference,
    whose period is two of the gate's cycles. */
double gatePeriod (const juce::String& name, double claimedSeconds, bool onlyPans)
{
    juce::AudioBuffer<float> tone (2, (int) (4.0 * materialRate));
    for (int n = 0; n < tone.getNumSamples(); ++n)
        for (int c = 0; c < 2; ++c)
            tone.setSample (c, n, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * n / materialRate));

    const auto out = renderPreset (name, tone, 512);
    constexpr int frame = 48;
    const auto skip = (int) (0.2 * materialRate);   // past the gate's start
    std::vector<double> envelope;
    for (int start = skip; start + frame <= out.getNumSamples(); start += frame)
    {
        double left = 0.0, right = 0.0;
        for (int n = start; n < start + frame; ++n)
        {
            left += (double) out.getSample (0, n) * out.getSample (0, n);
            right += (double) out.getSample (1, n) * out.getSample (1, n);
        }
        envelope.push_back (onlyPans ? std::sqrt (left / frame) - std::sqrt (right / frame)
                                     : std::sqrt ((left + right) / frame));
    }
    const auto mean = std::accumulate (envelope.begin(), envelope.end(), 0.0) / (double) envelope.size();
    for (auto& v : envelope)
        v -= mean;

    const auto claimedFrames = claimedSeconds * materialRate / frame * (onlyPans ? 2.0 : 1.0);
    const auto first = std::max (1, (int) (claimedFrames / 3.0));
    const auto last = std::min ((int) (claimedFrames * 2.5), (int) envelope.size() / 2);
    std::vector<double> similarity;
    for (int lag = first; lag <= last; ++lag)
    {
        double sum = 0.0;
        for (size_t n = 0; n + (size_t) lag < envelope.size(); ++n)
            sum += envelope[n] * envelope[n + (size_t) lag];
        similarity.push_back (sum / (double) (envelope.size() - (size_t) lag));
    }
    if (similarity.size() < 3)
        return 0.0;

    const auto best = *std::max_element (similarity.begin(), similarity.end());
    for (size_t i = 1; i + 1 < similarity.size(); ++i)
        if (similarity[i] >= 0.8 * best && similarity[i] >= similarity[i - 1] && similarity[i] >= similarity[i + 1])
            return (first + (int) i) * frame / materialRate / (onlyPans ? 2.0 : 1.0);
    return 0.0;
}

/** The reverberation time after a 50 ms burst of noise: the output's backward-integrated energy,
    its fall from -5 to -25 dB extended to 60 dB. */
double decayTime (const juce::String& name, double claimedSeconds)
{
    juce::AudioBuffer<float> burst (2, (int) ((claimedSeconds * 1.6 + 1.0) * materialRate));
    burst.clear();
    juce::Random random (5);
    const auto burstSamples = (int) (0.05 * materialRate);
    for (int n = 0; n < burstSamples; ++n)
        for (int c = 0; c < 2; ++c)
            burst.setSample (c, n, 0.3f * (random.nextFloat() * 2.0f - 1.0f));

    const auto out = renderPreset (name, burst, 512);
    const auto start = burstSamples + (int) (0.06 * materialRate);   // the dry burst past, latency included
    std::vector<double> remaining ((size_t) (out.getNumSamples() - start) + 1, 0.0);
    for (auto n = out.getNumSamples() - 1; n >= start; --n)
        remaining[(size_t) (n - start)] = remaining[(size_t) (n - start) + 1]
                                          + (double) out.getSample (0, n) * out.getSample (0, n) + (double) out.getSample (1, n) * out.getSample (1, n);

    const auto total = remaining[0];
    const auto timeAt = [&] (double db)
    {
        size_t n = 0;
        while (n + 1 < remaining.size() && 10.0 * std::log10 (remaining[n] / total + 1e-300) > db)
            ++n;
        return n / materialRate;
    };
    return 3.0 * (timeAt (-25.0) - timeAt (-5.0));
}

/** The loudest and quietest of an endless preset's slow level after the demo stops, over the hold. */
std::pair<double, double> endlessLevelRange (const juce::String& name)
{
    const auto& demo = materials().front().sound;
    const auto out = renderPreset (name, followedBySilence (demo, endlessHoldSeconds + 1.0), 512);
    const auto window = (int) (endlessWindowSeconds * materialRate);
    double loudest = -400.0, quietest = 400.0;
    for (auto start = demo.getNumSamples() + (int) materialRate; start + window <= out.getNumSamples(); start += (int) materialRate)
    {
        juce::AudioBuffer<float> part (2, window);
        for (int c = 0; c < 2; ++c)
            part.copyFrom (c, 0, out, c, start, window);
        const auto level = integratedLoudness (part, materialRate);
        loudest = std::max (loudest, level);
        quietest = std::min (quietest, level);
    }
    return { loudest, quietest };
}

struct PresetFacts
{
    PresetEntry entry;
    bool delayOn = false, gateOn = false, spaceOn = false, gateOnlyPans = false;
};

PresetFacts factsOf (const juce::String& name)
{
    HalcyneAudioProcessor p;
    PresetFacts f;
    f.entry = factoryEntry (p.presetManager, name);
    if (! p.presetManager.loadPreset (f.entry))
        throw std::runtime_error ("cannot load " + name.toStdString());
    f.delayOn = getParam (p, "delayEnabled") > 0.5f;
    f.gateOn = getParam (p, "gateEnabled") > 0.5f;
    f.gateOnlyPans = getParam (p, "gateGatedEnabled") < 0.5f && getParam (p, "gateSineShape") < 0.5f;
    f.spaceOn = getParam (p, "reverbEnabled") > 0.5f || getParam (p, "shimmerEnabled") > 0.5f;
    return f;
}

class BankPreset : public testing::TestWithParam<std::string>
{
protected:
    ScopedTemporaryHome home;
};

TEST_P (BankPreset, KeepsLevelPeaksAndTailOnEveryMaterial)
{
    const auto name = presetName (GetParam());
    const auto facts = factsOf (name);
    const auto claims = claimsOf (facts.entry, facts.delayOn, facts.gateOn);
    double demoAirChangeDb = 0.0;

    for (const auto& material : materials())
    {
        SCOPED_TRACE (material.name);
        ASSERT_GT (material.sound.getNumSamples(), 0) << "the material could not be made";
        const auto r = read (name, material, tailAllowanceSeconds + tailCheckSeconds, true);

        ASSERT_TRUE (r.finite);
        RecordProperty (material.name + "_loudness_change_lu", juce::String (r.loudnessChangeLu, 2).toStdString());
        RecordProperty (material.name + "_true_peak_dbtp", juce::String (r.truePeakDb, 2).toStdString());
        RecordProperty (material.name + "_tail_s", juce::String (r.tailSeconds, 2).toStdString());
        EXPECT_LE (r.truePeakDb, maxTruePeakDb);
        EXPECT_LE (std::abs (r.loudnessChangeLu), maxLoudnessChangeLu);
        if (! claims.endless)
        {
            EXPECT_LE (r.tailSeconds, tailAllowanceSeconds) << "or say \"endless\" in the description";
        }

        if (material.name == "demo")
            demoAirChangeDb = r.airChangeDb;
    }

    RecordProperty ("demo_air_change_db", juce::String (demoAirChangeDb, 2).toStdString());
    if (claims.dark)
    {
        EXPECT_LE (demoAirChangeDb, -minDarkLossDb) << "\"dark\" takes level away above 4 kHz";
    }
    if (claims.bright)
    {
        EXPECT_GE (demoAirChangeDb, minAirGainDb) << "\"air\", \"bright\" and \"sparkle\" add level above 4 kHz";
    }
}

TEST_P (BankPreset, MeasuresWhatItsWordsSay)
{
    const auto name = presetName (GetParam());
    const auto facts = factsOf (name);
    const auto claims = claimsOf (facts.entry, facts.delayOn, facts.gateOn);

    for (auto seconds : claims.echoSeconds)
    {
        ASSERT_TRUE (facts.delayOn) << "speaks of an echo with the delay off";
        const auto measured = echoSpacing (name, seconds);
        RecordProperty ("echo_ms_" + juce::String (seconds * 1000.0, 1).toStdString(), juce::String (measured * 1000.0, 1).toStdString());
        EXPECT_NEAR (measured, seconds, echoToleranceSeconds) << "echo spacing";
    }
    for (auto seconds : claims.gateSeconds)
    {
        ASSERT_TRUE (facts.gateOn) << "speaks of a gate with the gate off";
        const auto measured = gatePeriod (name, seconds, facts.gateOnlyPans);
        RecordProperty ("gate_ms_" + juce::String (seconds * 1000.0, 1).toStdString(), juce::String (measured * 1000.0, 1).toStdString());
        EXPECT_NEAR (measured, seconds, gateRateTolerance * seconds) << "gate period";
    }
    if (claims.gapSeconds)
    {
        const auto measured = reflectionGap (name);
        RecordProperty ("gap_ms", juce::String (measured * 1000.0, 1).toStdString());
        EXPECT_NEAR (measured, *claims.gapSeconds, decayTolerance * *claims.gapSeconds) << "gap before the space";
    }
    if (claims.decaySeconds)
    {
        const auto measured = decayTime (name, *claims.decaySeconds);
        RecordProperty ("decay_s", juce::String (measured, 2).toStdString());
        EXPECT_NEAR (measured, *claims.decaySeconds, decayTolerance * *claims.decaySeconds) << "decay";
    }
    if (claims.endless)
    {
        ASSERT_GT (materials().front().sound.getNumSamples(), 0) << "the demo could not be made";
        const auto [loudest, quietest] = endlessLevelRange (name);
        RecordProperty ("endless_range_db", juce::String (loudest - quietest, 2).toStdString());
        EXPECT_LE (loudest - quietest, endlessHoldDb) << "an endless preset holds its level";
        EXPECT_GT (quietest, -60.0) << "and holds something";
    }
}

// Small blocks give the same sound: exactly, or for the reverb and shimmer within the golden
// renders' tolerance.
TEST_P (BankPreset, SoundsTheSameInSmallBlocks)
{
    const auto name = presetName (GetParam());
    const auto facts = factsOf (name);
    const auto& demo = materials().front().sound;
    ASSERT_GT (demo.getNumSamples(), 0);

    juce::AudioBuffer<float> head (2, (int) (blockSizeCheckSeconds * materialRate));
    for (int c = 0; c < 2; ++c)
        head.copyFrom (c, 0, demo, c, 0, head.getNumSamples());

    const auto large = renderPreset (name, head, 512);
    const auto small = renderPreset (name, head, 64);
    double largest = 0.0, peak = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < head.getNumSamples(); ++n)
        {
            peak = std::max (peak, (double) std::abs (large.getSample (c, n)));
            largest = std::max (largest, (double) std::abs (large.getSample (c, n) - small.getSample (c, n)));
        }

    if (facts.spaceOn)
    {
        EXPECT_LE (juce::Decibels::gainToDecibels (largest / peak, -400.0), spaceStageToleranceDb);
    }
    else
    {
        EXPECT_EQ (largest, 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P (Bank, BankPreset, testing::ValuesIn (factoryFileNames()),
                          [] (const testing::TestParamInfo<std::string>& caseInfo)
                          {
                              juce::String id;
                              for (auto c : presetName (caseInfo.param))
                                  if (juce::CharacterFunctions::isLetterOrDigit (c))
                                      id += juce::String::charToString (c);
                              return id.toStdString();
                          });


//==============================================================================
// No two presets a listener cannot tell apart. HALCYNE_BANK_TABLE=FILE also writes the measured
// table of the whole bank (with full tails) as Markdown.
double rmsDifference (const std::vector<double>& a, const std::vector<double>& b, double floorDb)
{
    double sum = 0.0;
    int count = 0;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        if (a[i] > floorDb || b[i] > floorDb)
        {
            const auto d = std::max (a[i], floorDb) - std::max (b[i], floorDb);
            sum += d * d;
            ++count;
        }
    return count > 0 ? std::sqrt (sum / count) : 0.0;
}

TEST (FactoryBank, NoTwoPresetsSoundAlike)
{
    ScopedTemporaryHome home;
    const auto* tablePath = std::getenv ("HALCYNE_BANK_TABLE");
    const bool table = tablePath != nullptr && *tablePath != 0;

    std::vector<juce::String> names;
    std::vector<std::vector<Reading>> readings;
    for (const auto& fileName : factoryFileNames())
    {
        names.push_back (presetName (fileName));
        readings.emplace_back();
        for (const auto& material : materials())
            readings.back().push_back (read (names.back(), material, table ? tailAllowanceSeconds + tailCheckSeconds : twinRenderTailSeconds, table));
    }

    constexpr double contourFloorDb = -60.0;
    // How far each pair is apart, in multiples of the twin limits: the nearest are recorded.
    std::vector<std::pair<double, juce::String>> pairDistances;
    for (size_t a = 0; a < names.size(); ++a)
        for (size_t b = a + 1; b < names.size(); ++b)
        {
            bool apart = false;
            double apartBy = 0.0;
            juce::String closest;
            for (size_t m = 0; m < materials().size(); ++m)
            {
                const auto& ra = readings[a][m];
                const auto& rb = readings[b][m];
                std::vector<double> sa (ra.spectrum.bandDb.begin(), ra.spectrum.bandDb.end());
                std::vector<double> sb (rb.spectrum.bandDb.begin(), rb.spectrum.bandDb.end());
                const auto loudness = std::abs (ra.loudness - rb.loudness);
                const auto spectrum = rmsDifference (sa, sb, *std::max_element (sa.begin(), sa.end()) - 60.0);
                const auto contour = rmsDifference (ra.contour, rb.contour, contourFloorDb);
                apart |= loudness > twinLoudnessLu || spectrum > twinSpectrumDb || contour > twinContourDb;
                apartBy = std::max ({ apartBy, loudness / twinLoudnessLu, spectrum / twinSpectrumDb, contour / twinContourDb });
                closest << materials()[m].name << ": " << juce::String (loudness, 2) << " LU, "
                        << juce::String (spectrum, 2) << " dB, " << juce::String (contour, 2) << " dB; ";
            }
            EXPECT_TRUE (apart) << names[a] << " and " << names[b] << " sound alike (" << closest << ")";
            pairDistances.emplace_back (apartBy, names[a] + " and " + names[b]);
        }

    constexpr size_t nearestPairsRecorded = 5;
    std::sort (pairDistances.begin(), pairDistances.end());
    juce::String nearest;
    for (size_t i = 0; i < std::min (nearestPairsRecorded, pairDistances.size()); ++i)
        nearest << pairDistances[i].second << " " << juce::String (pairDistances[i].first, 2) << "; ";
    RecordProperty ("nearest_pairs_apart_by", nearest.toStdString());

    if (table)
    {
        juce::String text;
        text << "| Preset |";
        for (const auto& m : materials())
            text << " " << m.name << " LU | " << m.name << " dBTP | " << m.name << " tail s |";
        text << " demo >4 kHz dB | demo corr |\n|---|";
        for (size_t m = 0; m < materials().size(); ++m)
            text << "---|---|---|";
        text << "---|---|\n";
        for (size_t i = 0; i < names.size(); ++i)
        {
            text << "| " << names[i] << " |";
            for (const auto& r : readings[i])
                text << " " << juce::String (r.loudnessChangeLu, 1) << " | " << juce::String (r.truePeakDb, 1) << " | "
                     << juce::String (r.tailSeconds, 1) << " |";
            text << " " << juce::String (readings[i][0].airChangeDb, 1) << " | " << juce::String (readings[i][0].correlation, 2) << " |\n";
        }
        juce::File (juce::String (tablePath)).replaceWithText (text);
    }
}


//==============================================================================
// The shimmer presets come in more than one colour. What the shimmer adds to a held chord (the
// preset against the same preset with the shimmer switched off) is heard by where its energy
// sits (its spectral centroid) and by how much of it falls off the chord's own harmonics (the
// octave below a note, the grains' sidebands) rather than on them.
constexpr int colourSpectrumOrder = 15;          // 1.5 Hz apart: the chord's partials resolved
constexpr double harmonicToleranceHz = 4.0;
constexpr double offSeriesTopHz = 4000.0;
constexpr double minCentroidSpread = 1.12;       // the brightest against the darkest (the engine allows about 1.17)
constexpr double minOffSeriesSpreadDb = 3.0;     // the cleanest against the richest

struct ShimmerColour
{
    double centroidHz = 0.0;    // of what it adds to the demo
    double offSeriesDb = 0.0;   // energy off the chord's harmonics below 4 kHz, against all below 4 kHz
};

/** What the shimmer adds to a material: the preset's output less that of the same preset with
    the shimmer switched off (its blend runs either way, so the rest cancels). */
juce::AudioBuffer<float> shimmerAddition (const juce::String& name, const juce::AudioBuffer<float>& input)
{
    juce::AudioBuffer<float> added;
    for (const bool shimmerOn : { true, false })
    {
        HalcyneAudioProcessor p;
        if (! p.presetManager.loadPreset (factoryEntry (p.presetManager, name)))
            throw std::runtime_error ("cannot load " + name.toStdString());
        if (! shimmerOn)
            setParam (p, "shimmerEnabled", 0.0f);
        prepare (p, materialRate, 512);
        const auto out = processInBlocks (p, input, 512);
        if (shimmerOn)
            added = out;
        else
            for (int c = 0; c < 2; ++c)
                added.addFrom (c, 0, out, c, 0, out.getNumSamples(), -1.0f);
    }
    return added;
}

/** The power spectrum of both channels from a start on, in frames of 2^order overlapping by 3/4. */
std::vector<double> powerSpectrum (const juce::AudioBuffer<float>& b, int order, int from)
{
    const auto size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> frame (2 * (size_t) size);
    std::vector<double> power ((size_t) size / 2 + 1, 0.0);
    for (int c = 0; c < 2; ++c)
        for (int start = from; start + size <= b.getNumSamples(); start += size / 4)
        {
            std::fill (frame.begin(), frame.end(), 0.0f);
            for (int i = 0; i < size; ++i)
                frame[(size_t) i] = b.getSample (c, start + i) * (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / size));
            fft.performFrequencyOnlyForwardTransform (frame.data(), true);
            for (size_t k = 0; k < power.size(); ++k)
                power[k] += (double) frame[k] * frame[k];
        }
    return power;
}

/** Where the added sound's energy sits over the demo, and how much of it falls off a held
    chord's harmonics once the shimmer has bloomed. */
ShimmerColour shimmerColourOf (const juce::String& name)
{
    ShimmerColour colour;
    {
        const auto power = powerSpectrum (shimmerAddition (name, followedBySilence (materials().front().sound, 4.0)), spectrumOrder, 0);
        const auto binHz = materialRate / (1 << spectrumOrder);
        double weighted = 0.0, total = 1e-30;
        for (size_t k = 1; k < power.size(); ++k)
        {
            weighted += k * binHz * power[k];
            total += power[k];
        }
        colour.centroidHz = weighted / total;
    }

    const auto power = powerSpectrum (shimmerAddition (name, sustainedChord()), colourSpectrumOrder, (int) (1.0 * materialRate));
    const auto binHz = materialRate / (1 << colourSpectrumOrder);
    constexpr std::array<double, 4> notesHz { 110.0, 220.0, 277.18, 329.63 };
    double below = 1e-30, off = 0.0;
    for (size_t k = 1; k < power.size(); ++k)
    {
        const auto hz = k * binHz;
        if (hz < offSeriesTopHz)
        {
            below += power[k];
            const auto onSeries = std::any_of (notesHz.begin(), notesHz.end(), [&] (double f)
            {
                const auto h = std::max (1.0, std::round (hz / f));
                return std::abs (hz - h * f) <= harmonicToleranceHz;
            });
            if (! onSeries)
                off += power[k];
        }
    }
    colour.offSeriesDb = 10.0 * std::log10 (off / below + 1e-30);
    return colour;
}

TEST (FactoryBank, ShimmerPresetsComeInMoreThanOneColour)
{
    ScopedTemporaryHome home;
    std::vector<std::pair<juce::String, ShimmerColour>> colours;
    for (const auto& fileName : factoryFileNames())
    {
        const auto name = presetName (fileName);
        HalcyneAudioProcessor p;
        const auto entry = factoryEntry (p.presetManager, name);
        ASSERT_TRUE (p.presetManager.loadPreset (entry));
        if (entry.category == "Shimmer")
            colours.emplace_back (name, shimmerColourOf (name));
    }
    ASSERT_GE (colours.size(), 4u);

    juce::String listing;
    for (const auto& [name, colour] : colours)
    {
        listing << name << ": " << juce::String (juce::roundToInt (colour.centroidHz)) << " Hz, " << juce::String (colour.offSeriesDb, 1) << " dB off; ";
        RecordProperty ((name.removeCharacters (" ") + "_centroid_hz").toStdString(), juce::String (juce::roundToInt (colour.centroidHz)).toStdString());
        RecordProperty ((name.removeCharacters (" ") + "_off_series_db").toStdString(), juce::String (colour.offSeriesDb, 1).toStdString());
    }

    const auto [darkest, brightest] = std::minmax_element (colours.begin(), colours.end(), [] (const auto& a, const auto& b) { return a.second.centroidHz < b.second.centroidHz; });
    const auto [cleanest, richest] = std::minmax_element (colours.begin(), colours.end(), [] (const auto& a, const auto& b) { return a.second.offSeriesDb < b.second.offSeriesDb; });
    EXPECT_GE (brightest->second.centroidHz / darkest->second.centroidHz, minCentroidSpread) << listing;
    EXPECT_GE (richest->second.offSeriesDb - cleanest->second.offSeriesDb, minOffSeriesSpreadDb) << listing;
}

} // namespace
