#pragma once

#include <cstdint>
#include <optional>

namespace halcyne
{

/** What the host says about its transport for one block.

    Positions are where the block's output is heard, as a host that compensates the plug-in's
    latency reports them: the input the block carries belongs one latency later on the timeline.
    Hosts that give no musical position (an LV2 host may send only bar and frame) are followed
    through the sample position at the current tempo. */
struct HostTransport
{
    /** A loop the host plays, in quarter notes since the song's start. A host that compensates
        latency reads ahead across the loop's end, so input from the loop's start arrives one
        latency before the position jumps back. */
    struct LoopRange
    {
        double startBeats, endBeats;
    };

    std::optional<double> bpm;
    bool isPlaying = false;
    std::optional<double> beatPosition;         // quarter notes since the song's start
    std::optional<int64_t> samplePosition;      // samples since the song's start
    std::optional<LoopRange> loop;              // while the host loops and says where
};

} // namespace halcyne
