#pragma once

#include <array>

namespace halcyne
{

struct EngineSettings;

/** How a parameter appears to the host and the editor. */
enum class ParameterKind { toggle, number, choice };

/** How a value reads in the editor and the renderer's listing. */
enum class ValueDisplay
{
    onOff,          // "On" / "Off"
    division,       // "1/16", "1/8.", "1/4T"
    signedDecibels, // "+3.0 dB", "-4.5 dB"
    percent,        // "35 %", "35.5 %"
    hertz,          // "4.00 Hz", "9000 Hz"
    milliseconds,   // "23.0 ms", "350 ms"
    seconds         // "3.50 s"
};

/** The section of the plug-in a parameter belongs to. */
enum class ParameterSection { master, gate, delay, reverb, shimmer };

/** How a change that the host makes reaches the sound. */
enum class GlideShape
{
    line,          // in a straight line over `seconds`
    exponential,   // with a time constant of `seconds`
    cycleShare,    // over `cycles` of the gate's cycle, at least `seconds`
    crossfade,     // the two sounds crossfade over `seconds`
    atOnce         // at the next block, without a glide
};

/** The glide of one parameter: the stage's own constant, named here so that the manual's
    "Automation" table is written from the table rather than by hand. */
struct ParameterGlide
{
    GlideShape shape;
    double seconds;
    double cycles;
    const char* note;   // what else the glide does, in the manual's words, or nullptr
};

/** Everything about one parameter: the host sees id, name, range, step, skew, default and
    unit; the editor and the renderer read the display; apply() writes a value, in the
    parameter's own units, into the engine's settings; the glide says how a change reaches the
    sound. */
struct ParameterRow
{
    const char* id;
    const char* name;
    ParameterSection section;
    ParameterKind kind;
    float minimum;
    float maximum;
    float step;
    float skew;
    float defaultValue;
    const char* unit;
    ValueDisplay display;
    bool isMeta;   // changes other parameters (the space switches)
    void (*apply) (EngineSettings& settings, float value) noexcept;
    ParameterGlide glide;
};

/** How many rows the table has; the table's definition fails to compile when the two differ. */
inline constexpr int numParameters = 40;

/** The host-visible parameters, in host order. */
const std::array<ParameterRow, numParameters>& parameterTable() noexcept;

/** The table row with this id, or nullptr. */
const ParameterRow* findParameterRow (const char* id) noexcept;

} // namespace halcyne
