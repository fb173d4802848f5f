#pragma once

#include "AudioBlock.h"
#include "StageShape.h"

namespace halcyne
{

/** Settings of the rhythm gate, assigned as one record once per block. */
struct GateSettings
{
    bool enabled = false;
    bool sync = true;
    float rateHz = 4.0f;
    int noteValueIndex = 4;
    int noteModifier = 0;
    float depth = 1.0f;          // 0…1
    float smooth = 0.25f;        // 0…1
    float pulseWidth = 0.5f;     // 0…1
    bool autoPan = false;
    float autoPanAmount = 1.0f;  // 0…1
    bool sineShape = false;
    bool gated = true;
};

/** Tempo-synced or free-running amplitude modulator: raised-cosine dip, trapezoid chop,
    loudness compensation and an alternating auto-pan (stereo blocks only). */
class RhythmGate
{
public:
    using Settings = GateSettings;

    void prepare (double sampleRate, int maxBlockSize) noexcept;
    void reset() noexcept;
    void applySettings (const Settings& newSettings) noexcept { settings = newSettings; }
    void process (const AudioBlock& block, const BlockContext& context) noexcept;

    /** The gate has no memory of the signal: it never holds sound. */
    bool isSilent() const noexcept { return true; }

    /** Puts a synced gate where the host's beat grid says it is: the phase and the auto-pan's
        side follow from the position in quarter notes. A free-running gate keeps its own time. */
    void alignToBeat (double beatPosition) noexcept;

    /** Cycle length in seconds for the current settings. */
    double cycleSeconds (double beatSeconds) const noexcept;

    /** The chop's pulse width and edge length, both in cycles. */
    struct ChopShape
    {
        float pw, ramp;
    };
    ChopShape chopShape() const noexcept;

    /** Shape gain at phase φ (without loudness compensation). */
    float shapeGain (float phi, ChopShape chop) const noexcept;

    /** Loudness compensation for the current settings. */
    float loudnessNorm (ChopShape chop) const noexcept;

private:
    Settings settings;
    double sampleRate = 44100.0;
    double phase = 0.0;      // cycles, [0, 1)
    int cycleCount = 0;      // only the parity is used
    float pan = 0.0f;        // -1 left … +1 right
};

static_assert (isStageShapedV<RhythmGate>);

} // namespace halcyne
