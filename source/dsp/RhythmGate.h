#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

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
    float depth = 1.0f;
    float smooth = 0.25f;
    float pulseWidth = 0.5f;
    bool autoPan = false;
    float autoPanAmount = 1.0f;
    bool sineShape = false;
    bool gated = true;
};

/** Tempo-synced or free-running amplitude modulator: raised-cosine dip, trapezoid chop,
    loudness compensation and an alternating auto-pan. Works on channels 0 and 1 in place. */
class RhythmGate
{
public:
    GateSettings settings;

    double sampleRate = 44100.0;
    double phase = 0.0;      // cycles, [0, 1)
    int cycleCount = 0;      // only the parity is used
    float pan = 0.0f;        // -1 left … +1 right
    float panCoeff = 0.0f;

    void prepare (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        phase = 0.0;
        cycleCount = 0;
        pan = 0.0f;
    }

    /** Runs one block. beatSeconds is 60 / tempo. */
    void process (juce::AudioBuffer<float>& buffer, double beatSeconds) noexcept;

    /** Cycle length in seconds for the current settings. */
    double cycleSeconds (double beatSeconds) const noexcept;

    // Per-block chop constants (exposed for tests).
    struct ChopShape
    {
        float pw, ramp;
    };
    ChopShape chopShape() const noexcept;

    /** Shape gain at phase φ (without loudness compensation). */
    float shapeGain (float phi, ChopShape chop) const noexcept;

    /** Loudness compensation for the current settings. */
    float loudnessNorm (ChopShape chop) const noexcept;
};

} // namespace halcyne
