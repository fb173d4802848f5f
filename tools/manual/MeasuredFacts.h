#pragma once

#include <vector>

namespace halcyne::manual
{

/** What the manual says about timing, read from a real processor instead of being written down,
    so that the text follows the code. */
struct MeasuredFacts
{
    struct Latency
    {
        double sampleRate;
        int samples;
    };

    std::vector<Latency> latencies;    // the reported latency at common sample rates
    double tailSeconds = 0.0;          // the tail the plug-in reports to the host
    double bypassSampleRate = 0.0;
    int bypassDelaySamples = -1;       // where an impulse comes out with bypass on; -1: it does not
};

/** Prepares processors at 44.1, 48 and 96 kHz and runs an impulse through one with bypass on. */
MeasuredFacts measureFacts();

} // namespace halcyne::manual
