#pragma once

#include "engine/HostTransport.h"

#include <optional>

namespace halcyne
{

/** Follows the host's transport from block to block and says when the tempo-synced gate must be
    put back on the beat grid: at the first position the host gives, when the transport starts,
    when the position jumps (a loop, a relocation, the pre-roll before playback), and once the
    position is known to the sample after a coarser one.

    Hosts differ in what they report. A musical position may be rounded (Ardour gives it in
    ticks of 1/1920 beat, about 6 samples at 120 BPM); where the sample position says the same
    within that rounding, the sample position, exact under a steady tempo, places the grid.
    Without a musical position (an LV2 host that sends only bar and frame), beats are counted
    from the sample position at the current tempo. A position that stands still (a stopped
    transport) or moves on by the block's length is no jump.

    A host may hold its sample position where the pre-roll leads while the musical position
    counts up to it: Ardour's VST3 stays at the song's start (it reports no sample before it)
    through the pre-roll, whose musical position is rounded. The pre-roll fills the latency, so
    the block whose musical position lies one latency before the held sample position carries
    the input from that sample on; that places the grid to the sample. */
class BeatGridFollower
{
public:
    /** How far a musical position may lie from where the sample position puts it and still be
        the same position, rounded by the host. */
    static constexpr double hostRoundingBeats = 1.0 / 480.0;

    /** How far an exact position may lie from where it was expected and still be no jump. */
    static constexpr double exactToleranceSamples = 2.0;

    /** How far a rounded musical position may lie from one latency before a held sample position
        and still be that place: half of Ardour's tick of 1/1920 beat, its rounding, so that no
        neighbouring block of a pre-roll is taken for it. */
    static constexpr double heldPositionRoundingBeats = 0.5 / 1920.0;

    struct Reading
    {
        double heardBeats;   // quarter notes since the song's start where the block's output is heard
        bool realign;        // the gate is to be put here
        bool exact;          // heardBeats is known to the sample
    };

    /** Forgets the transport: the next position the host gives places the grid. */
    void reset() noexcept;

    /** Reads one block's transport (the host compensates latencySamples). Returns nothing when
        the host gives no position. */
    std::optional<Reading> follow (const HostTransport& transport, double beatsPerSample, int numSamples,
                                   int latencySamples) noexcept;

private:
    bool known = false;            // a position came with the previous block
    bool wasPlaying = false;
    bool alignedExactly = false;   // the grid was last placed at a position exact to the sample
    double lastBeats = 0.0;
    double rollingNextBeats = 0.0; // where the next block starts if the transport rolls on
};

} // namespace halcyne
