#pragma once

// Shared by the fuzz targets: one processor per process, reset to a known state before every
// input so that a crashing input reproduces on its own, and the checks every input must pass.

#include "plugin/PluginProcessor.h"
#include "state/StageOrderText.h"
#include "state/StateXml.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <pthread.h>
#include <vector>

// libFuzzer's entry points.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace halcyne::fuzz
{

[[noreturn]] inline void fail (const char* what, const juce::String& detail = {})
{
    std::fprintf (stderr, "\n==halcyne-fuzz== FAILED CHECK: %s %s\n", what, detail.toRawUTF8());
    std::fflush (stderr);
    std::abort();
}

/** With HALCYNE_FUZZ_SKIP_KNOWN set, inputs that reach an already known fault are passed
    over, so that a run can look for new ones while the known one waits for its fix. */
inline bool skippingKnownFaults()
{
    static const bool skip = []
    {
        const char* value = std::getenv ("HALCYNE_FUZZ_SKIP_KNOWN");
        return value != nullptr && *value != 0 && *value != '0';
    }();
    return skip;
}

/** Fault (refused before parsing now, see parseStateBlob; kept in case it comes back): state
    text that is not valid UTF-8 (a lead byte whose continuation bytes are missing) makes JUCE's
    XML parser step over the terminating zero and read past the end of the text
    (heap-buffer-overflow in XmlDocument::readChildElements). A preset file is safe: its text
    comes through String::createStringFromData, which checks the UTF-8 and falls back to
    Windows-1252. */
inline bool reachesInvalidUtf8Fault (const void* text, size_t size)
{
    return ! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (text), (int) size);
}

/** Fault (refused before parsing now, see parseStateText; kept in case it comes back): a
    processing instruction followed by text inside an element, as in
    <PARAMETERS><?x?>t, sends JUCE's XML parser into an endless loop: readChildElements skips
    the instruction as white space, finds text, rolls back to before the instruction and starts
    again. Both a state blob and a preset file hang the message thread for good. Passed over
    here is any "<?" after the start of the text (where the XML declaration stands). */
inline bool reachesProcessingInstructionHang (const juce::String& text)
{
    const auto trimmed = text.trimStart();
    return trimmed.indexOf (trimmed.startsWith ("<?") ? 2 : 0, "<?") >= 0;
}

/** Fault (refused before parsing now, see parseStateText; kept in case it comes back): JUCE's
    XML parser descends one function call per nesting level, so a text of thousands of nested
    elements overflows the stack (5000 levels, 15 KB, under AddressSanitizer; about 30000
    levels, 150 KB, in a release build on an 8 MB stack; a host thread with a smaller stack
    needs far fewer). The first guard counted '<' and "/>" anywhere and was fooled by "/>" or
    end tags in text, values, comments, CDATA or an entity name. Passed over here is anything
    with more than 1000 '<' in all (a rough test, but it errs on the side of passing over). */
inline bool reachesDeepNestingOverflow (const juce::String& text)
{
    int openers = 0;
    auto p = text.getCharPointer();

    for (auto c = p.getAndAdvance(); c != 0; c = p.getAndAdvance())
        if (c == '<' && ++openers > 1000)
            return true;

    return false;
}

/** Fault (fixed: applyStateXml stores the number strtod read, so the parameter tree never reads
    the text again; kept in case it comes back): a value such as 1e-45045776367 is a finite
    number to strtod (it underflows to 0) and so was kept as text, and JUCE's own number reader,
    which the parameter tree uses, gathers the exponent in an int and overflows it (UBSan:
    signed integer overflow in CharacterFunctions::readDoubleValue). Passed over here is any
    exponent of ten or more digits. */
inline bool reachesLongExponentOverflow (const juce::String& text)
{
    auto p = text.getCharPointer();

    for (auto c = p.getAndAdvance(); c != 0; c = p.getAndAdvance())
    {
        if (c != 'e' && c != 'E')
            continue;

        auto q = p;
        if (*q == '+' || *q == '-')
            ++q;

        int digits = 0;
        while (juce::CharacterFunctions::isDigit (*q))
        {
            ++digits;
            ++q;
        }

        if (digits >= 10)
            return true;
    }

    return false;
}

/** Runs `work` on a thread with a 128 KB stack, as small as a host's worker thread may have,
    and waits for it. The state and preset parsers must manage with that: JUCE's XML parser
    calls itself once per nesting level, so nesting that slips past the nesting check
    overflows this stack after about a hundred levels under AddressSanitizer, in inputs short
    enough for the fuzzer to build, where the main thread's 8 MB needs 5000 levels. */
inline void runOnSmallStack (const std::function<void()>& work)
{
    constexpr size_t stackBytes = 128 * 1024;

    pthread_attr_t attributes;
    pthread_attr_init (&attributes);
    pthread_attr_setstacksize (&attributes, stackBytes);

    auto body = [] (void* arg) -> void*
    {
        (*static_cast<const std::function<void()>*> (arg)) ();
        return nullptr;
    };

    pthread_t thread;
    if (pthread_create (&thread, &attributes, body, const_cast<std::function<void()>*> (&work)) != 0)
        fail ("could not start the small-stack thread");

    pthread_join (thread, nullptr);
    pthread_attr_destroy (&attributes);
}

