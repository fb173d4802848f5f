#pragma once

#include "dsp/primitives/DelayLine.h"
#include "dsp/primitives/ModulatedAllpass.h"
#include "dsp/simd/Kernels.h"
#include <array>
#include <cstddef>

namespace halcyne
{

/** Much of a modulated network never hears the signal: its LFOs, and the delay-line reads and
    grain windows they steer, depend on the settings and the time alone. Components with such
    parts place them ahead for a chunk of samples at once (a plan), so that the sines and read
    points come in long batches; the per-sample code then only moves the signal. A chunk holds
    at most this many samples. */
constexpr int maxPlannedSamples = 32;
static_assert (maxPlannedSamples <= kernelLanes::maxLfoSamples, "a chunk's LFO sines come from one lfoSines() call");

/** Delay-line read points placed ahead, lane by lane: what InterpolatedDelayLine::readPoint()
    gives for each lane's write position and distance. */
template <size_t numLanes>
struct PlannedReads
{
    std::array<int, numLanes> first, second;
    std::array<float, numLanes> fraction;

    /** Places n lanes from the given one on, reads placed sample by sample, lanesPerSample lanes
        to a sample: lane i reads once the line has taken i / lanesPerSample more writes after
        writeIndex, at readPoint (that write index, length, jlimit (0, maxDistance, distances[i])). */
    void placeBySample (size_t lane, const double* distances, double maxDistance, int writeIndex, int length,
                        int lanesPerSample, int n) noexcept
    {
        readPointsBySample (distances, maxDistance, writeIndex, length, lanesPerSample, n, first.data() + lane,
                            second.data() + lane, fraction.data() + lane);
    }

    /** The reads of a modulated allpass's next n samples from the given lane on, from its LFO's
        sine at each and a depth: the reads ModulatedAllpass::readDistance() gives. It reads
        before it writes, so sample t reads after t more writes. */
    void placeAllpass (size_t lane, const ModulatedAllpass& allpass, const float* sines, float depth, int n) noexcept
    {
        allpassReadPoints (sines, depth, allpass.delaySamples, ModulatedAllpass::minDelaySamples,
                           allpass.line.maxReadDistance(), allpass.line.writeIndexAfter (0), allpass.line.getLength(), n,
                           first.data() + lane, second.data() + lane, fraction.data() + lane);
    }

    InterpolatedDelayLine::ReadPoint operator[] (size_t lane) const noexcept
    {
        return { first[lane], second[lane], fraction[lane] };
    }
};

/** Where a component that plans ahead stands in its plan, when its plan is optional: process()
    takes the next planned sample, or plans one itself once the plan is spent. */
class PlanCursor
{
public:
    /** A plan of n samples was placed. */
    void begin (int n) noexcept
    {
        planned = n;
        next = 0;
    }

    /** The plan no longer holds: it was placed for old settings or old write positions. */
    void drop() noexcept { planned = next = 0; }

    bool isSpent() const noexcept { return next >= planned; }

    /** The planned sample this one is; moves on. */
    int take() noexcept { return next++; }

    /** How many samples the plan holds, and how many of them were taken. */
    int numPlanned() const noexcept { return planned; }
    int numTaken() const noexcept { return next; }

private:
    int planned = 0;   // how many samples the plan holds
    int next = 0;      // the one process() takes next
};

} // namespace halcyne
