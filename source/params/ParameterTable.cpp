/*
 * Holds the one table that describes each parameter: its id, name, range, default, display, glide
 * and the function that writes its value into EngineSettings. Three small builders turn short
 * argument lists into full rows, filling in the fields that a switch, a number or a note division
 * has in common with others of its kind. The rows are written as a plain array, counted at compile
 * time against numParameters, then copied into the std::array that callers get by reference. After
 * that nothing changes the table, so parameterTable() and findParameterRow() only read it.
 */
#include "params/ParameterTable.h"

#include "params/ParameterIds.h"
#include "dsp/NoteDivision.h"
#include "engine/EngineSettings.h"
#include "engine/HalcyneEngine.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace halcyne
{

namespace
{
    using S = EngineSettings;
    using Section = ParameterSection;
    using Kind = ParameterKind;
    using Display = ValueDisplay;
    namespace P = ParamIDs;

    constexpr float percent = 0.01f;   // a percentage to a fraction
    // Six base note values times plain, dotted and triplet. It has to equal the number of names
    // getCombinedDivisionNames() returns, because it sets the range that a typed index is checked
    // against, while the host's choice is built from the names.
    constexpr float divisionCount = 18.0f;
    // An index into the combined names, which run three to a base: "1/16" is the fifth base, so
    // its plain form sits at 4 * 3 + 0 = 12. Adding a base name before it would shift this number.
    constexpr float defaultDivision = 12.0f;   // "1/16"

    // Turns the float that each apply() receives into a switch state. Exactly 0.5 counts as off,
    // the same test createParameterLayout() uses on a toggle's default.
    bool isOn (float v) noexcept { return v > 0.5f; }

    // A straight ramp. The cycles field stays 0 because only cycleShare reads a length in gate
    // cycles.
    constexpr ParameterGlide lineOver (double seconds, const char* note = nullptr)
    {
        return { GlideShape::line, seconds, 0.0, note };
    }

    // Both lengths are 0, as the change lands whole at the next block. The note is for rows where
    // that still has an audible effect worth describing.
    constexpr ParameterGlide atOnce (const char* note = nullptr)
    {
        return { GlideShape::atOnce, 0.0, 0.0, note };
    }

    // A switch that changes nothing the waveform would step at (a sync, which changes a rate or a time).
    constexpr ParameterGlide switchGlide = atOnce();

    // A stage switched on or off, and the switches inside a stage that would step the waveform.
    constexpr ParameterGlide stageSwitchGlide { GlideShape::crossfade, StageRunner::switchFadeSeconds, 0.0,
                                                "between the sound with and without the stage; what the stage hears fades with it" };
    // Shared by Gate Sine and Gate Chop, with the same ramp constant as the gate's depth, smooth
    // and pulse width rows, though these are switches.
    constexpr ParameterGlide shapeSwitchGlide { GlideShape::line, RhythmGate::shapeRampSeconds, 0.0, "the shape turns over" };
    // Lasts panGlideCycles of the gate's cycle, but never less than fastestPanGlideSeconds, so a
    // fast gate cannot shorten it further. The Auto-Pan Amount row spells out the same values, so
    // a change here has to be repeated there.
    constexpr ParameterGlide autoPanGlide { GlideShape::cycleShare, RhythmGate::fastestPanGlideSeconds,
                                            RhythmGate::panGlideCycles, "the auto-pan's own glide" };
    // Takes its length from the same DelayStage constant as the tape switch below, so changing
    // that constant alters both; only the notes differ.
    constexpr ParameterGlide pingPongGlide { GlideShape::crossfade, DelayStage::switchRampSeconds, 0.0,
                                             "the echoes' routing" };
    constexpr ParameterGlide tapeGlide { GlideShape::crossfade, DelayStage::switchRampSeconds, 0.0,
                                         "the tape's colour; wow and flutter glide in as their own control does" };

    // Used by Reverb Size and Reverb Pre-Delay. The other room settings glide over the same
    // roomRampSeconds but carry no note.
    constexpr const char* roomReadsNote = "moves the room's reads, which bends the tail's pitch while it glides";
    // Shared by the gate's free rate and its synced division, the two settings for the cycle's
    // speed, so both are described alike.
    constexpr const char* gateCycleNote = "the cycle speeds up or slows down from where it is (with the transport "
                                          "playing, a new division lands on the beat grid)";
    // Shared by the synced division and the free time. With an exponential glide the length is a
    // time constant, not a total: moving from 350 to 450 ms, the time has reached about 413 ms
    // after timeGlideSeconds and closes in on 450 from there.
    constexpr ParameterGlide delayTimeGlide { GlideShape::exponential, DelayStage::timeGlideSeconds, 0.0,
                                              "it bends the echoes' pitch like tape" };

    // Builds a row for an on/off switch. The glide comes after isMeta in the argument list, so a
    // row that wants its own glide must also write isMeta, which is why many rows pass a bare
    // false.
    constexpr ParameterRow toggle (const char* id, const char* name, Section section, bool on,
                                    void (*apply) (S&, float) noexcept, bool isMeta = false,
                                    ParameterGlide glide = switchGlide)
    {
        // The unit is an empty string rather than nullptr, because rangeText() reads its first
        // character without a null check.
        return { id, name, section, Kind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, on ? 1.0f : 0.0f, "",
                 Display::onOff, isMeta, apply, glide };
    }

    // Builds a row for a continuous value, never a meta parameter. The skew goes to the host's
    // NormalisableRange, where a value below 1 gives the low end more of the travel: Gate Rate,
    // 0.05 to 20 Hz with skew 0.35, reads about 2.8 Hz at the middle of its control instead of
    // about 10 Hz. The default and both limits are in the parameter's own unit, so a percentage is
    // 0 to 100 here and becomes a fraction only in apply().
    constexpr ParameterRow number (const char* id, const char* name, Section section,
                                    float minimum, float maximum, float step, float skew, float defaultValue,
                                    const char* unit, Display display, ParameterGlide glide,
                                    void (*apply) (S&, float) noexcept)
    {
        return { id, name, section, Kind::number, minimum, maximum, step, skew, defaultValue, unit,
                 display, false, apply, glide };
    }

    // Builds a row whose value is an index into the combined division names. The range is
    // inclusive, so its top is divisionCount - 1 = 17, the last of the eighteen names.
    constexpr ParameterRow division (const char* id, const char* name, Section section, ParameterGlide glide,
                                      void (*apply) (S&, float) noexcept)
    {
        return { id, name, section, Kind::choice, 0.0f, divisionCount - 1.0f, 1.0f, 1.0f, defaultDivision, "",
                 Display::division, false, apply, glide };
    }

    // Written as a plain array so that its length is the number of rows written here.
    const ParameterRow rows[] {
        // The order of the rows is the order in which createParameterLayout() adds them for the
        // host. Each apply function is a lambda without captures, which is what lets it convert to
        // the plain function pointer in ParameterRow; whatever it needs has to come through its
        // two arguments or be a constant. It receives the value in the parameter's own unit.
        toggle (P::bypass, "Bypass", Section::master, false,
                [] (S& s, float v) noexcept { s.bypass = isOn (v); }, false,
                { GlideShape::crossfade, HalcyneEngine::bypassFadeSeconds, 0.0, nullptr }),
        number (P::inputGain, "Input Gain", Section::master, -24.0f, 24.0f, 0.01f, 1.0f, 0.0f, "dB", Display::signedDecibels,
                lineOver (HalcyneEngine::gainRampSeconds),
                [] (S& s, float v) noexcept { s.inputGainDb = v; }),
        number (P::outputGain, "Output Gain", Section::master, -24.0f, 24.0f, 0.01f, 1.0f, 0.0f, "dB", Display::signedDecibels,
                lineOver (HalcyneEngine::gainRampSeconds),
                [] (S& s, float v) noexcept { s.outputGainDb = v; }),
        number (P::masterMix, "Master Mix", Section::master, 0.0f, 100.0f, 0.01f, 1.0f, 100.0f, "%", Display::percent,
                lineOver (HalcyneEngine::gainRampSeconds),
                [] (S& s, float v) noexcept { s.masterMix = v * percent; }),

        toggle (P::gateEnabled, "Gate Enabled", Section::gate, false,
                [] (S& s, float v) noexcept { s.gate.enabled = isOn (v); }, false, stageSwitchGlide),
        toggle (P::gateSync, "Gate Sync", Section::gate, true,
                [] (S& s, float v) noexcept { s.gate.sync = isOn (v); }),
        number (P::gateRateHz, "Gate Rate", Section::gate, 0.05f, 20.0f, 0.001f, 0.35f, 4.0f, "Hz", Display::hertz,
                atOnce (gateCycleNote),
                [] (S& s, float v) noexcept { s.gate.rateHz = v; }),
        division (P::gateDivision, "Gate Division", Section::gate,
                  atOnce (gateCycleNote),
                  [] (S& s, float v) noexcept
                  {
                      // One choice sets two fields, so both are written from the same result;
                      // updating only one would pair the new note value with the previous
                      // modifier.
                      const auto d = NoteDivision::fromChoice (v);
                      s.gate.noteValueIndex = d.noteValueIndex;
                      s.gate.noteModifier = d.noteModifier;
                  }),
        number (P::gateDepth, "Gate Depth", Section::gate, 0.0f, 100.0f, 0.01f, 1.0f, 100.0f, "%", Display::percent,
                lineOver (RhythmGate::shapeRampSeconds),
                [] (S& s, float v) noexcept { s.gate.depth = v * percent; }),
        number (P::gateSmooth, "Gate Smooth", Section::gate, 0.0f, 100.0f, 0.01f, 1.0f, 25.0f, "%", Display::percent,
                lineOver (RhythmGate::shapeRampSeconds),
                [] (S& s, float v) noexcept { s.gate.smooth = v * percent; }),
        number (P::gatePulseWidth, "Gate Pulse Width", Section::gate, 0.0f, 100.0f, 0.01f, 1.0f, 50.0f, "%", Display::percent,
                lineOver (RhythmGate::shapeRampSeconds),
                [] (S& s, float v) noexcept { s.gate.pulseWidth = v * percent; }),
        toggle (P::gateAutoPan, "Gate Auto-Pan", Section::gate, false,
                [] (S& s, float v) noexcept { s.gate.autoPan = isOn (v); }, false, autoPanGlide),
        number (P::gateAutoPanAmount, "Auto-Pan Amount", Section::gate, 0.0f, 100.0f, 0.01f, 1.0f, 100.0f, "%", Display::percent,
                { GlideShape::cycleShare, RhythmGate::fastestPanGlideSeconds, RhythmGate::panGlideCycles, "the auto-pan's own glide" },
                [] (S& s, float v) noexcept { s.gate.autoPanAmount = v * percent; }),
        toggle (P::gateSineShape, "Gate Sine", Section::gate, false,
                [] (S& s, float v) noexcept { s.gate.sineShape = isOn (v); }, false, shapeSwitchGlide),
        toggle (P::gateGatedEnabled, "Gate Chop", Section::gate, true,
                [] (S& s, float v) noexcept { s.gate.gated = isOn (v); }, false, shapeSwitchGlide),

        toggle (P::delayEnabled, "Delay Enabled", Section::delay, false,
                [] (S& s, float v) noexcept { s.delay.enabled = isOn (v); }, false, stageSwitchGlide),
        toggle (P::delaySync, "Delay Sync", Section::delay, true,
                [] (S& s, float v) noexcept { s.delay.sync = isOn (v); }),
        division (P::delayDivision, "Delay Division", Section::delay,
                  delayTimeGlide,
                  [] (S& s, float v) noexcept
                  {
                      // Decoded by the same function as the gate's division, so an index means the
                      // same note value in both stages.
                      const auto d = NoteDivision::fromChoice (v);
                      s.delay.noteValueIndex = d.noteValueIndex;
                      s.delay.noteModifier = d.noteModifier;
                  }),
        number (P::delayTimeMs, "Delay Time", Section::delay, 1.0f, 4000.0f, 0.1f, 0.3f, 350.0f, "ms", Display::milliseconds,
                delayTimeGlide,
                [] (S& s, float v) noexcept { s.delay.timeMs = v; }),
        number (P::delayFeedback, "Delay Feedback", Section::delay, 0.0f, 100.0f, 0.01f, 1.0f, 35.0f, "%", Display::percent,
                lineOver (DelayStage::feedbackRampSeconds),
                [] (S& s, float v) noexcept { s.delay.feedback = v * percent; }),
        number (P::delayMix, "Delay Mix", Section::delay, 0.0f, 100.0f, 0.01f, 1.0f, 35.0f, "%", Display::percent,
                lineOver (DelayStage::mixRampSeconds),
                [] (S& s, float v) noexcept { s.delay.mix = v * percent; }),
        toggle (P::delayPingPong, "Delay Ping-Pong", Section::delay, false,
                [] (S& s, float v) noexcept { s.delay.pingPong = isOn (v); }, false, pingPongGlide),
        toggle (P::delayTapeMode, "Tape Delay Mode", Section::delay, false,
                [] (S& s, float v) noexcept { s.delay.tapeMode = isOn (v); }, false, tapeGlide),
        number (P::delayTapeWowFlutter, "Wow & Flutter", Section::delay, 0.0f, 100.0f, 0.01f, 1.0f, 30.0f, "%", Display::percent,
                lineOver (DelayStage::wowFlutterRampSeconds),
                [] (S& s, float v) noexcept { s.delay.wowFlutter = v * percent; }),
        number (P::delayTapeSaturation, "Tape Saturation", Section::delay, 0.0f, 100.0f, 0.01f, 1.0f, 35.0f, "%", Display::percent,
                lineOver (DelayStage::saturationRampSeconds),
                [] (S& s, float v) noexcept { s.delay.saturation = v * percent; }),
        number (P::delayHighCutHz, "Delay High Cut", Section::delay, 500.0f, 20000.0f, 1.0f, 0.4f, 9000.0f, "Hz", Display::hertz,
                lineOver (DelayStage::cutoffRampSeconds),
                [] (S& s, float v) noexcept { s.delay.highCutHz = v; }),
        number (P::delayLowCutHz, "Delay Low Cut", Section::delay, 10.0f, 2000.0f, 1.0f, 0.4f, 80.0f, "Hz", Display::hertz,
                lineOver (DelayStage::cutoffRampSeconds),
                [] (S& s, float v) noexcept { s.delay.lowCutHz = v; }),

        toggle (P::reverbEnabled, "Reverb Enabled", Section::reverb, false,
                [] (S& s, float v) noexcept { s.space.reverb.enabled = isOn (v); }, true, stageSwitchGlide),
        number (P::reverbSize, "Reverb Size", Section::reverb, 0.0f, 100.0f, 0.01f, 1.0f, 65.0f, "%", Display::percent,
                lineOver (ReverbStage::roomRampSeconds, roomReadsNote),
                [] (S& s, float v) noexcept { s.space.reverb.network.size = v * percent; }),
        number (P::reverbDecay, "Reverb Decay", Section::reverb, 0.2f, 30.0f, 0.01f, 0.35f, 3.5f, "s", Display::seconds,
                lineOver (ReverbStage::roomRampSeconds),
                [] (S& s, float v) noexcept { s.space.reverb.network.decaySeconds = v; }),
        number (P::reverbDamping, "Reverb Damping", Section::reverb, 0.0f, 100.0f, 0.01f, 1.0f, 45.0f, "%", Display::percent,
                lineOver (ReverbStage::roomRampSeconds),
                [] (S& s, float v) noexcept { s.space.reverb.network.damping = v * percent; }),
        number (P::reverbPreDelayMs, "Reverb Pre-Delay", Section::reverb, 0.0f, 250.0f, 0.1f, 1.0f, 15.0f, "ms", Display::milliseconds,
                lineOver (ReverbStage::roomRampSeconds, roomReadsNote),
                [] (S& s, float v) noexcept { s.space.reverb.network.preDelayMs = v; }),
        number (P::reverbModulation, "Reverb Modulation", Section::reverb, 0.0f, 100.0f, 0.01f, 1.0f, 30.0f, "%", Display::percent,
                lineOver (ReverbStage::roomRampSeconds),
                [] (S& s, float v) noexcept { s.space.reverb.network.modulation = v * percent; }),
        number (P::reverbMix, "Reverb Mix", Section::reverb, 0.0f, 100.0f, 0.01f, 1.0f, 40.0f, "%", Display::percent,
                lineOver (ReverbStage::mixRampSeconds),
                [] (S& s, float v) noexcept { s.space.reverb.mix = v * percent; }),

        toggle (P::shimmerEnabled, "Shimmer Enabled", Section::shimmer, false,
                [] (S& s, float v) noexcept { s.space.shimmer.enabled = isOn (v); }, true, stageSwitchGlide),
        number (P::shimmerAmount, "Shimmer Amount", Section::shimmer, 0.0f, 100.0f, 0.01f, 1.0f, 50.0f, "%", Display::percent,
                lineOver (ShimmerStage::settingsRampSeconds),
                [] (S& s, float v) noexcept { s.space.shimmer.amount = v * percent; }),
        number (P::shimmerCharacter, "Shimmer Character", Section::shimmer, 0.0f, 100.0f, 0.01f, 1.0f, 0.0f, "%", Display::percent,
                lineOver (ShimmerStage::settingsRampSeconds),
                [] (S& s, float v) noexcept { s.space.shimmer.character = v * percent; }),
        number (P::shimmerSpace, "Shimmer Space", Section::shimmer, 0.0f, 100.0f, 0.01f, 1.0f, 50.0f, "%", Display::percent,
                lineOver (ShimmerStage::settingsRampSeconds, "moves the rooms' reads like the reverb's size"),
                [] (S& s, float v) noexcept { s.space.shimmer.space = v * percent; }),
        number (P::shimmerMix, "Shimmer Mix", Section::shimmer, 0.0f, 100.0f, 0.01f, 1.0f, 45.0f, "%", Display::percent,
                lineOver (SpaceStage::shimmerMixRampSeconds),
                [] (S& s, float v) noexcept { s.space.shimmerMix = v * percent; }),
        number (P::shimmerAirAmount, "Shimmer Air", Section::shimmer, 0.0f, 100.0f, 0.01f, 1.0f, 50.0f, "%", Display::percent,
                lineOver (ShimmerStage::settingsRampSeconds),
                [] (S& s, float v) noexcept { s.space.shimmer.air = v * percent; }),
    };

    // The copy below takes its length from rows, not from the target. With 41 rows it would write
    // past the end of the std::array; with 39 the last entry would keep a null id, which
    // findParameterRow() would hand to strcmp.
    static_assert (std::size (rows) == numParameters, "numParameters must count the rows above");

    // The lambda is called on the spot so that the finished array can be const. It must stay below
    // rows, since objects in one source file are initialised in the order they are defined.
    const auto table = []
    {
        std::array<ParameterRow, numParameters> result {};
        std::copy (std::begin (rows), std::end (rows), result.begin());
        return result;
    }();
} // namespace

// The reference stays valid for the life of the program, and the position in the array is the host
// order.
const std::array<ParameterRow, numParameters>& parameterTable() noexcept
{
    return table;
}

// Compares the text of the ids, not their addresses, so an id from a saved file or a command line
// works too. The match is exact and case-sensitive, and id must not be null. The pointer leads
// into the table itself, so the caller must not delete it.
const ParameterRow* findParameterRow (const char* id) noexcept
{
    // A plain scan of at most forty rows; if two rows shared an id, the first would be returned.
    for (const auto& row : table)
        if (std::strcmp (row.id, id) == 0)
            return &row;

    return nullptr;
}

} // namespace halcyne