/** The values every parameter holds, in its own units, plus the stage order. */
struct Snapshot
{
    std::vector<float> values;
    uint32_t order = 0;

    bool operator== (const Snapshot& other) const
    {
        return order == other.order && values == other.values;
    }
};

inline Snapshot takeSnapshot (HalcyneAudioProcessor& p)
{
    Snapshot s;
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            s.values.push_back (p.parameters.getRawParameterValue (ranged->paramID)->load());
    s.order = packStageOrder (p.getStageOrder());
    return s;
}

/** No parameter holds a non-finite or out-of-range value; the published stage order is a
    permutation and matches the order text on the tree; reverb and shimmer are not both on. */
inline void checkInvariants (HalcyneAudioProcessor& p)
{
    for (auto* param : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        if (ranged == nullptr)
            continue;

        const auto normalised = ranged->getValue();
        const auto value = p.parameters.getRawParameterValue (ranged->paramID)->load();
        const auto& range = ranged->getNormalisableRange();

        if (! std::isfinite (normalised) || ! std::isfinite (value))
            fail ("non-finite parameter", ranged->paramID + " = " + juce::String (value));

        if (normalised < 0.0f || normalised > 1.0f || value < range.start || value > range.end)
            fail ("parameter out of range", ranged->paramID + " = " + juce::String (value));
    }

    const auto order = p.getStageOrder();
    bool seen[3] {};
    for (auto s : order)
    {
        const auto i = (int) s;
        if (i < 0 || i > 2 || seen[i])
            fail ("stage order is not a permutation", stageOrderToText (order));
        seen[i] = true;
    }

    const auto text = p.parameters.state.getProperty ("stageOrder", "GDR").toString();
    if (packStageOrder (parseStageOrder (text)) != packStageOrder (order))
        fail ("published stage order differs from the tree", text + " vs " + stageOrderToText (order));

    const auto reverbOn = p.parameters.getRawParameterValue ("reverbEnabled")->load() > 0.5f;
    const auto shimmerOn = p.parameters.getRawParameterValue ("shimmerEnabled")->load() > 0.5f;
    if (reverbOn && shimmerOn)
        fail ("reverb and shimmer both on");
}

/** True when some node of the tree carries the same property name twice. JUCE's XML parser
    keeps duplicate attributes and ValueTree keeps both: the parameters take the first value,
    but saving writes the last, so such a state does not restore itself exactly (a known
    limitation, reported; every other state must). */
inline bool hasDuplicateProperties (const juce::ValueTree& tree)
{
    for (int i = 0; i < tree.getNumProperties(); ++i)
        for (int j = i + 1; j < tree.getNumProperties(); ++j)
            if (tree.getPropertyName (i) == tree.getPropertyName (j))
                return true;

    for (const auto& child : tree)
        if (hasDuplicateProperties (child))
            return true;

    return false;
}

inline Snapshot saveAndRestore (HalcyneAudioProcessor& p)
{
    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    if (blob.getSize() <= 8)
        fail ("the processor saved no state");

    p.setStateInformation (blob.getData(), (int) blob.getSize());
    return takeSnapshot (p);
}

inline juce::String describeDifference (HalcyneAudioProcessor& p, const Snapshot& before, const Snapshot& after)
{
    juce::String detail;
    size_t i = 0;
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
        {
            if (i < before.values.size() && i < after.values.size() && before.values[i] != after.values[i])
                detail << ranged->paramID << " " << before.values[i] << " -> " << after.values[i] << "; ";
            ++i;
        }
    detail << "order " << (int) before.order << " -> " << (int) after.order;
    return detail;
}

/** What the processor saves now must restore to the same parameters and order, and saving
    again must give the same again. */
inline void checkStateRoundTrip (HalcyneAudioProcessor& p)
{
    const auto current = takeSnapshot (p);
    const bool duplicates = hasDuplicateProperties (p.parameters.state);

    const auto first = saveAndRestore (p);
    if (! duplicates && ! (current == first))
        fail ("saved state does not restore itself", describeDifference (p, current, first));

    const auto second = saveAndRestore (p);
    if (! (first == second))
        fail ("a restored state saves differently", describeDifference (p, first, second));
}

/** One processor for the whole run, plus the blob of a fresh instance's state that puts it
    back to the same starting point before every input. */
struct Harness
{
    Harness()
    {
        processor = std::make_unique<HalcyneAudioProcessor>();

        // Start every input from a state unlike the defaults, so that "kept its value" and
        // "took the default" can be told apart: every parameter moved, order delay-space-gate.
        int i = 0;
        for (auto* param : processor->getParameters())
            param->setValueNotifyingHost ((float) ((i++ * 37) % 100) / 99.0f);
        processor->parameters.state.setProperty ("stageOrder", "DRG", nullptr);

        processor->getStateInformation (baseline);
        baselineSnapshot = takeSnapshot (*processor);
    }

    void restoreBaseline()
    {
        // The baseline holds every parameter and no order, so it fully determines the tree.
        processor->setStateInformation (baseline.getData(), (int) baseline.getSize());
        if (! (takeSnapshot (*processor) == baselineSnapshot))
            fail ("baseline state did not restore");
    }

    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<HalcyneAudioProcessor> processor;
    juce::MemoryBlock baseline;
    Snapshot baselineSnapshot;
};

inline Harness& harness()
{
    static Harness h;
    return h;
}

} // namespace halcyne::fuzz
