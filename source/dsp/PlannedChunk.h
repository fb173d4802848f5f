#pragma once

namespace halcyne
{

/** Much of a modulated network never hears the signal: its LFOs, and the delay-line reads and
    grain windows they steer, depend on the settings and the time alone. Components with such
    parts place them ahead for a chunk of samples at once (a plan), so that the sines and read
    points come in long batches; the per-sample code then only moves the signal. A chunk holds
    at most this many samples. */
constexpr int maxPlannedSamples = 32;

} // namespace halcyne
