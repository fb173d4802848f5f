#pragma once

// The material the factory bank is judged on: what a producer runs through an effect. All of
// it is made here (or by the renderer), stereo, 48 kHz, peaking at -6 dBFS, at 120 BPM, so no
// recording needs to live in the repository. The demo phrase keeps the renderer's own 100 BPM.

#include <juce_audio_basics/juce_audio_basics.h>

namespace halcyne::test
{

constexpr double materialRate = 48000.0;
constexpr double materialPeakDb = -6.0;
constexpr double materialBeatSeconds = 0.5;   // 120 BPM, the tempo the processor assumes without a host

/** The renderer's demo phrase (plucked chords over a drum pattern), scaled to the material
    peak. Empty when the renderer cannot be run. */
juce::AudioBuffer<float> demoPhrase();

/** Two bars of a drum kit: kick, snare, closed and open hats, a tom fill. */
juce::AudioBuffer<float> drumLoop();

/** An A-major chord of pure sines (A2, A3, C#4, E4), held for four seconds. */
juce::AudioBuffer<float> sustainedChord();

/** Eight seconds of plucked chords, a sung-like vowel with vibrato and a drum pattern. */
juce::AudioBuffer<float> mixedPhrase();

/** Scales a buffer so its largest sample sits at the material peak. */
void scaleToMaterialPeak (juce::AudioBuffer<float>& b);

} // namespace halcyne::test
